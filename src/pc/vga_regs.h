// The VGA's registers and planar display memory as the platform reads them
// (vga_regs.cpp): what the unchained 320x400 mode shows. The game reaches
// them only through the ports and the graphics window of pc.h.
//
// The 320x200 mode keeps its own 64000-byte frame buffer (pc::FrameBuffer());
// the planes are a separate store. No program here mixes the two views, so
// the chained addressing of the 320x200 mode onto the planes is not modelled.
#pragma once

#include <cstdint>

#include "pc/pc.h"

namespace pc {

constexpr int kPlaneBytes = 0x10000;  // one plane: 64 KiB
constexpr int kPagedW = 320, kPagedH = 400;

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
