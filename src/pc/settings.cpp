// The settings file: read once at start, written back when the player
// changes something in the game (the keys on the key screen, the window).
#include "pc/settings.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "pc/parts.h"
#include "pc/pc.h"
#include "pc/run.h"

namespace pc {
namespace {

// Turns settings text into a Settings and back, and keeps one copy of the result, `kept`, for the
// whole run. ParseSettings and FormatSettings work on their arguments alone. KeepSettings fills
// the kept copy, and NoticeBoundKeys and NoticeWindow then change it and call Write, which formats
// everything anew and saves only when the text differs from what the file holds. KeepSettings has
// to come first: without a path nothing reaches the disk.
constexpr int kLeftShift = 42;  // the key screen can never bind it

struct Kept {
  Settings settings;
  std::string path;  // empty: nothing is written
  // Write compares freshly formatted text with this, so it has to change only when a save has
  // succeeded.
  std::string text;  // what the file holds now
  bool failed = false;
};
Kept kept;

// The second loop stops at `a`, so a string of blanks alone gives an empty string and never a
// negative length.
std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && Blank(s[a])) ++a;
  while (b > a && Blank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

// A whole decimal number, or hex after 0x, in 0..max.
bool Number(const std::string& s, long max, long* v) {
  uint64_t x = 0;
  // The range is checked while the value is still 64 bits wide, before it is narrowed to long.
  // `max` must not be negative, or the cast would turn it into a huge limit. On failure *v is left
  // alone.
  if (!DecimalOrHex(s.data(), s.size(), &x) || x > static_cast<uint64_t>(max)) return false;
  *v = static_cast<long>(x);
  return true;
}

// Only the exact lower-case words count: "On" or "yes" fails and leaves *v as it was.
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
  // Number sets only the upper limit, so the gap between the two ranges is refused here: 200
  // fails, while 0xE048 passes.
  if (!Number(s, 0xE07F, &x) || (x > 127 && x < 0xE001)) return false;
  *v = static_cast<uint16_t>(x);
  return true;
}

// The four direction keys: scan codes 1..127 but left Shift.
bool Keys(const std::string& s, uint16_t keys[4]) {
  // The codes are written to `keys` as they are read, so a failure can leave it half filled: "77
  // 75 72 42" stores three before 42 is refused. Callers should pass a scratch array.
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
  // rfind with position 0 can match only at the start, so this is a prefix test. `scheme` is the
  // length of the prefix, 8 or 7, or 0 when neither is there.
  const size_t scheme = s.rfind("https://", 0) == 0 ? 8 : s.rfind("http://", 0) == 0 ? 7 : 0;
  if (scheme == 0 || s.size() == scheme || s.size() > 200) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c >= 0x7F) return false;
  return true;
}

const char* Name(Scaling s) {
  return s == Scaling::Sharp ? "sharp" : s == Scaling::Integer ? "integer" : "nearest";
}
const char* OnOff(bool b) { return b ? "on" : "off"; }

}  // namespace

