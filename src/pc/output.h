// Files a run writes for tools (the trace, the record): a write that fails
// (a full disk, /dev/full) is remembered with its reason and said when the
// file is closed, instead of being lost in a buffer. The trace, once open,
// is kept beside them for the game to write (SetTrace, pc::Trace).
#pragma once

#include <cstdio>
#include <string>

namespace pc {

// nullptr, with `error` set, when the file cannot be made.
FILE* OpenOutput(const std::string& path, std::string* error);
// Closes the file; false, with `error` set ("PATH: reason"), when any write
// to it failed.
bool CloseOutput(FILE* f, std::string* error);
// The trace's file back to none (the run closes it).
void ResetTrace();

}  // namespace pc
