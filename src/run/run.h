// The program's entry: the composition root of the emulated PC.
#pragma once

#include "pc/hooks.h"

namespace pc {

// Reads the command line, sets up the machine and its backend, runs `game`
// and ends cleanly however it stops. Returns the exit status.
int Run(int argc, char** argv, int (*game)(), const GameHooks& hooks = GameHooks());

}  // namespace pc
