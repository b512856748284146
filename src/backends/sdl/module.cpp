// The window backend as a module (basurix-sdl.so): the one symbol the
// program looks up in it, the backend's entry as backends.cpp would list it.
#include "pc/backend.h"
#include "backends/sdl/sdl_backend.h"

extern "C" __attribute__((visibility("default")))
const pc::BackendEntry basurix_backend = {"sdl", pc::sdl::Create};
