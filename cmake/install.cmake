# What `cmake --install` puts where, and the two Debian packages of `make deb`:
#   basurix          the game where Debian keeps games (PREFIX/games, its data in
#                    PREFIX/share/games/basurix), its window and tools' modules in
#                    LIBDIR/basurix, its menu entry, AppStream description, icons
#                    and manual page
#   basurix-server   the world score server with the other programs, its manual
#                    page, a systemd unit that runs it as its own user with its
#                    table in /var/lib/basurix-server, and the web page it serves
#                    (PREFIX/share/basurix-server/web; built by `make web` and
#                    installed when BASURIX_INSTALL_WEB names it)
# A program finds what is its own relative to where it is (an install moved
# elsewhere), else where this build installs it.
include(${CMAKE_CURRENT_LIST_DIR}/changelog.cmake)

set(BASURIX_INSTALL_GAMEDIR games CACHE STRING "The game's directory, under the prefix")
set(BASURIX_INSTALL_GAMEDATADIR ${CMAKE_INSTALL_DATADIR}/games/basurix
    CACHE STRING "The game data's directory, under the prefix")
set(BASURIX_INSTALL_WEB "" CACHE PATH "The web page (make web's build/web) for the server's install")
set(BASURIX_MAINTAINER "The BASURIX developers <developers@basurix.org>")
set(moduledir ${CMAKE_INSTALL_LIBDIR}/basurix)
set(webdir ${CMAKE_INSTALL_DATADIR}/basurix-server/web)
set(serverdoc ${CMAKE_INSTALL_DATADIR}/doc/basurix-server)
# systemd's units: /lib/systemd/system for a /usr install (Debian 12's place).
if(CMAKE_INSTALL_PREFIX STREQUAL "/usr")
  set(unitdir ../lib/systemd/system)
else()
  set(unitdir lib/systemd/system)
endif()

function(basurix_full out dir)
  if(IS_ABSOLUTE ${dir})
    set(${out} ${dir} PARENT_SCOPE)
  else()
    set(${out} ${CMAKE_INSTALL_PREFIX}/${dir} PARENT_SCOPE)
  endif()
endfunction()
function(basurix_relative out from to)
  basurix_full(from ${from})
  basurix_full(to ${to})
  file(RELATIVE_PATH rel ${from} ${to})
  set(${out} ${rel} PARENT_SCOPE)
endfunction()
basurix_full(BASURIX_GAMEDATA ${BASURIX_INSTALL_GAMEDATADIR})
basurix_full(gamedir ${BASURIX_INSTALL_GAMEDIR})
basurix_full(bindir ${CMAKE_INSTALL_BINDIR})
basurix_full(BASURIX_WEBDIR ${webdir})
set(BASURIX_GAME ${gamedir}/basurix)
set(BASURIX_SERVER ${bindir}/basurix-server)
basurix_relative(data_from_game ${BASURIX_INSTALL_GAMEDIR} ${BASURIX_INSTALL_GAMEDATADIR})
basurix_relative(modules_from_game ${BASURIX_INSTALL_GAMEDIR} ${moduledir})
target_compile_definitions(basurix_app PRIVATE
  BASURIX_INSTALL_DATADIR="${BASURIX_GAMEDATA}" BASURIX_DATA_RELDIR="${data_from_game}"
  BASURIX_MODULE_DIR="${CMAKE_INSTALL_FULL_LIBDIR}/basurix" BASURIX_MODULE_RELDIR="${modules_from_game}")
target_compile_definitions(basurix_run PRIVATE
  BASURIX_INSTALL_DATADIR="${BASURIX_GAMEDATA}" BASURIX_DATA_RELDIR="${data_from_game}")
target_compile_definitions(basurix-server PRIVATE
  BASURIX_INSTALL_GAME="${BASURIX_GAME}" BASURIX_INSTALL_WEB="${BASURIX_WEBDIR}")

