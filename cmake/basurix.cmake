# What the native build (CMakeLists.txt) and the web build (src/backends/web)
# share: the language, the warnings, the version, and the lists of the
# sources, one a layer.

set(CMAKE_CXX_STANDARD 17)
set(CMAKE_CXX_STANDARD_REQUIRED ON)
set(CMAKE_CXX_EXTENSIONS OFF)

option(BASURIX_WERROR "Treat warnings as errors (CI does)" OFF)
# The warnings, on each of the project's own targets (linked PRIVATE: a
# target that uses one of ours does not inherit them).
add_library(basurix_warnings INTERFACE)
target_compile_options(basurix_warnings INTERFACE -Wall -Wextra -Wshadow
                       $<$<BOOL:${BASURIX_WERROR}>:-Werror>)

# The sources, one list a layer, bottom up (ARCHITECTURE.md draws them).
# Every source file is named here; a file in no list is built into nothing.
set(S ${CMAKE_SOURCE_DIR}/src)

# base/: below the game and the platform, and the score server's too.
set(BASURIX_BASE_SOURCES ${S}/base/dirs.cpp)

# The game, from the bottom floor up; shell/main.cpp is the program's main.
set(BASURIX_GAME_SOURCES
  ${S}/common/azar.cpp ${S}/common/globales.cpp
  ${S}/video/HARD.cpp ${S}/video/V320400.cpp
  ${S}/text/TEXTO.cpp
  ${S}/input/TECLADO.cpp ${S}/input/redefinir.cpp
  ${S}/maze/laberinto.cpp
  ${S}/actors/SPRITE.cpp ${S}/actors/CambiarDir1Sprite.cpp
  ${S}/levels/niveles.cpp
  ${S}/scores/fichero.cpp ${S}/scores/puntuaciones.cpp
  ${S}/game/dibujo.cpp ${S}/game/intro.cpp ${S}/game/partida.cpp ${S}/game/pasada.cpp
  ${S}/game/trace.cpp ${S}/game/zampi.cpp
  ${S}/shell/BASURIX.cpp ${S}/shell/ganchos.cpp ${S}/shell/paginas.cpp)

# pc/: the emulated machine the game sees, with the pad and the speaker's
# sound that every backend shares.
set(BASURIX_PC_SOURCES
  ${S}/pc/vga.cpp ${S}/pc/vga_regs.cpp ${S}/pc/keyboard.cpp ${S}/pc/speaker.cpp
  ${S}/pc/machine.cpp ${S}/pc/script.cpp ${S}/pc/pad.cpp ${S}/pc/synth.cpp
  ${S}/pc/files.cpp ${S}/pc/output.cpp ${S}/pc/lettering.cpp)
# The table a backend is handed (pc::Host): the page's is empty.
set(BASURIX_PC_NATIVE_SOURCES ${S}/pc/host.cpp)
set(BASURIX_PC_WEB_SOURCES ${S}/pc/host_web.cpp)

# app/: the program's own parts, for the composition root. The native
# program writes PNG (libdeflate) and loads modules; the page does neither.
set(BASURIX_APP_SOURCES
  ${S}/app/options.cpp ${S}/app/settings.cpp ${S}/app/screenshot.cpp ${S}/app/backends.cpp)
set(BASURIX_APP_NATIVE_SOURCES ${S}/app/png.cpp ${S}/app/modules.cpp)
set(BASURIX_APP_WEB_SOURCES ${S}/app/png_web.cpp)

# replay/: the replays and the tools beside play. Natively also the games
# a run finishes, --verify, --submit, --export, the data's digest and the
# theatre's stage in processes; the page has its own stage and none of the
# tools.
set(BASURIX_REPLAY_SOURCES
  ${S}/replay/replay.cpp ${S}/replay/record.cpp ${S}/replay/watch.cpp ${S}/replay/theatre.cpp)
set(BASURIX_REPLAY_NATIVE_SOURCES
  ${S}/replay/games.cpp ${S}/replay/verify.cpp ${S}/replay/verify_worker.cpp ${S}/replay/submit.cpp ${S}/replay/export.cpp
  ${S}/replay/version.cpp ${S}/replay/stage.cpp)
set(BASURIX_REPLAY_WEB_SOURCES ${S}/replay/stage_web.cpp ${S}/replay/tools_web.cpp)

# run/: the composition root.
set(BASURIX_RUN_SOURCES ${S}/run/run.cpp)

# backends/: the window (a module of its own natively) and the page.
set(BASURIX_SDL_SOURCES
  ${S}/backends/sdl/sdl_backend.cpp ${S}/backends/sdl/keymap.cpp ${S}/backends/sdl/layout.cpp
  ${S}/backends/sdl/overlay.cpp ${S}/backends/sdl/scaler.cpp)
set(BASURIX_WEB_SOURCES
  ${S}/backends/web/web_backend.cpp ${S}/backends/web/keymap.cpp)

# The data generator (tools/assetgen), natively and in the page.
set(BASURIX_ASSETGEN_SOURCES)
foreach(f art core font icon main maze preview screens worlds)
  list(APPEND BASURIX_ASSETGEN_SOURCES ${CMAKE_SOURCE_DIR}/tools/assetgen/${f}.cpp)
endforeach()

# The generator's sources in assets/, each read by its name.
set(BASURIX_ASSET_FILES)
foreach(f font/letras.txt
          mazes/ciudad.dat mazes/desierto.dat mazes/mar.dat mazes/polo.dat mazes/selva.dat
          palettes/NIVEL.txt palettes/ciclo.txt palettes/muerte1.txt palettes/muerte2.txt
          palettes/muerte3.txt palettes/muerte4.txt palettes/nave.txt palettes/present.txt
          sprites/ciudad.txt sprites/desierto.txt sprites/emblemas.txt sprites/leyenda.txt
          sprites/mar.txt sprites/nave.txt sprites/objetos.txt sprites/polo.txt sprites/selva.txt
          sprites/zampi.txt)
  list(APPEND BASURIX_ASSET_FILES ${CMAKE_SOURCE_DIR}/assets/${f})
endforeach()

# The version: `git describe` of the checkout at build time, else the
# project's own. Written into the build as basurix_version.h, touched only
# when it changes.
set(BASURIX_VERSION_HEADER ${CMAKE_BINARY_DIR}/generated/basurix_version.h)
add_custom_target(basurix_version
  COMMAND ${CMAKE_COMMAND} -DSOURCE=${CMAKE_SOURCE_DIR} -DOUT=${BASURIX_VERSION_HEADER}
          -DFALLBACK=${PROJECT_VERSION} -P ${CMAKE_SOURCE_DIR}/cmake/version.cmake
  BYPRODUCTS ${BASURIX_VERSION_HEADER}
  COMMENT "Version from git describe")
