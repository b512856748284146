// The window, keyboard and audio backend, for players.
#pragma once

#include <memory>
#include <string>

#include "pc/machine.h"

namespace pc::sdl {
// nullptr and `error` set when no window can be opened.
std::unique_ptr<Backend> Create(int scale, bool fullscreen, bool mute, std::string* error);
}
