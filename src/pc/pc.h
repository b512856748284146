// The emulated PC: what the game needs of the machine it was written for.
// A VGA (frame buffer, colour registers, retrace clock, modes), a keyboard that
// delivers set-1 scan-code bytes, a speaker and the data files; and what the
// port adds around the game: the player's own files and the trace. The game
// includes no other header of the platform but these: shell/main.cpp hands
// its entry to pc::Run (run/run.h) with the hooks shell/ganchos.cpp fills
// (pc/hooks.h). The backends (window, web page, none) live behind this
// interface.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace pc {

constexpr int kScreenW = 320;
constexpr int kScreenH = 200;
constexpr int kScreenBytes = kScreenW * kScreenH;

// Retrace clock of the 320x200 mode: 25.175 MHz / (800 x 449).
constexpr double kRetraceHz = 25175000.0 / (800.0 * 449.0);

// Thrown from a retrace wait or a key poll when the program must end now
// (window closed, `quit` in a script, script or frame budget used up).
struct Quit {};

// ---- VGA -------------------------------------------------------------------
enum class Mode { Text, Graphics, Planar400 };

uint8_t* FrameBuffer();  // 64000 bytes, the 320x200 mode's display memory
void SetMode(Mode m);    // mode set as the BIOS does it: memory cleared, default colours
// The 256 colour registers, red, green, blue, 6 bits each. A plain array the
// game's palette code reaches inline: every fade step sets all 768 of them.
extern uint8_t dac_registers[768];
inline void SetDac(int index, uint8_t r, uint8_t g, uint8_t b) {
  uint8_t* e = dac_registers + 3 * (index & 255);
  e[0] = r & 63;
  e[1] = g & 63;
  e[2] = b & 63;
}
inline void GetDac(int index, uint8_t* r, uint8_t* g, uint8_t* b) {
  const uint8_t* e = dac_registers + 3 * (index & 255);
  *r = e[0];
  *g = e[1];
  *b = e[2];
}
// All 256 registers from 768 values, as 256 SetDac calls would set them.
inline void LoadDac(const uint8_t* rgb) {
  for (int i = 0; i < 768; ++i) dac_registers[i] = rgb[i] & 63;
}
inline const uint8_t* Dac() { return dac_registers; }  // 768 bytes, 6-bit
// What the game writes into display memory, said as it writes it (a block of
// w x h bytes from `at`, rows 320 apart; anywhere else than the display is
// no matter), so that a window shows what changed without looking for it.
// Nothing but a test of a flag unless a window takes the changes.
extern bool display_writes_wanted;
void NoteDisplayWrite(const uint8_t* at, int w, int h);
inline void DisplayWritten(const uint8_t* at, int w, int h) {
  if (display_writes_wanted) NoteDisplayWrite(at, w, h);
}

// The VGA's registers and its planar memory, as a program for the unchained
// 320x400 mode (video/V320400) reaches them: the sequencer, graphics
// controller and CRT controller, each through an index port and a data port,
// and four planes of 64 KiB behind the graphics window. Ports of the three
// register files (index, data):
constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
constexpr uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;

// Register indexes that mean something to the display:
constexpr uint8_t kSeqMapMask = 0x02, kSeqMemoryMode = 0x04;
constexpr uint8_t kGcMode = 0x05, kGcMisc = 0x06;
constexpr uint8_t kCrtcStartHigh = 0x0C, kCrtcMaxScanLine = 0x09, kCrtcUnderline = 0x14,
                  kCrtcModeControl = 0x17;

// Port access. Every index and every data register reads back what was last
// written to it; a port of no register reads 0xFF and ignores writes.
void PortOut(uint16_t port, uint8_t v);
uint8_t PortIn(uint16_t port);

// A byte stored at segment:offset of the graphics window A000..AFFFF goes to
// every plane the map mask enables, at display offset (segment*16 + offset)
// - 0xA0000: segment 0xA000 is display offset 0, 0xA800 is 0x8000. Addresses
// outside the window reach no display memory.
void PlanarWrite(uint16_t segment, uint16_t offset, uint8_t v);

// Presents the display, waits for the start of the next frame and delivers the
// keys due by then. Throws Quit.
void WaitRetrace();
uint64_t Retraces();  // completed retrace waits since start
// False in a run in which no picture of the display will ever be due: no
// window, no screenshot (a headless tool's run, a replay verified). Decided
// before the game starts and kept to its end, so the game may leave undone
// the drawing nobody will see, which its rules never read.
bool PictureDue();

// ---- Keyboard --------------------------------------------------------------
using KeyHandler = void (*)(uint8_t byte);
void SetKeyHandler(KeyHandler h);  // nullptr stops the feed
// A poll that does not wait for a retrace: pumps host events, yields to the
// host (the window sleeps until an event comes or the next frame is due, 1 to
// 15 ms; headless, not at all), delivers the keys due (in a script: the next
// event at once). Throws Quit.
void PollKeys();

// ---- Speaker ---------------------------------------------------------------
void Sound(unsigned hz);
void NoSound();
// Every change of the speaker as (retrace, frequency), frequency 0 = silence
// (else the timer chip's real one), since KeepSpeakerLog(true) (pc/machine.h);
// empty otherwise.
const std::vector<std::pair<uint64_t, double>>& SpeakerLog();

// ---- Files -----------------------------------------------------------------
// Path of a data file: an existing file whose name matches case-insensitively,
// else the name as given, in the data directory.
std::string DataPath(const char* name);
// Opens a data file. Reading never blocks: a missing file, one that cannot be
// read and one that is no plain file (a FIFO, a device, a directory) are each
// said once on stderr, unless `quiet`, and give nullptr.
FILE* OpenData(const char* name, const char* mode, bool quiet = false);
const std::string& DataDir();

// Where the player's own files live: $XDG_DATA_HOME/basurix (by default
// ~/.local/share/basurix), or the host's own place for them (a web page: the
// browser's storage). Empty when there is none (no HOME).
std::string PlayerDir();
// A player's file (the high scores), by name: in PlayerDir(), unless this
// run keeps it elsewhere or in memory. Opened for reading as the data files
// are (it never blocks, and must be a plain file): nullptr when there is
// none. One that is there but cannot be read is said once on stderr
// ("cannot read WHAT PATH: reason"), and is not written over in this run.
FILE* OpenPlayerFile(const char* name, const char* what);
// Saves a player's file that other runs of the game may save at the same
// time: under a lock they all take, `merge` is handed the file's bytes as
// they are now (empty when there is none) and gives the bytes that replace
// them, whole, or the old file stays as it was. Its directory is made when
// missing. On failure `why` says "PATH: reason".
using Merge = std::string (*)(const std::string& now, const void* context);
bool SavePlayerFile(const char* name, Merge merge, const void* context, std::string* why);
// After a file is written whole: makes it last where the host needs telling
// (on a web page, the browser's storage); nothing natively.
void Persist();

// ---- Tools -----------------------------------------------------------------
FILE* Trace();  // the --trace file, or nullptr
// A line of the trace written in place: room for `n` bytes (at most
// kTraceLineMax), then TraceLine with the end of what was written there, its
// line end included. A headless run's lines go out 64 KiB at a time, the
// others' each at once.
constexpr size_t kTraceLineMax = 4096;
char* TraceRoom(size_t n);
void TraceLine(const char* end);

}  // namespace pc
