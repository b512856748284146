#include "pc/machine.h"

#include <dirent.h>
#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <sstream>

#include "pc/pc.h"
#include "pc/vga_regs.h"

namespace pc {
namespace {

struct Shot {
  uint64_t retrace;
  std::string path;
};

struct Machine {
  uint8_t vram[kScreenBytes] = {};
  uint8_t dac[768] = {};
  Mode mode = Mode::Text;
  uint64_t retraces = 0;
  KeyHandler handler = nullptr;
  Backend* backend = nullptr;

  std::vector<uint8_t> host_bytes;  // from the host, not yet delivered
  bool quit_requested = false;

  std::vector<ScriptEvent> script;
  size_t next_event = 0;
  uint64_t frame_limit = 0;
  std::vector<Shot> shots;  // sorted by retrace
  size_t next_shot = 0;

  FILE* record = nullptr;
  bool record_prefix = false;  // an 0xE0 was the last byte recorded
  FILE* trace = nullptr;
  std::string data_dir = ".";
  std::set<std::string> said_missing;

  double speaker_hz = 0;
  std::vector<std::pair<uint64_t, double>> speaker_log;
};

// A plain global rather than a function's static: the colour registers are
// touched 768 times a frame in every fade.
Machine machine;
inline Machine& M() { return machine; }

// 6-bit DAC value to 8 bits, rounded.
uint32_t Expand(uint8_t v) { return (static_cast<uint32_t>(v & 63) * 255 + 31) / 63; }

// The power-on colours of the 320x200 mode's first 16 entries; the rest black
// is close enough for a game that loads its own palettes before it draws.
const uint8_t kEgaColours[16][3] = {
    {0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},  {42, 0, 0},   {42, 0, 42},
    {42, 21, 0},  {42, 42, 42}, {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
    {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};

// Every byte the game receives, from the host or a script, goes into the
// record, so that replaying the record gives the same session.
void RecordByte(uint8_t byte) {
  Machine& m = M();
  if (!m.record) return;
  // Extended keys are recorded as 0xE0nn on the line of their second byte.
  if (byte == 0xE0) {
    m.record_prefix = true;
    return;
  }
  unsigned code = (byte & 0x7F) | (m.record_prefix ? 0xE000 : 0);
  m.record_prefix = false;
  std::fprintf(m.record, code >= 0xE000 ? "%llu %s 0x%04X\n" : "%llu %s %u\n",
               static_cast<unsigned long long>(m.retraces), (byte & 0x80) ? "up" : "down", code);
}

void Deliver(uint8_t byte) {
  Machine& m = M();
  if (!m.handler) return;
  RecordByte(byte);
  m.handler(byte);
}

void DeliverEvent(const ScriptEvent& e) {
  if (e.kind == ScriptEvent::QuitEv) throw Quit{};
  uint8_t release = e.kind == ScriptEvent::Up ? 0x80 : 0;
  if (e.code >= 0xE000) Deliver(0xE0);
  Deliver(static_cast<uint8_t>((e.code & 0x7F) | release));
}

// Delivers what the host sent and the script events due by now. The feed runs
// only while a handler is installed; until then the events wait.
void DeliverDue() {
  Machine& m = M();
  if (!m.handler) return;
  if (!m.host_bytes.empty()) {
    std::vector<uint8_t> bytes;
    bytes.swap(m.host_bytes);
    for (uint8_t b : bytes) Deliver(b);
  }
  while (m.next_event < m.script.size() && m.script[m.next_event].retrace <= m.retraces)
    DeliverEvent(m.script[m.next_event++]);
}

void PumpHost() {
  Machine& m = M();
  if (m.backend) m.backend->Pump();
  if (m.quit_requested) throw Quit{};
}

void TakeScreenshots() {
  Machine& m = M();
  while (m.next_shot < m.shots.size() && m.shots[m.next_shot].retrace <= m.retraces) {
    const Shot& s = m.shots[m.next_shot++];
    if (s.retrace != m.retraces) continue;
    int w = 0, h = 0;
    std::vector<uint32_t> px = Snapshot(&w, &h);
    if (!WritePng(s.path, px.data(), w, h))
      std::fprintf(stderr, "basurix: cannot write screenshot %s\n", s.path.c_str());
  }
}

}  // namespace

// ---- VGA -------------------------------------------------------------------
uint8_t* FrameBuffer() { return M().vram; }

void SetMode(Mode mode) {
  Machine& m = M();
  m.mode = mode;
  std::memset(m.vram, 0, sizeof m.vram);
  std::memset(m.dac, 0, sizeof m.dac);
  for (int i = 0; i < 16; ++i) std::memcpy(m.dac + 3 * i, kEgaColours[i], 3);
  ResetVgaRegisters(mode);
}

Mode GetMode() { return M().mode; }

void SetDac(int index, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* e = M().dac + 3 * (index & 255);
  e[0] = r & 63;
  e[1] = g & 63;
  e[2] = b & 63;
}

void GetDac(int index, uint8_t* r, uint8_t* g, uint8_t* b) {
  const uint8_t* e = M().dac + 3 * (index & 255);
  *r = e[0];
  *g = e[1];
  *b = e[2];
}

const uint8_t* Dac() { return M().dac; }

std::vector<uint32_t> Snapshot(int* w, int* h) {
  Machine& m = M();
  *w = kScreenW;
  *h = kScreenH;
  uint32_t colour[256];
  for (int i = 0; i < 256; ++i)
    colour[i] = Expand(m.dac[3 * i]) << 16 | Expand(m.dac[3 * i + 1]) << 8 | Expand(m.dac[3 * i + 2]);
  if (m.mode != Mode::Text && PagedDisplay()) {  // the unchained 320x400 picture
    std::vector<uint8_t> index(kPagedW * kPagedH);
    PagedPicture(index.data());
    std::vector<uint32_t> paged(index.size());
    for (size_t i = 0; i < index.size(); ++i) paged[i] = colour[index[i]];
    *w = kPagedW;
    *h = kPagedH;
    return paged;
  }
  std::vector<uint32_t> px(kScreenBytes, 0);
  if (m.mode != Mode::Graphics) return px;
  for (int i = 0; i < kScreenBytes; ++i) px[i] = colour[m.vram[i]];
  return px;
}

void WaitRetrace() {
  Machine& m = M();
  if (m.backend) {
    int w, h;
    std::vector<uint32_t> px = Snapshot(&w, &h);
    m.backend->Present(px.data(), w, h);
    m.backend->WaitFrame();
  }
  ++m.retraces;
  TakeScreenshots();
  if (m.frame_limit && m.retraces >= m.frame_limit) throw Quit{};
  PumpHost();
  DeliverDue();
}

uint64_t Retraces() { return M().retraces; }

// ---- Keyboard --------------------------------------------------------------
void SetKeyHandler(KeyHandler h) {
  Machine& m = M();
  m.handler = h;
  if (!h) m.host_bytes.clear();
}

void PollKeys() {
  Machine& m = M();
  PumpHost();
  if (m.backend) m.backend->Yield();
  size_t before = m.next_event;
  bool host = !m.host_bytes.empty();
  DeliverDue();
  if (!m.handler || host || m.next_event != before) return;
  if (m.next_event < m.script.size())
    DeliverEvent(m.script[m.next_event++]);
  else if (!m.backend)
    throw Quit{};  // headless and the script is over: no key will ever come
}

void HostKeyByte(uint8_t byte) { M().host_bytes.push_back(byte); }
void HostQuit() { M().quit_requested = true; }

// ---- Speaker ---------------------------------------------------------------
namespace {
void SetSpeaker(double hz) {
  Machine& m = M();
  if (hz == m.speaker_hz) return;
  m.speaker_hz = hz;
  m.speaker_log.emplace_back(m.retraces, hz);
  if (m.backend) m.backend->SpeakerChanged(hz);
}
}  // namespace

void Sound(unsigned hz) {
  if (hz == 0) {
    NoSound();
    return;
  }
  // The timer chip divides its 1193182 Hz clock by a whole number.
  unsigned divisor = 1193182u / hz;
  if (divisor == 0) divisor = 1;
  if (divisor > 65535) divisor = 65535;
  SetSpeaker(1193182.0 / divisor);
}

void NoSound() { SetSpeaker(0); }
double SpeakerFrequency() { return M().speaker_hz; }
const std::vector<std::pair<uint64_t, double>>& SpeakerLog() { return M().speaker_log; }

// ---- Files -----------------------------------------------------------------
const std::string& DataDir() { return M().data_dir; }

void Persist() {
  if (M().backend) M().backend->Persist();
}

std::string DataPath(const char* name) {
  const std::string& dir = M().data_dir;
  std::string exact = dir + "/" + name;
  if (FILE* f = std::fopen(exact.c_str(), "rb")) {
    std::fclose(f);
    return exact;
  }
  std::string found;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      if (strcasecmp(e->d_name, name) == 0) {
        found = dir + "/" + e->d_name;
        break;
      }
    }
    closedir(d);
  }
  return found.empty() ? exact : found;
}

FILE* OpenData(const char* name, const char* mode, bool quiet) {
  std::string path = DataPath(name);
  FILE* f = std::fopen(path.c_str(), mode);
  Machine& m = M();
  if (!f && mode[0] == 'r' && !quiet && m.said_missing.insert(name).second)
    std::fprintf(stderr, "basurix: data file %s not found in %s\n", name, m.data_dir.c_str());
  return f;
}

// ---- Configuration -----------------------------------------------------------
void SetBackend(Backend* b) { M().backend = b; }

void SetScript(std::vector<ScriptEvent> events) {
  Machine& m = M();
  m.script = std::move(events);
  m.next_event = 0;
}

void SetFrameLimit(uint64_t frames) { M().frame_limit = frames; }

void AddScreenshot(uint64_t retrace, std::string path) {
  Machine& m = M();
  m.shots.push_back({retrace, std::move(path)});
  std::stable_sort(m.shots.begin(), m.shots.end(),
                   [](const Shot& a, const Shot& b) { return a.retrace < b.retrace; });
}

void SetRecord(FILE* f) { M().record = f; }
void SetTrace(FILE* f) { M().trace = f; }
FILE* Trace() { return M().trace; }
void SetDataDir(std::string dir) { M().data_dir = std::move(dir); }

void Reset() {
  Machine& m = M();
  m.~Machine();
  new (&m) Machine();
  ResetVgaRegisters(Mode::Text);
}

bool ParseScript(const std::string& text, const std::string& name, std::vector<ScriptEvent>* out,
                 std::string* error) {
  std::istringstream in(text);
  std::string line;
  int number = 0;
  out->clear();
  auto fail = [&](const std::string& why) {
    *error = name + ":" + std::to_string(number) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++number;
    size_t hash = line.find('#');
    if (hash != std::string::npos) line.erase(hash);
    std::istringstream words(line);
    std::string retrace, verb, code, extra;
    if (!(words >> retrace)) continue;
    words >> verb;
    ScriptEvent e{};
    char* end = nullptr;
    if (retrace[0] == '-' || retrace[0] == '+') return fail("bad retrace number '" + retrace + "'");
    e.retrace = std::strtoull(retrace.c_str(), &end, 10);
    if (*end) return fail("bad retrace number '" + retrace + "'");
    if (!out->empty() && e.retrace < out->back().retrace)
      return fail("retrace " + retrace + " comes before the line above");
    if (verb == "quit") {
      e.kind = ScriptEvent::QuitEv;
    } else if (verb == "down" || verb == "up") {
      e.kind = verb == "down" ? ScriptEvent::Down : ScriptEvent::Up;
      if (!(words >> code)) return fail("missing scan code");
      unsigned long v = std::strtoul(code.c_str(), &end, 0);
      bool ok = !*end && code[0] != '-' && ((v >= 1 && v <= 127) || (v >= 0xE001 && v <= 0xE07F));
      if (!ok) return fail("bad scan code '" + code + "' (1..127, or 0xE0nn for an extended key)");
      e.code = static_cast<uint16_t>(v);
    } else {
      return fail(verb.empty() ? "missing event" : "unknown event '" + verb + "'");
    }
    if (words >> extra) return fail("unexpected '" + extra + "'");
    out->push_back(e);
  }
  return true;
}

}  // namespace pc