// Begins with the defaults and lets each good line replace one entry, so a repeated key takes its
// last good value: "scale = 2" followed by "scale = 99" leaves 2 and one warning. No error stops
// the reading.
Settings ParseSettings(const std::string& text, const std::string& name,
                       std::vector<std::string>* warnings) {
  Settings s;
  BackendOptions& w = s.window;
  size_t start = 0;
  // The number goes up for blank and comment lines too, so warnings name the line as an editor
  // counts it.
  for (int number = 1; start < text.size(); ++number) {
    size_t eol = text.find('\n', start);
    if (eol == std::string::npos) eol = text.size();
    const std::string raw = text.substr(start, eol - start);
    start = eol + 1;
    // Without a '#', find gives npos and substr keeps the whole line. A '#' cuts the line wherever
    // it stands, even inside a value.
    const std::string line = Trim(raw.substr(0, raw.find('#')));
    if (line.empty()) continue;
    auto warn = [&](const std::string& why) {
      warnings->push_back(name + ":" + std::to_string(number) + ": " + why);
    };
    const size_t eq = line.find('=');
    if (eq == std::string::npos) {
      warn("not a 'key = value' line: '" + Echo(line) + "'");
      continue;
    }
    // The split is at the first '=', so any later one belongs to the value.
    const std::string key = Trim(line.substr(0, eq)), value = Trim(line.substr(eq + 1));
    const std::string shown = "'" + Echo(value) + "'";
    long n = 0;
    bool b = false;
    if (key == "scale") {
      // Number accepts 0, so the lower limit is tested separately.
      if (Number(value, 16, &n) && n >= 1)
        w.scale = static_cast<int>(n);
      else
        warn("scale wants 1..16, not " + shown);
    } else if (key == "window") {
      // The first 'x' separates the sizes, which rules out hex for the width: "0x280x480" splits
      // into "0" and "280x480" and is refused.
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
      // The last else stands for remember_keys. A new switch added to the condition above needs
      // its own branch here, or it would set remember_keys.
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
    } else if (key == "volume") {
      if (Number(value, 100, &n))
        w.volume = static_cast<int>(n);
      else
        warn("volume wants 0..100, not " + shown);
    } else if (key == "keys") {
      uint16_t k[4];
      // Parsed into a local array first, so that a bad line cannot spoil keys already accepted.
      if (Keys(value, k)) {
        std::memcpy(s.keys, k, sizeof k);
        s.have_keys = true;
      } else {
        warn("keys wants four scan codes (1..127, not 42), right left up down, not " + shown);
      }
    } else if (key.compare(0, 4, "pad.") == 0) {
      const int button = PadButton(key.data() + 4, key.size() - 4);
      uint16_t scan = 0;
      if (button < 0) {
        warn("unknown gamepad button '" + Echo(key.substr(4)) + "'");
        // The raw line is kept, its comment included, so that FormatSettings can write it back. A
        // known key with a bad value is not kept this way: the next save replaces it with the
        // value in use.
        s.unknown.push_back(Trim(raw));
      } else if (IsDpad(button))
        warn(key + ": the d-pad presses the four direction keys");
      else if (!PadScan(value, &scan))
        warn(key + " wants a scan code (0 for none), not " + shown);
      else
        s.pad.scan[button] = scan;
    } else {
      warn("unknown setting '" + Echo(key) + "'");
      s.unknown.push_back(Trim(raw));
    }
  }
  return s;
}

// Builds the whole file from the settings, in a fixed order, so equal settings give equal text,
// which Write relies on. A player's own comments survive only on the lines held in `unknown`.
std::string FormatSettings(const Settings& s) {
  const BackendOptions& w = s.window;
  std::string t =
      "# BASURIX settings: read at every start, written when a setting changes in the\n"
      "# game. One `key = value` a line; `#` starts a comment. A line the game cannot\n"
      "# read is said on stderr and its entry keeps its default. Options given on the\n"
      "# command line count for that run only and are not written here.\n";
  // Only the first line of a comment gets its "# " here; a longer one must carry its own after
  // each line break, or the rest would be read as settings.
  auto entry = [&t](const char* comment, const std::string& line) {
    t += "\n# ";
    t += comment;
    t += "\n" + line + "\n";
  };
  entry("The window's size: N times 320x240 (320x200 with square pixels), 1..16.",
        "scale = " + std::to_string(w.scale));
  // The width alone tells whether a size is set, because ParseSettings clears or sets both numbers
  // together.
  entry("The window's size as you last left it, WIDTHxHEIGHT; empty: scale decides.",
        w.window_w ? "window = " + std::to_string(w.window_w) + "x" + std::to_string(w.window_h)
                   : "window =");
  entry("Start in full screen (on, off). Alt+Enter switches; the state at exit is kept.",
        std::string("fullscreen = ") + OnOff(w.fullscreen));
  entry(
      "How the picture fills the window: sharp (whole multiples smoothed to fit: every\n"
      "# pixel the same size), integer (whole multiples only, black borders), nearest.",
      std::string("scaling = ") + Name(w.scaling));
  entry("The picture's shape: 4:3 (as the monitors of its day showed it) or square pixels.",
        std::string("aspect = ") + (w.aspect == Aspect::FourThree ? "4:3" : "square"));
  entry("Sound (on, off); off is what --mute does for one run.",
        std::string("sound = ") + OnOff(!w.mute));
  entry("The speaker's loudness, 0..100. F5 in a game still switches the sound off and on.",
        "volume = " + std::to_string(w.volume));
  entry("Pause while the window has lost the focus or is minimised (on, off).",
        std::string("pause_unfocused = ") + OnOff(w.pause_unfocused));
  entry(
      "Bind the keys chosen on the key screen again at the next start (on, off);\n"
      "# off: every start has the cursor keys.",
      std::string("remember_keys = ") + OnOff(s.remember_keys));
  if (s.have_keys) {
    std::string k = "keys =";
    for (uint16_t v : s.keys) k += " " + std::to_string(v);
    entry(
        "The four direction keys as scan codes, right left up down (72 up, 75 left,\n"
        "# 77 right, 80 down are the cursor keys).",
        k);
  }
  entry(
      "Send each score you save, with the replay that proves it, to the world score\n"
      "# table at `server` (on, off). What is sent: the name and score as saved, the\n"
      "# game's version and data digest, and the keys of the run up to that name.",
      std::string("submit = ") + OnOff(s.submit));
  entry("The world score table's server, http://HOST:PORT (empty: none).",
        s.server.empty() ? "server =" : "server = " + s.server);
  t += "\n# A gamepad's buttons by SDL's names, each with the scan code of the key it\n"
       "# presses (0: none). The d-pad and the left stick press the direction keys.\n";
  for (int b = 0; b < kPadButtons; ++b) {
    // The d-pad gets no line, since ParseSettings would answer one with a warning.
    if (IsDpad(b)) continue;
    const uint16_t scan = s.pad.scan[b];
    // This text follows a '#' on the entry's line, so it is dropped when the file is read again.
    const char* what = scan == 2    ? "the key 1: a game from the menu"
                       : scan == 3  ? "the key 2: the key screen"
                       : scan == 28 ? "ENTER: the end of the name entry"
                       : scan == 63 ? "F5: the sound off and on"
                       : scan == 59 ? "F1: pause (any other button goes on)"
                       : scan == 1  ? "ESC: abandon a game, or quit from the menu"
                       : scan == 0  ? "nothing"
                                    : "a key of your own";
    // Room for the longest code, "0xE07F" and its terminator. Codes from 0xE000 up are written in
    // hex and the others in decimal; PadScan reads both.
    char code[8];
    std::snprintf(code, sizeof code, scan >= 0xE000 ? "0x%04X" : "%u", scan);
    t += std::string("pad.") + PadButtonName(b) + " = " + code + "  # " + what + "\n";
  }
  if (!s.unknown.empty()) {
    t += "\n# Entries this version of the game does not know, kept as they were.\n";
    // Read back, these lines land in `unknown` again, so they last through any number of saves.
    for (const std::string& line : s.unknown) t += line + "\n";
  }
  return t;
}

