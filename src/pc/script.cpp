// Input scripts: parsed once at start, then played into the keyboard as the
// retrace count reaches each event.
#include "pc/script.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "base/hex.h"
#include "pc/keyboard.h"
#include "pc/machine.h"
#include "pc/pad.h"
#include "pc/pc.h"
#include "pc/words.h"

namespace pc {
namespace {

std::vector<ScriptEvent> script;
// Events before this index have been handed over, the rest are to come. due.event holds the
// retrace of script[next_event], or UINT64_MAX when none is left, so whatever changes one must
// change the other.
size_t next_event = 0;
Pad pad(DeliverKeyByte);  // the script's gamepad

// The event at next_event taken, and the retrace of the one after it due.
const ScriptEvent& Take() {
  // Index and due time move on before the event is delivered, so a quit event counts as delivered
  // although its delivery throws.
  const ScriptEvent& e = script[next_event++];
  due.event = next_event < script.size() ? script[next_event].retrace : UINT64_MAX;
  return e;
}

bool Is(const char* w, size_t n, const char* word) {
  return n == std::strlen(word) && std::memcmp(w, word, n) == 0;
}

}  // namespace

bool Decimal(const char* w, size_t n, uint64_t* v) {
  if (n == 0) return false;
  uint64_t x = 0;
  for (size_t i = 0; i < n; ++i) {
    if (w[i] < '0' || w[i] > '9') return false;
    const unsigned d = static_cast<unsigned>(w[i] - '0');
    // Tested before multiplying, as the product could wrap. With x at 1844674407370955161 a digit
    // 5 gives UINT64_MAX and passes, while a 6 is refused. On failure *v is left alone.
    if (x > (UINT64_MAX - d) / 10) return false;
    x = x * 10 + d;
  }
  *v = x;
  return true;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  for (size_t i = 0; i < line.size();) {
    while (i < line.size() && Blank(line[i])) ++i;
    size_t j = i;
    while (j < line.size() && !Blank(line[j])) ++j;
    // j equals i only when blanks run to the end of the line, and no empty word is stored for
    // them.
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

bool DecimalOrHex(const char* w, size_t n, uint64_t* v) {
  // A bare "0x" is too short for this branch and fails in Decimal at the 'x'.
  if (n > 2 && w[0] == '0' && (w[1] == 'x' || w[1] == 'X')) {
    uint64_t x = 0;
    for (size_t i = 2; i < n; ++i) {
      const int d = base::HexValue(w[i]);
      // The limit before the shift keeps the result within 32 bits: 0xFFFFFF may take one more
      // digit, 0x1000000 may not. Leading zeros do not count against it.
      if (d < 0 || x > 0xFFFFFF) return false;
      x = x * 16 + static_cast<unsigned>(d);
    }
    *v = x;
    return true;
  }
  return Decimal(w, n, v);
}

bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* out,
                 std::string* error) {
  out->clear();
  const char* p = text.data();
  const char* const end = p + text.size();
  // Room for every event at once: one a line at most, and no event line is
  // shorter than 7 bytes ("0 quit" and its line end).
  size_t lines = 1;
  for (const char* q = p; (q = static_cast<const char*>(std::memchr(q, '\n', end - q))); ++q)
    ++lines;
  // The + 1 covers a last line with no line end: "0 quit" alone is 6 bytes, and 6 / 7 + 1 leaves
  // room for one event.
  out->reserve(std::min(lines, text.size() / 7 + 1));
  for (int number = 1; p < end; ++number) {
    const char* eol = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)));
    if (!eol) eol = end;
    const char* hash = static_cast<const char*>(std::memchr(p, '#', static_cast<size_t>(eol - p)));
    const char* stop = hash ? hash : eol;
    // The words of the line, at most six taken (a sixth is an error).
    const char* w[6];
    size_t n[6];
    int words = 0;
    for (const char* q = p; q < stop && words < 6;) {
      while (q < stop && Blank(*q)) ++q;
      if (q == stop) break;
      w[words] = q;
      while (q < stop && !Blank(*q)) ++q;
      n[words] = static_cast<size_t>(q - w[words]);
      ++words;
    }
    p = eol + 1;
    if (words == 0) continue;

