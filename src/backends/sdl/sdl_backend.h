// The window, keyboard and audio backend, for players.
#pragma once

#include <memory>
#include <string>

#include "pc/backend.h"

namespace pc::sdl {
// nullptr and `error` set when no window can be opened.
std::unique_ptr<Backend> Create(const BackendOptions& options, const Host& host,
                                std::string* error);
}  // namespace pc::sdl
