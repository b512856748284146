// The VGA's own side, for the platform (vga.cpp): what the game sees of it
// is in pc.h, what a backend takes in backend.h.
#pragma once

#include <cstdint>
#include <vector>

#include "pc/pc.h"

namespace pc {

// The display as shown now, as palette indexes (w x h) and the 256
// colours they stand for (8 bits a component): the same picture as Snapshot.
void IndexedSnapshot(std::vector<uint8_t>* index, uint8_t rgb[768], int* w, int* h);
// The mode set last: the export takes the display memory as its picture only in
// the 320x200 mode.
Mode GetMode();
void ResetVga();

}  // namespace pc
