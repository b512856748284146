// What a replay is only valid against: this build's version and its data,
// known by a digest of the data files (names and bytes, in name order).
#pragma once

#include <string>

namespace pc {

std::string GameVersion();
// The data directory's digest, XXH3's 128 bits in 32 hex digits: for each regular file in byte order
// of the names (not a score table, a temporary or the build's stamp), the
// name, a 0 byte, the size in decimal, a 0 byte and the bytes. False, with
// `error` set, when a file cannot be read.
bool DataDigest(const std::string& dir, std::string* hex, std::string* error);
// "basurix VERSION data DIGEST", as --version prints it and a replay's header
// names its game.
std::string VersionLine(const std::string& version, const std::string& data);
// The line of this build and DataDir(); false with `error` set.
bool VersionLine(std::string* line, std::string* error);

}  // namespace pc