# ---- The packages' changelog and AppStream releases, from CHANGELOG.md ---------
# The changelog is made at build time, for the version the build gives the
# programs (cmake/version.cmake); so is the packages' version (cmake/cpack.cmake).
set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${CMAKE_SOURCE_DIR}/CHANGELOG.md)
basurix_changelog(${CMAKE_SOURCE_DIR}/CHANGELOG.md 0 "" "" BASURIX_RELEASES)
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/changelog
  COMMAND ${CMAKE_COMMAND} -DMD=${CMAKE_SOURCE_DIR}/CHANGELOG.md -DHEADER=${BASURIX_VERSION_HEADER}
          "-DMAINTAINER=${BASURIX_MAINTAINER}" -DOUT=${CMAKE_BINARY_DIR}/changelog
          -P ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/CHANGELOG.md ${BASURIX_VERSION_HEADER} basurix_version
          ${CMAKE_SOURCE_DIR}/cmake/changelog.cmake
  COMMENT "Writing the Debian changelog" VERBATIM)

# ---- Made at build time: the manual pages and the changelog, compressed ---------
set(BASURIX_DATADIR ${BASURIX_GAMEDATA})  # for the game's manual page
set(BASURIX_DATA_RELDIR ${data_from_game})
configure_file(desktop/basurix.6.in ${CMAKE_BINARY_DIR}/basurix.6 @ONLY)
configure_file(desktop/basurix-server.1.in ${CMAKE_BINARY_DIR}/basurix-server.1 @ONLY)
configure_file(desktop/basurix-server.service.in ${CMAKE_BINARY_DIR}/basurix-server.service @ONLY)
configure_file(desktop/org.basurix.basurix.metainfo.xml.in
               ${CMAKE_BINARY_DIR}/org.basurix.basurix.metainfo.xml @ONLY)
# Compressed as Debian keeps them; -n: the same bytes at every build.
set(compressed)
foreach(file basurix.6 basurix-server.1 changelog)
  add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/${file}.gz
    COMMAND gzip -9nfk ${CMAKE_BINARY_DIR}/${file}
    DEPENDS ${CMAKE_BINARY_DIR}/${file}
    COMMENT "Compressing ${file}")
  list(APPEND compressed ${CMAKE_BINARY_DIR}/${file}.gz)
endforeach()
add_custom_target(manual ALL DEPENDS ${compressed})

# ---- The game: basurix --------------------------------------------------------
install(TARGETS basurix RUNTIME DESTINATION ${BASURIX_INSTALL_GAMEDIR} COMPONENT game)
install(TARGETS basurix_sdl_module basurix_net_module basurix_export_module
        LIBRARY DESTINATION ${moduledir} COMPONENT game)
install(DIRECTORY ${BASURIX_DATA_OUT}/ DESTINATION ${BASURIX_INSTALL_GAMEDATADIR} COMPONENT game
        PATTERN ".stamp" EXCLUDE PATTERN "*.sco" EXCLUDE PATTERN "*.tmp" EXCLUDE)
install(FILES desktop/org.basurix.basurix.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/org.basurix.basurix.metainfo.xml
        DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo COMPONENT game)
install(DIRECTORY ${BASURIX_ICONS_OUT}/hicolor DESTINATION ${CMAKE_INSTALL_DATADIR}/icons
        COMPONENT game)
install(FILES ${CMAKE_BINARY_DIR}/basurix.6.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man6 COMPONENT game)
install(FILES cmake/debian/basurix.lintian-overrides DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides
        RENAME basurix COMPONENT game)

# ---- The server: basurix-server -----------------------------------------------
install(TARGETS basurix-server RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/basurix-server.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
        COMPONENT server)
