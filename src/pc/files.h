// The machine's disk as the platform sees it (files.cpp): the saves of a
// player's files and the reading of the files a run is given. What the game
// sees of it is in pc.h.
#pragma once

#include <cstddef>
#include <string>

#include "pc/pc.h"

namespace pc {

// The game's high-score table, in the player's directory unless a run puts it
// elsewhere (--scores).
constexpr char kScoreTable[] = "zampi.sco";
constexpr size_t kScoreTableBytes = 70;  // five rows of a name and a score

// Makes the directories of `dir` that are missing; false with errno set.
bool MakeDirs(const std::string& dir);
std::string DirOf(const std::string& path);  // "." for a bare name
// The path of a player's file on disk; empty when it is kept in memory, or
// there is no place for it.
std::string PlayerFile(const char* name);
// The first look at a player's file in a run (at start-up, or its first
// read or save): an earlier version's copy beside the data is taken over
// when the player's directory is new (files.cpp).
void AdoptEarlierFile(const char* name);
// The player's files other than the ones a run saves with SavePlayerFile,
// which goes the same way: under the lock of their directory, through a
// temporary of their own beside the real file (a symbolic link followed),
// keeping the file's permissions; a file in their place that is no plain
// file is never replaced. SaveFile writes `bytes` whole; SaveMerged as
// SavePlayerFile does. On failure `why` says "PATH: reason". `sync` false:
// neither the bytes nor their name are waited for on their way to the disk
// (a screenshot).
bool SaveFile(const std::string& path, const void* bytes, size_t n, std::string* why,
              bool sync = true);
bool SaveMerged(const std::string& path, Merge merge, const void* context, std::string* why);
// Removes the temporaries that killed saves of `path` left, unless another
// run is saving beside it now (then its next save does it).
bool RemoveStaleTemporaries(const std::string& path);
// The temporaries of saves of files named *`suffix` in `dir` that a kill
// left: one whose bytes (at most `max`) are `whole` takes its file's name,
// unless a file has it; the others are removed. Nothing is done while
// another run is saving there.
void RecoverTemporaries(const std::string& dir, const char* suffix, size_t max,
                        bool (*whole)(const std::string& bytes));


// The whole of a file the run reads (`what`: "input script", "settings"), at
// most `max` bytes, or false with `error` set. It is opened as the data
// files are: a FIFO or a device in its place would hang the run or feed it
// for ever. With `piped` it may also be a pipe (a tool's input, as the score
// server hands a replay over), read as long as something comes down it.
bool ReadText(const std::string& path, const char* what, size_t max, bool piped,
              std::string* text, std::string* error);
// An input script's text (at most 64 MiB), or false with `error`. It must
// be a plain file; with `piped` (a tool's input: --verify, --submit) it may
// also come down a pipe, as the score server hands a replay over.
bool ReadScript(const std::string& path, std::string* text, std::string* error,
                bool piped = false);

void ResetFiles();

}  // namespace pc
