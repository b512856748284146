// Screenshots are a tool of the native program; the page has no PNG writer.
#include "app/screenshot.h"
#include "pc/machine.h"

namespace pc {
bool WritePng(const std::string&, const uint32_t*, int, int, std::string*) { return false; }
bool WritePng(const std::string&, const uint8_t*, const uint8_t*, int, int, std::string*) {
  return false;
}
}  // namespace pc
