# The hardening of Debian's own builds (dpkg-buildflags with hardening=+all)
# for every optimised native build: checked buffers where the compiler knows
# their size, a canary on the stack, format strings that are literals,
# position-independent programs, and the relocations made read-only once the
# program is loaded (every symbol bound at start). Not under the sanitizers,
# which do their own checking and dislike fortified calls.
include(CheckPIESupported)
if(NOT BASURIX_SANITIZE AND NOT BASURIX_FUZZ AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  check_pie_supported()
  set(CMAKE_POSITION_INDEPENDENT_CODE ON)
  add_compile_options(-U_FORTIFY_SOURCE -D_FORTIFY_SOURCE=2 -fstack-protector-strong -Wformat
                      -Werror=format-security)
  add_link_options(-Wl,-z,relro -Wl,-z,now)
endif()