    auto fail = [&](const std::string& why) {
      *error = name + ":" + std::to_string(number) + ": " + why;
      return false;
    };
    ScriptEvent e{};
    if (!Decimal(w[0], n[0], &e.retrace)) {
      // Decimal refuses a stray character and an overflow alike. A word made of digits throughout
      // can only have overflowed, and the message says so.
      size_t digits = 0;
      while (digits < n[0] && w[0][digits] >= '0' && w[0][digits] <= '9') ++digits;
      return fail((digits == n[0] ? "retrace number too large '" : "bad retrace number '") +
                  Echo(w[0], n[0]) + "'");
    }
    // Equal retraces are allowed and keep their order in the file. Delivery stops at the first
    // event that is not yet due, so it relies on this order.
    if (!out->empty() && e.retrace < out->back().retrace)
      return fail("retrace " + Echo(w[0], n[0]) + " comes before the line above");
    // How many words the event takes up; the branches with arguments raise it. Any word left at
    // this index is the first one too many.
    int used = 2;
    if (words < 2) return fail("missing event");
    if (Is(w[1], n[1], "quit")) {
      e.kind = ScriptEvent::QuitEv;
    } else if (Is(w[1], n[1], "down") || Is(w[1], n[1], "up")) {
      e.kind = Is(w[1], n[1], "down") ? ScriptEvent::Down : ScriptEvent::Up;
      if (words < 3) return fail("missing scan code");
      uint64_t v = 0;
      // Bit 7 of the byte sent marks a release, so no code may use it: 127 and 0xE07F pass, 128
      // and 0xE080 do not.
      const bool ok =
          DecimalOrHex(w[2], n[2], &v) && ((v >= 1 && v <= 127) || (v >= 0xE001 && v <= 0xE07F));
      if (!ok)
        return fail("bad scan code '" + Echo(w[2], n[2]) +
                    "' (1..127, or 0xE0nn for an extended key)");
      e.code = static_cast<uint16_t>(v);
      used = 3;
    } else if (Is(w[1], n[1], "pad")) {
      if (words < 3) return fail("missing pad event (down, up or axis)");
      if (Is(w[2], n[2], "down") || Is(w[2], n[2], "up")) {
        e.kind = Is(w[2], n[2], "down") ? ScriptEvent::PadDown : ScriptEvent::PadUp;
        if (words < 4) return fail("missing pad button");
        const int b = PadButtonNamed(w[3], n[3]);
        if (b < 0) return fail("unknown pad button '" + Echo(w[3], n[3]) + "'");
        e.code = static_cast<uint16_t>(b);
        used = 4;
      } else if (Is(w[2], n[2], "axis")) {
        e.kind = ScriptEvent::PadAxis;
        if (words < 4) return fail("missing pad axis");
        const int a = PadAxisNamed(w[3], n[3]);
        if (a < 0) return fail("unknown pad axis '" + Echo(w[3], n[3]) + "'");
        if (words < 5) return fail("missing axis value");
        // Decimal knows no sign, so it is stepped over here and picks the limit: "-32768" gives v
        // = 32768 and passes, "32768" does not. A lone "-" leaves no digits and is refused.
        const bool minus = n[4] > 0 && w[4][0] == '-';
        uint64_t v = 0;
        if (!Decimal(w[4] + minus, n[4] - minus, &v) || v > (minus ? 32768u : 32767u))
          return fail("bad axis value '" + Echo(w[4], n[4]) + "' (-32768..32767)");
        e.code = static_cast<uint16_t>(a);
        e.value = static_cast<int16_t>(minus ? -static_cast<int32_t>(v) : static_cast<int32_t>(v));
        used = 5;
      } else {
        return fail("unknown pad event '" + Echo(w[2], n[2]) + "' (down, up or axis)");
      }
    } else {
      return fail("unknown event '" + Echo(w[1], n[1]) + "'");
    }
    if (words > used) return fail("unexpected '" + Echo(w[used], n[used]) + "'");
    out->push_back(e);
  }
  return true;
}

// The events must be in retrace order, as ParseScript and EndWithQuit leave them.
void SetScript(std::vector<ScriptEvent> events) {
  script = std::move(events);
  next_event = 0;
  due.event = script.empty() ? UINT64_MAX : script[0].retrace;
}

namespace {
// Stop() leaves by throwing Quit, so a quit event does not go on to the key code below.
void Deliver(const ScriptEvent& e) {
  if (e.kind == ScriptEvent::QuitEv) Stop();
  if (e.kind == ScriptEvent::PadDown || e.kind == ScriptEvent::PadUp)
    return pad.Button(e.code, e.kind == ScriptEvent::PadDown);
  if (e.kind == ScriptEvent::PadAxis) return pad.Axis(e.code, e.value);
  const uint8_t release = e.kind == ScriptEvent::Up ? 0x80 : 0;
  // An extended key goes out as two bytes: 0xE048 is sent as 0xE0 0x48 when pressed and as 0xE0
  // 0xC8 when released.
  if (e.code >= 0xE000) DeliverKeyByte(0xE0);
  DeliverKeyByte(static_cast<uint8_t>((e.code & 0x7F) | release));
}
}  // namespace

bool DeliverDueEvents(uint64_t retrace) {
  const size_t before = next_event;
  // Events of retraces already gone by are handed over too, so none is lost when the count moves
  // by more than one. Take runs first and has due.event right before the key arrives.
  while (next_event < script.size() && script[next_event].retrace <= retrace)
    Deliver(Take());
  return next_event != before;
}

// Hands over the next event whatever its retrace, without waiting for the count to reach it.
bool DeliverNextEvent() {
  if (next_event >= script.size()) return false;
  Deliver(Take());
  return true;
}

size_t ScriptEventsDelivered() { return next_event; }

// With a last key at retrace 500 the quit goes to 501; an empty list gets one at retrace 1. A list
// that already ends in a quit is left as it is.
uint64_t EndWithQuit(std::vector<ScriptEvent>* events) {
  if (events->empty() || events->back().kind != ScriptEvent::QuitEv)
    events->push_back(
        {events->empty() ? 1 : events->back().retrace + 1, ScriptEvent::QuitEv, 0});
  return events->back().retrace;
}
const std::vector<ScriptEvent>& ScriptEvents() { return script; }

// Keys come out in the form ParseScript reads back: code 30 at retrace 12 gives "12 down 30", and
// code 0xE048 gives "12 down 0xE048".
std::string FormatScriptEvent(const ScriptEvent& e) {
  char line[64];
  const unsigned long long r = e.retrace;
  if (e.kind == ScriptEvent::QuitEv)
    std::snprintf(line, sizeof line, "%llu quit\n", r);
  else
    std::snprintf(line, sizeof line, e.code >= 0xE000 ? "%llu %s 0x%04X\n" : "%llu %s %u\n", r,
                  e.kind == ScriptEvent::Down ? "down" : "up", static_cast<unsigned>(e.code));
  return line;
}

void ResetScript() {
  script.clear();
  next_event = 0;
  due.event = UINT64_MAX;
  // A new Pad replaces the old one, so nothing the last script did to it carries over into the
  // next.
  pad = Pad(DeliverKeyByte);
}

}  // namespace pc
