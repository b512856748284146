// Where the programs find their own files and a player's: the XDG base
// directories and the directory of the running program. The game's program
// and the score server both start from here.
#pragma once

#include <string>

namespace base {

// $XDG_DATA_HOME/basurix, by default ~/.local/share/basurix; empty when
// there is no HOME (an XDG variable or a HOME that is not an absolute path
// is not taken, as the XDG rules say).
std::string DataHome();
// $XDG_CONFIG_HOME/basurix, by default ~/.config/basurix; empty likewise.
std::string ConfigHome();
// The directory of the running program, empty when the system does not say.
std::string ProgramDir();

}  // namespace base
