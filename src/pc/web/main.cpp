// The program on a web page: the game's data packed with the page, the score
// table kept in the browser's storage, the game run on the web backend.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

#include "pc/machine.h"
#include "pc/web/keymap.h"
#include "pc/web/web_backend.h"
#include "shell/BASURIX.h"

namespace {

// Where --preload-file puts the data.
constexpr const char* kDataDir = "/data";
// The player's own data directory: the score table lands in kSaveRoot/basurix.
constexpr const char* kSaveRoot = "/save";
constexpr const char* kSaveDir = "/save/basurix";

EM_JS(void, basurix_define_key, (const char* code, int scan), {
  BasurixPage.defineKey(UTF8ToString(code), scan);
});
// Mounts the browser's storage and reads back what it holds, before the game
// looks for its score table.
EM_ASYNC_JS(void, basurix_mount_saves, (const char* dir), {
  await BasurixPage.mountSaves(UTF8ToString(dir));
});
EM_JS(int, basurix_wants_trace, (), { return BasurixPage.wantsTrace() ? 1 : 0; });
EM_JS(void, basurix_ended, (int status), { BasurixPage.ended(status); });

}  // namespace

int main() {
  int count = 0;
  const pc::web::Key* keys = pc::web::Keys(&count);
  for (int i = 0; i < count; ++i) basurix_define_key(keys[i].code, keys[i].scan);

  // The packed data cannot change, as an installed game's cannot: the score
  // table then goes to the player's directory, which the page keeps.
  chmod(kDataDir, 0555);
  setenv("XDG_DATA_HOME", kSaveRoot, 1);
  basurix_mount_saves(kSaveDir);
  pc::SetDataDir(kDataDir);

  // ?trace on the page's address: the game's trace, for the browser test.
  FILE* trace = nullptr;
  if (basurix_wants_trace() && (trace = std::fopen("/tmp/trace.jsonl", "w")))
    setvbuf(trace, nullptr, _IOLBF, 0);
  pc::SetTrace(trace);

  std::unique_ptr<pc::Backend> backend = pc::web::Create();
  pc::SetBackend(backend.get());
  int status = BasurixMain();
  pc::NoSound();
  pc::SetBackend(nullptr);
  pc::SetTrace(nullptr);
  if (trace) std::fclose(trace);
  basurix_ended(status);
  return status;
}
