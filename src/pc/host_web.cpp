// The page's backend is built into the program beside the machine and calls
// it directly: it is handed an empty table, so that the page carries none of
// what only the window's module reaches through it (the screenshots, the
// platform's words).
#include "pc/backend.h"

namespace pc {

const Host& MachineHost() {
  static const Host host = {};
  return host;
}

}  // namespace pc
