// The settings file: read once at start, written back when the player
// changes something in the game (the keys on the key screen, the window).
#include "app/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/backend.h"
#include "pc/files.h"
#include "pc/hooks.h"
#include "pc/language.h"
#include "pc/pc.h"
#include "pc/steps.h"
#include "pc/words.h"

namespace pc {
namespace {

constexpr int kLeftShift = 42;  // the key screen can never bind it
constexpr char kBom[] = "\xEF\xBB\xBF";
// A file of a thousand bad lines says the first few, then how many more.
constexpr size_t kMaxWarnings = 10;
constexpr size_t kMaxUnknown = 100;

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A whole decimal number, or hex after 0x, in 0..max.
bool Number(const std::string& s, long max, long* v) {
  uint64_t x = 0;
  if (!DecimalOrHex(s.data(), s.size(), &x) || x > static_cast<uint64_t>(max)) return false;
  *v = static_cast<long>(x);
  return true;
}

bool Switch(const std::string& s, bool* v) {
  if (s == "on" || s == "off") {
    *v = s == "on";
    return true;
  }
  return false;
}

// A key a pad's button may press: 1..127, 0xE001..0xE07F, or 0 for none.
bool PadScan(const std::string& s, uint16_t* v) {
  long x = 0;
  if (!Number(s, 0xE07F, &x) || (x > 127 && x < 0xE001)) return false;
  *v = static_cast<uint16_t>(x);
  return true;
}

// The four direction keys: scan codes 1..127 but left Shift.
bool Keys(const std::string& s, uint16_t keys[4]) {
  const std::vector<std::string> words = Words(s);
  if (words.size() != 4) return false;
  for (int k = 0; k < 4; ++k) {
    long v = 0;
    if (!Number(words[k], 127, &v) || v == 0 || v == kLeftShift) return false;
    keys[k] = static_cast<uint16_t>(v);
  }
  return true;
}

// A score server's address: http or https, a host, no spaces or control bytes.
bool ServerUrl(const std::string& s) {
  const size_t scheme = s.rfind("https://", 0) == 0 ? 8 : s.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || s.size() == scheme || s.size() > 200) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

std::string Name(Scaling s) {
  return s == Scaling::Sharp ? "sharp" : s == Scaling::Integer ? "integer" : "nearest";
}
std::string OnOff(bool b) { return b ? "on" : "off"; }

}  // namespace

Settings ParseSettings(const std::string& text, const std::string& name,
                       std::vector<std::string>* warnings) {
  Settings s;
  BackendOptions& w = s.window;
  // An editor's byte-order mark is no part of the first entry.
  size_t start = text.compare(0, 3, kBom) == 0 ? 3 : 0;
  size_t unsaid = 0;  // warnings past the first few
  for (int number = 1; start < text.size(); ++number) {
    size_t eol = text.find('\n', start);
    if (eol == std::string::npos) eol = text.size();
    const std::string raw = text.substr(start, eol - start);
    start = eol + 1;
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    auto warn = [&](const std::string& why) {
      if (warnings->size() < kMaxWarnings)
        warnings->push_back(name + ":" + std::to_string(number) + ": " + why);
      else
        ++unsaid;
    };
    auto keep = [&] {
      if (s.unknown.size() < kMaxUnknown) s.unknown.push_back(Trim(raw));
    };
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("not a 'key = value' line: '" + Echo(line) + "'");
      continue;
    }
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    const std::string shown = "'" + Echo(value) + "'";
    long n = 0;
    bool b = false;
    if (key == "scale") {
      if (Number(value, 16, &n) && n >= 1)
        w.scale = static_cast<int>(n);
      else
        warn("scale wants 1..16, not " + shown);
    } else if (key == "window") {
      const size_t x = value.find('x');
      long ww = 0, hh = 0;
      if (value.empty()) {
        w.window_w = w.window_h = 0;
      } else if (x != std::string::npos && Number(value.substr(0, x), 16384, &ww) &&
                 Number(value.substr(x + 1), 16384, &hh) && ww >= 320 && hh >= 200) {
        w.window_w = static_cast<int>(ww);
        w.window_h = static_cast<int>(hh);
      } else {
        warn("window wants WIDTHxHEIGHT (at least 320x200) or nothing, not " + shown);
      }
    } else if (key == "server") {
      if (value.empty() || ServerUrl(value))
        s.server = value;
      else
        warn("server wants http://HOST:PORT or https://HOST:PORT, not " + shown);
    } else if (key == "fullscreen" || key == "sound" || key == "pause_unfocused" ||
               key == "remember_keys" || key == "submit") {
      if (!Switch(value, &b))
        warn(key + " wants on or off, not " + shown);
      else if (key == "fullscreen")
        w.fullscreen = b;
      else if (key == "sound")
        w.mute = !b;
      else if (key == "pause_unfocused")
        w.pause_unfocused = b;
      else if (key == "submit")
        s.submit = b;
      else
        s.remember_keys = b;
    } else if (key == "scaling") {
      if (value == "sharp")
        w.scaling = Scaling::Sharp;
      else if (value == "integer")
        w.scaling = Scaling::Integer;
      else if (value == "nearest")
        w.scaling = Scaling::Nearest;
      else
        warn("scaling wants sharp, integer or nearest, not " + shown);
    } else if (key == "aspect") {
      if (value == "4:3")
        w.aspect = Aspect::FourThree;
      else if (value == "square")
        w.aspect = Aspect::Square;
      else
        warn("aspect wants 4:3 or square, not " + shown);
    } else if (key == "language") {
      if (!ParseLanguage(value, &w.language)) warn("language wants es or en, not " + shown);
    } else if (key == "volume") {
      if (Number(value, 100, &n))
        w.volume = static_cast<int>(n);
      else
        warn("volume wants 0..100, not " + shown);
    } else if (key == "keys") {
      uint16_t k[4];
      if (Keys(value, k)) {
        std::memcpy(s.keys, k, sizeof k);
        s.have_keys = true;
      } else {
        warn("keys wants four scan codes (1..127, not 42), right left up down, not " + shown);
      }
    } else if (key.compare(0, 4, "pad.") == 0) {
      const int button = PadButtonNamed(key.data() + 4, key.size() - 4);
      uint16_t scan = 0;
      if (button < 0) {
        warn("unknown gamepad button '" + Echo(key.substr(4)) + "'");
        keep();
      } else if (IsDpad(button))
        warn(key + ": the d-pad presses the four direction keys");
      else if (!PadScan(value, &scan))
        warn(key + " wants a scan code (0 for none), not " + shown);
      else
        s.pad.scan[button] = scan;
    } else {
      warn("unknown setting '" + Echo(key) + "'");
      keep();
    }
  }
  if (unsaid)
    warnings->push_back(name + ": " + std::to_string(unsaid) + " more " +
                        (unsaid == 1 ? "line" : "lines") + " the game cannot read");
  return s;
}

