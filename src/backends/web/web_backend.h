// The page's canvas, keyboard and speaker, for players in a web browser.
#pragma once

#include <memory>
#include <string>

#include "pc/backend.h"

namespace pc::web {
// Mounts the browser's storage for the player's files and hands the page
// the key table; never fails.
std::unique_ptr<Backend> Create(const BackendOptions& options, const Host& host,
                                std::string* error);
}  // namespace pc::web
