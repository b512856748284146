// Backends kept in modules of their own (basurix-NAME.so), loaded when the
// program first asks for one: a run that opens no window loads no window
// library, and starts as fast as the program alone can.
#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "pc/parts.h"

#ifndef BASURIX_MODULE_DIR
#define BASURIX_MODULE_DIR "/usr/local/lib/basurix"
#endif
#ifndef BASURIX_MODULE_RELDIR
#define BASURIX_MODULE_RELDIR "lib/basurix"
#endif

namespace pc {

std::unique_ptr<Backend> LoadBackendModule(const char* name, const BackendOptions& options,
                                           std::string* error) {
  const std::string file = std::string("basurix-") + name + ".so";
  // Beside the program (a build directory), where an installed program's
  // modules are relative to it (an install moved elsewhere), and where this
  // build installs them.
  std::vector<std::string> dirs;
  const std::string program = ProgramDir();
  if (!program.empty()) dirs = {program, program + "/../" BASURIX_MODULE_RELDIR};
  dirs.push_back(BASURIX_MODULE_DIR);
  std::string why;
  for (const std::string& dir : dirs) {
    const std::string path = dir + "/" + file;
    // Kept loaded to the end: the backend's code and SDL's threads live there.
    void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      if (why.empty() || access(path.c_str(), F_OK) == 0) why = dlerror();
      continue;
    }
    const auto* entry = static_cast<const BackendEntry*>(dlsym(module, "basurix_backend"));
    if (!entry || !entry->create) {
      *error = path + " is no backend module of this program";
      return nullptr;
    }
    return entry->create(options, error);
  }
  *error = "cannot load the window module " + file + " (" + why + "): run the game with --headless";
  return nullptr;
}

}  // namespace pc