namespace {

// An entry of the file: its key, what the comment above it says, and its
// value as written ("" for an empty one).
struct Entry {
  std::string key, comment, value;
};

std::string PadWhat(uint16_t scan) {
  return scan == 2    ? "the key 1: a game from the menu"
         : scan == 3  ? "the key 2: the key screen"
         : scan == 28 ? "ENTER: the end of the name entry"
         : scan == 63 ? "F5: the sound off and on"
         : scan == 59 ? "F1: pause (any other button goes on)"
         : scan == 1  ? "ESC: abandon a game, or quit from the menu"
         : scan == 0  ? "nothing"
                      : "a key of your own";
}

// Every entry a file of these settings has, in the order it is written.
// A pad's button says what it presses after it, on its own line.
std::vector<Entry> Entries(const Settings& s) {
  const BackendOptions& w = s.window;
  std::vector<Entry> e = {
      {"scale", "The window's size: N times 320x240 (320x200 with square pixels), 1..16.",
       std::to_string(w.scale)},
      {"window", "The window's size as you last left it, WIDTHxHEIGHT; empty: scale decides.",
       w.window_w ? std::to_string(w.window_w) + "x" + std::to_string(w.window_h) : ""},
      {"fullscreen",
       "Start in full screen (on, off). Alt+Enter switches; the state at exit is kept.",
       OnOff(w.fullscreen)},
      {"scaling",
       "How the picture fills the window: sharp (whole multiples smoothed to fit: every\n"
       "# pixel the same size), integer (whole multiples only, black borders), nearest.",
       Name(w.scaling)},
      {"aspect", "The picture's shape: 4:3 (as the monitors of its day showed it) or square pixels.",
       w.aspect == Aspect::FourThree ? "4:3" : "square"},
      {"sound", "Sound (on, off); off is what --mute does for one run.", OnOff(!w.mute)},
      {"volume", "The speaker's loudness, 0..100. F5 in a game still switches the sound off and on.",
       std::to_string(w.volume)},
      {"language",
       "The words of every screen: es (Spanish, as the game was written) or en\n"
       "# (English). The game itself is the same in both.",
       LanguageCode(w.language)},
      {"pause_unfocused", "Pause while the window has lost the focus or is minimised (on, off).",
       OnOff(w.pause_unfocused)},
      {"remember_keys",
       "Bind the keys chosen on the key screen again at the next start (on, off);\n"
       "# off: every start has the cursor keys.",
       OnOff(s.remember_keys)},
  };
  if (s.have_keys) {
    std::string k;
    for (uint16_t v : s.keys) k += (k.empty() ? "" : " ") + std::to_string(v);
    e.push_back({"keys",
                 "The four direction keys as scan codes, right left up down (72 up, 75 left,\n"
                 "# 77 right, 80 down are the cursor keys).",
                 k});
  }
  e.push_back({"submit",
               "Send each score you save, with the replay that proves it, to the world score\n"
               "# table at `server` (on, off). What is sent: the name and score as saved, the\n"
               "# game's version and data digest, and the keys of the run up to that name.",
               OnOff(s.submit)});
  e.push_back({"server", "The world score table's server, http://HOST:PORT (empty: none).",
               s.server});
  for (int b = 0; b < kPadButtons; ++b) {
    if (IsDpad(b)) continue;
    const uint16_t scan = s.pad.scan[b];
    char code[8];
    std::snprintf(code, sizeof code, scan >= 0xE000 ? "0x%04X" : "%u", scan);
    e.push_back({std::string("pad.") + PadButtonName(b), PadWhat(scan), code});
  }
  return e;
}

bool IsPad(const Entry& e) { return e.key.compare(0, 4, "pad.") == 0; }

std::string Line(const Entry& e) {
  std::string line = e.value.empty() ? e.key + " =" : e.key + " = " + e.value;
  if (IsPad(e)) line += "  # " + e.comment;
  return line;
}

// The entry as a file that lacks it gets it: with the comment that says what it does.
std::string Paragraph(const Entry& e) {
  return IsPad(e) ? Line(e) + "\n" : "\n# " + e.comment + "\n" + Line(e) + "\n";
}

// The key of a line of a settings file, as ParseSettings reads it; empty for
// a comment, a blank line or no entry at all.
std::string KeyOf(const std::string& raw) {
  const std::string line = Trim(raw.substr(0, raw.find('#')));
  const size_t eq = line.find('=');
  return eq == std::string::npos ? std::string() : Trim(line.substr(0, eq));
}

}  // namespace

