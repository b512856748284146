// A test's files read and written whole.
#pragma once

#include <fstream>
#include <iterator>
#include <string>

namespace file_io {

// The bytes of the file at `path`; empty when there is none.
inline std::string Read(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}

inline void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

}  // namespace file_io
