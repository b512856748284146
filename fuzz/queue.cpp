// The submission queue's reader on any file: only a submission is sent (a
// JSON object of the five fields), what is not one is said in one printable
// line; what a killed save left is taken as the queued file only when it is
// a whole submission, and is gone otherwise.
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "fuzz.h"
#include "pc/files.h"
#include "replay/submit.h"

namespace fuzz {

void Queue(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::error_code ec;
  const std::string dir = Scratch() + "/submissions";
  std::filesystem::remove_all(dir, ec);
  std::filesystem::create_directories(dir, ec);
  const std::string path = WriteScratch("submissions/1-1-0.json", data, size);
  std::string body, why;
  if (pc::ReadQueued(path, &body, &why)) {
    Check(body == bytes, "a submission read otherwise than it is");
    Check(pc::IsSubmission(body), "a queued file sent that is no submission");
  } else {
    Check(!why.empty(), "a file left in the queue without a word");
    for (unsigned char c : why) Check(c >= 0x20 && c < 0x7F, "a control byte in what is said");
  }

  // The same bytes as the temporary of a killed save.
  std::filesystem::rename(path, path + ".tmpabc123", ec);
  pc::RecoverTemporaries(dir, ".json", 4u << 20, pc::IsSubmission);
  Check(!std::filesystem::exists(path + ".tmpabc123"), "a killed save's temporary left");
  if (pc::IsSubmission(bytes)) {
    std::string recovered, ignored;
    Check(pc::ReadQueued(path, &recovered, &ignored) && recovered == bytes,
          "a whole submission of a killed save lost");
  } else {
    Check(!std::filesystem::exists(path), "a cut submission taken into the queue");
  }
}

}  // namespace fuzz
