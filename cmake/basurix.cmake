# What the native build (CMakeLists.txt) and the web build (src/pc/web) share:
# the language, the warnings, the version, and the one list of the game's
# and the emulated PC's sources. A new source file lands in both by being in
# its folder.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(BASURIX_WERROR "Treat warnings as errors (CI does)" OFF)
add_compile_options(-Wall -Wextra -Wshadow)
if(BASURIX_WERROR)
  add_compile_options(-Werror)
endif()

# The game, from the bottom floor up; shell/main.cpp is the program's main.
set(BASURIX_GAME_DIRS common video text input maze actors levels scores game shell)
set(BASURIX_GAME_SOURCES)
foreach(dir ${BASURIX_GAME_DIRS})
  file(GLOB dir_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/${dir}/*.cpp)
  list(APPEND BASURIX_GAME_SOURCES ${dir_sources})
endforeach()
list(REMOVE_ITEM BASURIX_GAME_SOURCES ${CMAKE_SOURCE_DIR}/src/shell/main.cpp)

# The emulated PC without a host backend (each backend is a folder of its own),
# without the PNG writer, which needs libdeflate, and without the tools (the data
# digest, replays verified and sent to a score server), which need xxHash,
# cpp-httplib and the host's processes: native builds only.
file(GLOB BASURIX_PC_SOURCES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/pc/*.cpp)
# The base below both the game and the platform, and the score server.
set(BASURIX_BASE_SOURCES ${CMAKE_SOURCE_DIR}/src/base/dirs.cpp)
set(BASURIX_PC_NATIVE_SOURCES)
foreach(native png version games verify verify_worker submit export stage)
  list(APPEND BASURIX_PC_NATIVE_SOURCES ${CMAKE_SOURCE_DIR}/src/pc/${native}.cpp)
endforeach()
list(REMOVE_ITEM BASURIX_PC_SOURCES ${BASURIX_PC_NATIVE_SOURCES})

# The version: `git describe` of the checkout at build time, else the
# project's own. Written into the build as basurix_version.h, touched only
# when it changes.
set(BASURIX_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/basurix_version.h)
add_custom_target(basurix_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${BASURIX_VERSION_HEADER}
          -DFALLBACK=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/version.cmake
  BYPRODUCTS ${BASURIX_VERSION_HEADER}
  COMMENT "Version from git describe")
