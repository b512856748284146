// The VGA registers and the planar display memory behind the unchained
// 320x400 mode: the sequencer, graphics controller and CRT controller, each
// reached through an index port and a data port, and four planes of 64 KiB.
//
// The 320x200 mode keeps its own 64000-byte frame buffer (pc::FrameBuffer());
// the planes are a separate store. No program here mixes the two views, so
// the chained addressing of the 320x200 mode onto the planes is not modelled.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

// Ports of the three register files (index, data).
constexpr uint16_t kSeqIndex = 0x3C4, kSeqData = 0x3C5;
constexpr uint16_t kGcIndex = 0x3CE, kGcData = 0x3CF;
constexpr uint16_t kCrtcIndex = 0x3D4, kCrtcData = 0x3D5;

// Register indexes that mean something to the display.
constexpr uint8_t kSeqMapMask = 0x02, kSeqMemoryMode = 0x04;
constexpr uint8_t kGcMode = 0x05, kGcMisc = 0x06;
constexpr uint8_t kCrtcStartHigh = 0x0C, kCrtcMaxScanLine = 0x09, kCrtcUnderline = 0x14,
                  kCrtcModeControl = 0x17;

constexpr int kPlaneBytes = 0x10000;  // one plane: 64 KiB
constexpr int kPagedW = 320, kPagedH = 400;

// Port access. Every index and every data register reads back what was last
// written to it; a port of no register reads 0xFF and ignores writes.
void PortOut(uint16_t port, uint8_t v);
uint8_t PortIn(uint16_t port);

// A byte stored at segment:offset of the graphics window A000..AFFFF goes to
// every plane the map mask enables, at display offset (segment*16 + offset)
// - 0xA0000: segment 0xA000 is display offset 0, 0xA800 is 0x8000. Addresses
// outside the window reach no display memory.
void PlanarWrite(uint16_t segment, uint16_t offset, uint8_t v);
const uint8_t* Plane(int p);  // plane p (0..3), kPlaneBytes bytes

// True when the registers describe the unchained 320x400 picture (see
// vga_regs.cpp for the rule); then PagedPicture fills `out` with its
// 320x400 palette indexes.
bool PagedDisplay();
void PagedPicture(uint8_t* out);

// The registers as the mode set leaves them, planes cleared. Called by
// SetMode and Reset.
void ResetVgaRegisters(Mode m);

}  // namespace pc
