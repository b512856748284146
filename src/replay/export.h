// A replay as a video (--export REPLAY OUT): played headless, each frame
// and the speaker handed to the export's module (basurix-export.so).
#pragma once

#include "app/options.h"

namespace pc {

// Returns the exit status.
int Export(const Options& o, int (*game)());

}  // namespace pc