namespace {

void Write() {
  if (kept.path.empty()) return;
  const std::string text = FormatSettings(kept.settings);
  if (text == kept.text) return;
  std::string why;
  if (SaveFile(kept.path, text.data(), text.size(), &why)) {
    // Recorded only after a successful save: after a failure the texts still differ, and the next
    // call tries again. Clearing `failed` lets a later failure be reported anew.
    kept.text = text;
    kept.failed = false;
  } else if (!kept.failed) {  // once, not at every change
    kept.failed = true;
    std::fprintf(stderr, "basurix: cannot write settings %s\n", why.c_str());
  }
}

}  // namespace

// `text` must be what the file holds at this moment, since Write judges by it whether a save is
// needed.
void KeepSettings(const Settings& s, std::string path, std::string text) {
  kept.settings = s;
  kept.path = std::move(path);
  kept.text = std::move(text);
  kept.failed = false;
  // The file has the keys the game has now, when it named none.
  if (!kept.settings.have_keys && BoundKey(0)) {
    for (int k = 0; k < 4; ++k) kept.settings.keys[k] = BoundKey(k);
    kept.settings.have_keys = true;
  }
  // Only an empty text is written at once. A file that merely differs in layout or comments stays
  // untouched until a later call reaches Write.
  if (kept.text.empty()) Write();
}

void NoticeBoundKeys() {
  Settings& s = kept.settings;
  // With remember_keys off, the kept keys stay as they were, whatever is bound during the run.
  if (kept.path.empty() || !s.remember_keys) return;
  bool same = true;
  for (int k = 0; k < 4; ++k) same = same && s.keys[k] == BoundKey(k);
  if (same) return;
  for (int k = 0; k < 4; ++k) s.keys[k] = BoundKey(k);
  s.have_keys = true;
  Write();
}

void NoticeWindow(const WindowState& w) {
  BackendOptions& o = kept.settings.window;
  // Size and full-screen state are taken only under their own flags; otherwise the kept values
  // stand. Write is called either way, and so can save even when neither flag is set, if the
  // file's text differs from the formatted one.
  if (w.resized) {
    o.window_w = w.w;
    o.window_h = w.h;
  }
  if (w.toggled) o.fullscreen = w.fullscreen;
  Write();
}

// Drops the path as well, without saving, so nothing is written until KeepSettings is called
// again.
void ResetSettings() { kept = Kept(); }

}  // namespace pc
