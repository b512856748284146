// The one place that knows which host backends this program has.
#include "pc/backend.h"

#if defined(BASURIX_BACKEND_SDL)
#include "pc/sdl/sdl_backend.h"
#endif
#if defined(BASURIX_BACKEND_WEB)
#include "pc/web/web_backend.h"
#endif

namespace pc {

namespace {
const BackendEntry kBackends[] = {
#if defined(BASURIX_BACKEND_SDL)
    {"sdl", sdl::Create},
#endif
#if defined(BASURIX_BACKEND_WEB)
    {"web", web::Create},
#endif
    {nullptr, nullptr},
};
}  // namespace

const BackendEntry* Backends(int* count) {
  *count = static_cast<int>(sizeof kBackends / sizeof kBackends[0]) - 1;
  return kBackends;
}

}  // namespace pc
