#include "pc/version.h"

#include "basurix_version.h"
#include "pc/parts.h"
#include "pc/pc.h"

namespace pc {

std::string GameVersion() { return BASURIX_VERSION; }

bool DataDigest(const std::string& dir, std::string* hex, std::string* error) {
  const DigestEntry* digest = Digest(error);
  return digest && digest->data_digest(dir, hex, error);
}

bool VersionLine(std::string* line, std::string* error) {
  std::string data;
  if (!DataDigest(DataDir(), &data, error)) return false;
  *line = "basurix " + GameVersion() + " data " + data;
  return true;
}

}  // namespace pc
