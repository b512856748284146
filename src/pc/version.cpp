/*
 * Joins the build's version and a digest of the game data into one line, such as "basurix 1.2 data
 * ab12".
 */
#include "pc/version.h"

#include "basurix_version.h"
#include "pc/parts.h"
#include "pc/pc.h"

namespace pc {

std::string GameVersion() { return BASURIX_VERSION; }

bool DataDigest(const std::string& dir, std::string* hex, std::string* error) {
  const DigestEntry* digest = Digest(error);
  // Without a digest entry the call is skipped and the result is false.
  return digest && digest->data_digest(dir, hex, error);
}

std::string VersionLine(const std::string& version, const std::string& data) {
  return "basurix " + version + " data " + data;
}

bool VersionLine(std::string* line, std::string* error) {
  std::string data;
  if (!DataDigest(DataDir(), &data, error)) return false;
  *line = VersionLine(GameVersion(), data);
  return true;
}

}  // namespace pc