std::string FormatSettings(const Settings& s) {
  std::string t =
      "# BASURIX settings: read at every start, written when a setting changes in the\n"
      "# game. One `key = value` a line; `#` starts a comment. A line the game cannot\n"
      "# read is said on stderr and its entry keeps its default. Options given on the\n"
      "# command line count for that run only and are not written here.\n";
  bool pads = false;
  for (const Entry& e : Entries(s)) {
    if (IsPad(e) && !pads) {
      pads = true;
      t += "\n# A gamepad's buttons by SDL's names, each with the scan code of the key it\n"
           "# presses (0: none). The d-pad and the left stick press the direction keys.\n";
    }
    t += Paragraph(e);
  }
  if (!s.unknown.empty()) {
    t += "\n# Entries this version of the game does not know, kept as they were.\n";
    for (const std::string& line : s.unknown) t += line + "\n";
  }
  return t;
}

std::string UpdateSettings(const std::string& text, const Settings& before,
                           const Settings& after) {
  const std::vector<Entry> was = Entries(before);
  std::string t = text;
  const bool crlf = t.find("\r\n") != std::string::npos;
  for (const Entry& e : Entries(after)) {
    bool same = false;
    for (const Entry& w : was) same = same || (w.key == e.key && w.value == e.value);
    if (same) continue;
    // The entry's last line counts (the last of two wins): it is the one
    // changed, with what the player wrote after it on the line.
    size_t found = std::string::npos, found_end = 0;
    for (size_t at = t.compare(0, 3, kBom) == 0 ? 3 : 0; at < t.size();) {
      size_t eol = t.find('\n', at);
      if (eol == std::string::npos) eol = t.size();
      if (KeyOf(t.substr(at, eol - at)) == e.key) {
        found = at;
        found_end = eol;
      }
      at = eol + 1;
    }
    if (found != std::string::npos) {
      const std::string raw = t.substr(found, found_end - found);
      const size_t indent = raw.find_first_not_of(" \t");
      std::string line = raw.substr(0, indent) + (e.value.empty() ? e.key + " =" : e.key + " = " + e.value);
      const size_t hash = raw.find('#');
      if (hash != std::string::npos) {
        size_t gap = hash;
        while (gap > 0 && Blank(raw[gap - 1])) --gap;
        line += raw.substr(gap);
      } else if (!raw.empty() && raw.back() == '\r') {
        line += '\r';
      }
      t.replace(found, found_end - found, line);
    } else {
      if (!t.empty() && t.back() != '\n') t += crlf ? "\r\n" : "\n";
      std::string add = Paragraph(e);
      if (crlf)
        for (size_t at = 0; (at = add.find('\n', at)) != std::string::npos; at += 2)
          add.insert(at, "\r");
      t += add;
    }
  }
  return t;
}

