// The program's command line. The options are the platform's own: without
// any, the game runs exactly as it always did.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "pc/backend.h"

// Where an install keeps the game data: the directory the build installs it
// in, and the same relative to the installed program's (the build sets both).
#ifndef BASURIX_INSTALL_DATADIR
#define BASURIX_INSTALL_DATADIR "/usr/local/share/games/basurix"
#endif
#ifndef BASURIX_DATA_RELDIR
#define BASURIX_DATA_RELDIR "../share/games/basurix"
#endif

namespace pc {

struct Options {
  bool help = false;
  bool version = false;
  std::string data;
  std::string config;  // --config FILE: the settings file
  // The window's options given on the command line: they win over the
  // settings for this run.
  BackendOptions window;
  bool scale_given = false, fullscreen_given = false, mute_given = false, language_given = false;
  bool headless = false;
  std::string input, trace, record, scores;
  std::string speaker_log;  // --speaker-log FILE: every change of the speaker, JSON lines
  std::string watch;                   // --watch FILE: a replay played in real time, keys ignored
  std::string verify, submit, server;  // replay/verify.h, replay/submit.h
  // --export REPLAY OUT: the replay as a video, its pictures magnified
  // export_scale times, from frame `from` to frame `to` (0: its start, its end).
  std::string export_replay, export_out;
  int export_scale = 3;
  bool export_scale_given = false;
  uint64_t from = 0, to = 0;
  std::string verify_worker;           // --verify-worker CPU:WALL:MEMORY (its limits)
  uint64_t frames = 0;
  std::vector<std::pair<uint64_t, std::string>> shots;
};

// False, with `error` set to one line, when the command line is not one the
// program takes. Reads nothing but argv. A program other than the game
// (`game` false) takes none of the game's own options: the score table, the
// trace, replays and the score server.
bool ParseOptions(int argc, const char* const* argv, Options* o, std::string* error,
                  bool game = true);
// What --help says: the game's command line, or (`program` named) that of
// another program, with the options it takes.
std::string Usage(const char* program = nullptr);
// The window of this run: the settings' `saved`, with what the command line
// gave winning.
BackendOptions WindowOptions(const Options& o, const BackendOptions& saved);

}  // namespace pc
