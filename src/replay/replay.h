// A replay: the record of a run (its keys as an input script, from the
// program's start) with what it takes to play the run again exactly: the
// game and data it was played with, the score table and the direction keys
// it started with. A key given while the game polled for one, between two
// retraces, is written with the retrace that follows: a script hands such
// lines to the polls before that retrace, one a poll, as they came.
//
//   # basurix VERSION data SHA256
//   # table HEX          the score table's bytes at the start, when there was one
//   # keys R L U D       the bound direction keys at the start (scan codes)
//   <retrace> down|up <scancode> ...
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

namespace pc {

struct ReplayStart {
  std::string version, data;  // empty: not said
  bool has_table = false;
  std::string table;  // its bytes
  bool has_keys = false;
  uint16_t keys[4] = {0, 0, 0, 0};  // right, left, up, down
};

std::string ReplayHeader(const ReplayStart& start);
// Reads the header of a replay (the comment lines above its first event);
// false, with `error` set, when one of them is malformed. A plain input
// script has none: a fresh table and the game's own keys.
bool ReadReplayStart(const std::string& text, ReplayStart* start, std::string* error);

// record.cpp: every key the game receives as a line of the record (--record)
// into `f`, nullptr for none.
void SetRecord(FILE* f);
// From now on every key the game receives goes into the run's
// replay, after `start`'s header.
void StartReplay(const ReplayStart& start);
bool ReplayOn();
// The replay so far; `ending` adds the quit line that ends it here.
size_t ReplaySize();
std::string ReplayText(bool ending);
// The quit line that ends a replay where the run is now.
std::string ReplayEnd();

}  // namespace pc