install(FILES ${CMAKE_BINARY_DIR}/basurix-server.service DESTINATION ${unitdir} COMPONENT server)
# The page without the gzipped copies a static host would serve: the server
# sends the files as they are.
if(BASURIX_INSTALL_WEB)
  install(DIRECTORY ${BASURIX_INSTALL_WEB}/ DESTINATION ${webdir} COMPONENT server
          PATTERN "*.gz" EXCLUDE)
  install(FILES cmake/debian/basurix-server.lintian-overrides
          DESTINATION ${CMAKE_INSTALL_DATADIR}/lintian/overrides RENAME basurix-server COMPONENT server)
endif()

# Each package's licence and changelog, where Debian looks for them.
foreach(component game server)
  if(component STREQUAL game)
    set(doc ${CMAKE_INSTALL_DOCDIR})
  else()
    set(doc ${serverdoc})
  endif()
  install(FILES LICENSE DESTINATION ${doc} RENAME copyright COMPONENT ${component})
  install(FILES ${CMAKE_BINARY_DIR}/changelog.gz DESTINATION ${doc} COMPONENT ${component})
endforeach()

# A stripped install (the packages') keeps no compiler's notes either: the
# .comment and .note sections Debian's own strip removes.
foreach(target basurix basurix_sdl_module basurix_net_module basurix_export_module basurix-server)
  if(target STREQUAL basurix-server)
    set(component server)
    set(dir ${CMAKE_INSTALL_BINDIR})
  elseif(target STREQUAL basurix)
    set(component game)
    set(dir ${BASURIX_INSTALL_GAMEDIR})
  else()
    set(component game)
    set(dir ${moduledir})
  endif()
  install(CODE "
    if(CMAKE_INSTALL_DO_STRIP)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
        \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${dir}/$<TARGET_FILE_NAME:${target}>\"
        RESULT_VARIABLE failed)
      if(failed)
        message(FATAL_ERROR \"objcopy could not strip $<TARGET_FILE_NAME:${target}>\")
      endif()
    endif()" COMPONENT ${component})
endforeach()

# ---- The Debian packages: `make deb` --------------------------------------------
# Built from a tree configured for /usr (the Makefile does it); the libraries
# each needs are worked out from its programs by dpkg-shlibdeps.
set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_ALL game server)
set(CPACK_PACKAGE_NAME basurix)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_SOURCE_DIR}/cmake/cpack.cmake)
set(CPACK_BASURIX_SOURCE ${CMAKE_SOURCE_DIR})
set(CPACK_BASURIX_VERSION_HEADER ${BASURIX_VERSION_HEADER})
set(CPACK_PACKAGE_CONTACT ${BASURIX_MAINTAINER})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)

set(CPACK_DEBIAN_GAME_PACKAGE_NAME basurix)
set(CPACK_DEBIAN_GAME_PACKAGE_SECTION games)
set(CPACK_DEBIAN_GAME_DESCRIPTION "maze game: steer the Zampi and collect the rubbish
A maze game from the days of 320x200 pictures in 256 colours and tunes on
the PC speaker: twenty levels over five worlds, four enemies a level,
capsules that turn the tables, and a table of the five best scores.
Keyboard or gamepad, window or full screen; scores can be sent to a world
score table (basurix-server).")

set(CPACK_DEBIAN_SERVER_PACKAGE_NAME basurix-server)
set(CPACK_DEBIAN_SERVER_PACKAGE_SECTION net)
set(CPACK_DEBIAN_SERVER_PACKAGE_CONTROL_EXTRA
    ${CMAKE_SOURCE_DIR}/cmake/debian/postinst ${CMAKE_SOURCE_DIR}/cmake/debian/prerm
    ${CMAKE_SOURCE_DIR}/cmake/debian/postrm)
set(CPACK_DEBIAN_SERVER_DESCRIPTION "world score table of the BASURIX maze game
A server for the scores of BASURIX, each proven by its replay: it plays
every submitted replay again with its own game before it keeps the score.
The table lives in SQLite, or in PostgreSQL for any number of servers;
the page of the table links every row to its replay on the game's web
page, which it serves too. A systemd unit runs it as its own user.")
include(CPack)