namespace {

struct Kept {
  Settings start;     // as the file has them (at the start, or as last written)
  Settings settings;  // as the player has them now
  std::string path;   // empty: nothing is written
  bool failed = false;
};
Kept kept;

// A file there is written whole; one there gets the entries that changed, in
// their own lines, and every other line stays as the player wrote it. The
// file is read again under the save's lock: another window may have changed
// other entries since.
std::string Merged(const std::string& now, const void*) {
  return now.empty() ? FormatSettings(kept.settings)
                     : UpdateSettings(now, kept.start, kept.settings);
}

bool Changed() {
  const std::vector<Entry> a = Entries(kept.start), b = Entries(kept.settings);
  if (a.size() != b.size()) return true;
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].key != b[i].key || a[i].value != b[i].value) return true;
  return false;
}

void Write(bool fresh) {
  if (kept.path.empty() || (!fresh && !Changed())) return;
  std::string why;
  if (SaveMerged(kept.path, Merged, nullptr, &why)) {
    kept.start = kept.settings;
    kept.failed = false;
  } else if (!kept.failed) {  // once, not at every change
    kept.failed = true;
    std::fprintf(stderr, "basurix: cannot write settings %s\n", why.c_str());
  }
}

}  // namespace

void KeepSettings(const Settings& s, std::string path, const std::string& text) {
  kept.settings = s;
  kept.path = std::move(path);
  kept.failed = false;
  // The game's own keys, when the file named none: a file written whole
  // names them, one there gets them when the key screen changes them.
  if (!kept.settings.have_keys && BoundKey(0)) {
    for (int k = 0; k < 4; ++k) kept.settings.keys[k] = BoundKey(k);
    kept.settings.have_keys = true;
  }
  kept.start = kept.settings;
  if (text.empty()) Write(true);
}

void NoticeBoundKeys() {
  Settings& s = kept.settings;
  if (kept.path.empty() || !s.remember_keys) return;
  bool same = true;
  for (int k = 0; k < 4; ++k) same = same && s.keys[k] == BoundKey(k);
  if (same) return;
  for (int k = 0; k < 4; ++k) s.keys[k] = BoundKey(k);
  s.have_keys = true;
  Write(false);
}

void NoticeWindow(const WindowState& w) {
  BackendOptions& o = kept.settings.window;
  if (w.resized) {
    o.window_w = w.w;
    o.window_h = w.h;
  }
  if (w.toggled) o.fullscreen = w.fullscreen;
  Write(false);
}

void ResetSettings() { kept = Kept(); }

}  // namespace pc
