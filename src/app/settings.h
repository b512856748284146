// A player's settings: the window, the sound, the pause, the keys and the
// gamepad, kept from one run to the next in a small text file of
// `key = value` lines (basurix.ini in pc::ConfigDir(), or --config FILE).
// They belong to the port around the game: with every one at its default the
// game runs as it always did.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/backend.h"
#include "pc/pad.h"

namespace pc {

struct Settings {
  // The window's scale, size, full screen, scaling and aspect, the sound and
  // its volume, the pause, the language.
  BackendOptions window;
  bool remember_keys = true;
  bool have_keys = false;  // false: no keys entry, the game's own
  uint16_t keys[4] = {};   // right, left, up, down, as pc::BoundKey numbers them
  PadMap pad = DefaultPadMap();
  // The world score table: after each name entry the score goes, with the
  // run's replay, to `server` (http://HOST:PORT) when `submit` is on.
  bool submit = false;
  std::string server;
  // Lines of entries this version does not know, written back as they were.
  std::vector<std::string> unknown;
};

// Reads the text of a settings file. A line that cannot be read adds one
// warning "NAME:LINE: problem" and leaves its entry at its default.
Settings ParseSettings(const std::string& text, const std::string& name,
                       std::vector<std::string>* warnings);
// The text of a settings file: every entry, each with a comment saying what it does.
std::string FormatSettings(const Settings& s);
// The text of a settings file with the entries whose values differ between
// `before` and `after` set to `after`'s: each in its own line, where the
// file has it (the last of two), keeping what follows on that line; an
// entry the file lacks is added at the end with its comment. Every other
// line stays as it was.
std::string UpdateSettings(const std::string& text, const Settings& before, const Settings& after);

// The settings of this run as the file at `path` holds them (`text`: the
// file as read, empty when there was none), kept in step with what the player
// changes in the game: an entry the player changes is written into its line
// of the file, and nothing is written while nothing changes. The first call
// writes a file that is missing (or empty) whole.
void KeepSettings(const Settings& s, std::string path, const std::string& text);
// The window as the player left it (at the end of the run).
void NoticeWindow(const WindowState& w);

}  // namespace pc
