#include "pc/output.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>
#include <vector>

#include "pc/machine.h"
#include "pc/pc.h"

namespace pc {
namespace {

// The trace (--trace), which the game writes itself, line by line into
// trace_lines: the lines not yet written, and room for one more past the block.
FILE* trace = nullptr;
bool trace_in_blocks = false;
constexpr size_t kTraceBlock = 64u << 10;
char trace_lines[kTraceBlock + kTraceLineMax];
size_t trace_kept = 0;

void WriteTraceLines() {
  if (trace && trace_kept) std::fwrite(trace_lines, 1, trace_kept, trace);
  trace_kept = 0;
}

struct Sink {
  int fd;
  int error;  // the first failed write's errno, or 0
  std::string path;
};
// The open outputs: a sink outlives its stream until CloseOutput has read it.
std::vector<std::pair<FILE*, Sink*>> open_outputs;

ssize_t SinkWrite(void* cookie, const char* buf, size_t n) {
  Sink* s = static_cast<Sink*>(cookie);
  size_t done = 0;
  while (done < n) {
    const ssize_t w = write(s->fd, buf + done, n - done);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) {
      if (!s->error) s->error = w < 0 ? errno : ENOSPC;
      return -1;
    }
    done += static_cast<size_t>(w);
  }
  return static_cast<ssize_t>(n);
}

int SinkClose(void* cookie) {
  Sink* s = static_cast<Sink*>(cookie);
  const int r = close(s->fd);
  if (r != 0 && !s->error) s->error = errno;
  return r;
}

}  // namespace

FILE* OpenOutput(const std::string& path, std::string* error) {
  // Written in place (a device, a pipe to a tool); a FIFO no one reads yet is
  // refused rather than waited for.
  const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0644);
  if (fd < 0) {
    *error = path + ": " + std::strerror(errno);
    return nullptr;
  }
  fcntl(fd, F_SETFL, 0);
  Sink* s = new Sink{fd, 0, path};
  cookie_io_functions_t io{};
  io.write = SinkWrite;
  io.close = SinkClose;
  FILE* f = fopencookie(s, "w", io);
  if (!f) {
    *error = path + ": " + std::strerror(errno);
    close(fd);
    delete s;
    return nullptr;
  }
  open_outputs.emplace_back(f, s);
  return f;
}

void SetTrace(FILE* f, bool in_blocks) {
  WriteTraceLines();
  trace = f;
  trace_in_blocks = in_blocks;
}
FILE* Trace() { return trace; }

char* TraceRoom(size_t n) {
  if (trace_kept + n > sizeof trace_lines) WriteTraceLines();
  return trace_lines + trace_kept;
}

void TraceLine(const char* end) {
  trace_kept = static_cast<size_t>(end - trace_lines);
  if (!trace_in_blocks || trace_kept >= kTraceBlock) WriteTraceLines();
}

void ResetTrace() {
  trace = nullptr;
  trace_in_blocks = false;
  trace_kept = 0;
}

bool CloseOutput(FILE* f, std::string* error) {
  Sink* s = nullptr;
  for (auto it = open_outputs.begin(); it != open_outputs.end(); ++it) {
    if (it->first == f) {
      s = it->second;
      open_outputs.erase(it);
      break;
    }
  }
  const bool closed = std::fclose(f) == 0;
  if (!s) return closed;
  const bool ok = closed && s->error == 0;
  if (!ok) *error = s->path + ": " + std::strerror(s->error ? s->error : EIO);
  delete s;
  return ok;
}

}  // namespace pc
