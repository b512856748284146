// The page's canvas, keyboard and speaker, for players in a web browser.
#pragma once

#include <memory>

#include "pc/machine.h"

namespace pc::web {
std::unique_ptr<Backend> Create();
}
