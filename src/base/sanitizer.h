// Whether this build sanitizes addresses: such a build reserves terabytes of
// address space it never uses, so no bound on address space can hold in it.
// GCC says so with __SANITIZE_ADDRESS__, clang only through __has_feature.
#pragma once

#if defined(__SANITIZE_ADDRESS__)
#define BASURIX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define BASURIX_ASAN 1
#endif
#endif
