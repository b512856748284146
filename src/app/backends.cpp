// The one place that knows which host backends this program has.
#include "app/modules.h"
#include "pc/backend.h"

#if defined(BASURIX_BACKEND_SDL)
#include "backends/sdl/sdl_backend.h"
#endif
#if defined(BASURIX_BACKEND_WEB)
#include "backends/web/web_backend.h"
#endif

namespace pc {

namespace {
#if defined(BASURIX_BACKEND_SDL_MODULE)
// The window backend linked into a module of its own (basurix-sdl.so), loaded
// only when a window opens.
std::unique_ptr<Backend> CreateSdl(const BackendOptions& options, const Host&, std::string* error) {
  return LoadBackendModule("sdl", options, error);
}
#endif

const BackendEntry kBackends[] = {
#if defined(BASURIX_BACKEND_SDL)
    {"sdl", sdl::Create},
#elif defined(BASURIX_BACKEND_SDL_MODULE)
    {"sdl", CreateSdl},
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
