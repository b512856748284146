// All of a buffer written to a descriptor, through short writes and signals.
// Header-only, so that each program and module of ours has its own.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>

namespace base {

// False with errno set (ENOSPC when the file takes no more).
inline bool WriteAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    const ssize_t w = write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (w == 0) errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return true;
}

}  // namespace base
