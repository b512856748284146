// Backends kept in modules of their own (basurix-NAME.so), loaded when the
// program first asks for one: a run that opens no window loads no window
// library, and starts as fast as the program alone can.
#include "app/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "base/dirs.h"
#include "pc/backend.h"

#ifndef BASURIX_MODULE_DIR
#define BASURIX_MODULE_DIR "/usr/local/lib/basurix"
#endif
#ifndef BASURIX_MODULE_RELDIR
#define BASURIX_MODULE_RELDIR "../lib/basurix"
#endif

// A program with the tools' modules linked in (the tests) has these; the
// game has not.
extern "C" const pc::NetEntry basurix_net __attribute__((weak));
extern "C" const pc::ExportEntry basurix_export __attribute__((weak));

namespace pc {
namespace {

// The symbol `entry` of the module basurix-NAME.so, opened for good (its code
// and threads live there to the end). nullptr, with `why` set to the
// loader's reason, when no module opens; nullptr with `path` set to the one
// that opened when it lacks the symbol.
const void* OpenModule(const char* name, const char* entry, std::string* path, std::string* why) {
  const std::string file = std::string("basurix-") + name + ".so";
  // Beside the program (a build directory), where an installed program's
  // modules are relative to it (an install moved elsewhere), and where this
  // build installs them.
  std::vector<std::string> dirs;
  const std::string program = base::ProgramDir();
  if (!program.empty()) dirs = {program, program + "/" BASURIX_MODULE_RELDIR};
  dirs.push_back(BASURIX_MODULE_DIR);
  for (const std::string& dir : dirs) {
    const std::string candidate = dir + "/" + file;
    void* module = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) {
      if (why->empty() || access(candidate.c_str(), F_OK) == 0) *why = dlerror();
      continue;
    }
    *path = candidate;
    return dlsym(module, entry);
  }
  return nullptr;
}

}  // namespace

std::unique_ptr<Backend> LoadBackendModule(const char* name, const BackendOptions& options,
                                           std::string* error) {
  std::string path, why;
  const auto* entry =
      static_cast<const BackendEntry*>(OpenModule(name, "basurix_backend", &path, &why));
  if (!entry || !entry->create) {
    *error = !path.empty() ? path + " is no backend module of this program"
                           : "cannot load the window module basurix-" + std::string(name) +
                                 ".so (" + why + "): run the game with --headless";
    return nullptr;
  }
  return entry->create(options, MachineHost(), error);
}

namespace {

// The entry `symbol` of the module basurix-NAME.so, once; `linked` when the
// program has it already.
template <typename Entry>
const Entry* Module(const Entry* linked, const char* name, const char* symbol, std::string* error) {
  static const Entry* entry = linked;
  static std::string failed;
  if (!entry && failed.empty()) {
    std::string path, why;
    entry = static_cast<const Entry*>(OpenModule(name, symbol, &path, &why));
    if (!entry)
      failed = !path.empty()
                   ? path + " is no " + name + " module of this program"
                   : "cannot load the module basurix-" + std::string(name) + ".so (" + why + ")";
  }
  if (!entry) *error = failed;
  return entry;
}

}  // namespace

const NetEntry* Net(std::string* error) {
  return Module(&basurix_net, "net", "basurix_net", error);
}
const ExportEntry* Exporter(std::string* error) {
  return Module(&basurix_export, "export", "basurix_export", error);
}

}  // namespace pc
