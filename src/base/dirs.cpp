/*
 * Builds paths from the environment or the kernel's link to the executable, without checking that
 * a directory exists; an empty string means no answer.
 */
#include "base/dirs.h"

#include <limits.h>
#include <unistd.h>

#include <cstdlib>

namespace base {
namespace {

std::string XdgHome(const char* variable, const char* under_home) {
  const char* xdg = std::getenv(variable);
  // An unset, empty or relative variable falls through to HOME.
  if (xdg && xdg[0] == '/') return std::string(xdg) + "/basurix";
  const char* home = std::getenv("HOME");
  if (!home || home[0] != '/') return "";  // a relative one is ignored, as XDG's are
  return std::string(home) + under_home + "/basurix";
}

}  // namespace

std::string DataHome() { return XdgHome("XDG_DATA_HOME", "/.local/share"); }
std::string ConfigHome() { return XdgHome("XDG_CONFIG_HOME", "/.config"); }

std::string ProgramDir() {
  char exe[PATH_MAX];
  // readlink writes no terminator, so the returned length bounds the string; /opt/basurix/game
  // yields /opt/basurix.
  const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n <= 0) return "";
  const std::string path(exe, static_cast<size_t>(n));
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? "" : path.substr(0, slash);
}

}  // namespace base
