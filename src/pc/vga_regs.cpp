#include "pc/vga_regs.h"

#include <cstring>

namespace pc {
namespace {

struct RegisterFile {
  uint8_t index = 0;
  uint8_t data[256] = {};
};

struct Vga {
  RegisterFile seq, gc, crtc;
  uint8_t planes[4][kPlaneBytes] = {};
  bool planes_written = false;  // since they were last cleared
};

void Clear(Vga& v, Mode m) {
  v.seq = RegisterFile();
  v.gc = RegisterFile();
  v.crtc = RegisterFile();
  // Planes never written are left untouched: a game that never draws in
  // them (the 320x200 mode's) costs no memory for them, nor a process
  // forked to verify a replay a page fault for each of their pages.
  if (v.planes_written) std::memset(v.planes, 0, sizeof v.planes);
  v.planes_written = false;
  // The values the mode set writes: mode 3 for the text console, 13h (the
  // chain-4 256-colour mode) for the graphics mode; the paged mode is 13h
  // with the changes of the unchained 320x400 set-up.
  bool text = m == Mode::Text;
  v.seq.data[kSeqMapMask] = text ? 0x03 : 0x0F;
  v.seq.data[kSeqMemoryMode] = text ? 0x02 : 0x0E;
  v.gc.data[kGcMode] = text ? 0x10 : 0x40;
  v.gc.data[kGcMisc] = text ? 0x0E : 0x05;
  v.crtc.data[kCrtcMaxScanLine] = text ? 0x4F : 0x41;
  v.crtc.data[kCrtcUnderline] = text ? 0x1F : 0x40;
  v.crtc.data[kCrtcModeControl] = 0xA3;
  v.crtc.data[kCrtcStartHigh] = 0;
  if (m == Mode::Planar400) {
    v.gc.data[kGcMode] &= 0xEF;
    v.gc.data[kGcMisc] &= 0xFC;
    v.seq.data[kSeqMemoryMode] = (v.seq.data[kSeqMemoryMode] & 0xF7) | 0x04;
    v.crtc.data[kCrtcMaxScanLine] &= 0x70;
    v.crtc.data[kCrtcUnderline] &= 0xBF;
    v.crtc.data[kCrtcModeControl] |= 0x40;
  }
}

// Power-on: the text console's registers.
Vga& V() {
  static Vga v;
  static bool ready = (Clear(v, Mode::Text), true);
  (void)ready;
  return v;
}

RegisterFile* FileOf(uint16_t port, bool* is_index) {
  Vga& v = V();
  *is_index = port == kSeqIndex || port == kGcIndex || port == kCrtcIndex;
  switch (port) {
    case kSeqIndex:
    case kSeqData:
      return &v.seq;
    case kGcIndex:
    case kGcData:
      return &v.gc;
    case kCrtcIndex:
    case kCrtcData:
      return &v.crtc;
    default:
      return nullptr;
  }
}

}  // namespace

void PortOut(uint16_t port, uint8_t v) {
  bool is_index;
  RegisterFile* f = FileOf(port, &is_index);
  if (!f) return;
  if (is_index)
    f->index = v;
  else
    f->data[f->index] = v;
}

uint8_t PortIn(uint16_t port) {
  bool is_index;
  const RegisterFile* f = FileOf(port, &is_index);
  if (!f) return 0xFF;
  return is_index ? f->index : f->data[f->index];
}

void PlanarWrite(uint16_t segment, uint16_t offset, uint8_t v) {
  uint32_t linear = static_cast<uint32_t>(segment) * 16 + offset;
  if (linear < 0xA0000 || linear >= 0xA0000 + kPlaneBytes) return;
  uint32_t at = linear - 0xA0000;
  Vga& g = V();
  g.planes_written = true;
  uint8_t mask = g.seq.data[kSeqMapMask];
  for (int p = 0; p < 4; ++p)
    if (mask & (1 << p)) g.planes[p][at] = v;
}

const uint8_t* Plane(int p) { return V().planes[p & 3]; }

// The rule for the picture: the display reads the planes unchained (pixel x
// from plane x mod 4) when chain-4 is off (sequencer memory mode bit 3 clear)
// and every row is one scan line (maximum scan line bits 0..4 zero), which
// gives 400 rows; anything else is the 320x200 mode's frame buffer. The CRT
// controller is taken to address bytes (as the mode control and underline
// values of the paged mode say), and the picture starts at the start address
// high register times 256: the low byte (0x0D) is not looked at. The text
// mode never shows the planes.
bool PagedDisplay() {
  const Vga& v = V();
  return (v.seq.data[kSeqMemoryMode] & 0x08) == 0 && (v.crtc.data[kCrtcMaxScanLine] & 0x1F) == 0;
}

void PagedPicture(uint8_t* out) {
  const Vga& v = V();
  unsigned start = static_cast<unsigned>(v.crtc.data[kCrtcStartHigh]) << 8;
  for (int y = 0; y < kPagedH; ++y)
    for (int x = 0; x < kPagedW; ++x)
      *out++ = v.planes[x & 3][(start + 80 * y + x / 4) & (kPlaneBytes - 1)];
}

void ResetVgaRegisters(Mode m) { Clear(V(), m); }

}  // namespace pc
