// What the platform may reach of BASURIX (pc/hooks.h), filled in one place
// for the program's main, the paged mode's, the benchmarks and the fuzz
// targets: the one file of the game besides the mains that sees a platform
// header other than pc/pc.h.
#pragma once

#include "pc/hooks.h"

pc::GameHooks GanchosDelJuego();
