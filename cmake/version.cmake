# The version: `git describe` of the checkout, else the project's own.
#   cmake -DSOURCE=DIR -DOUT=FILE -DFALLBACK=VERSION -P version.cmake
#       writes FILE (basurix_version.h) at build time, touched only when it changes
#   include(cmake/version.cmake)
#       basurix_read_version(VAR HEADER): the version the build wrote into HEADER
#       basurix_package_version(VAR VERSION): the same in Debian's form, a build
#       past a release (1.0.0-g0ef3895) sorting after it (1.0.0+g0ef3895)
#       basurix_write_changed(FILE TEXT): FILE holds TEXT, touched only when it changes
function(basurix_describe out source fallback)
  set(version ${fallback})
  find_package(Git QUIET)
  if(GIT_FOUND AND EXISTS ${source}/.git)
    execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                    WORKING_DIRECTORY ${source} OUTPUT_VARIABLE described
                    OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
    if(NOT failed AND described)
      # Without a tag, describe gives the bare commit: keep the project's
      # version in front of it.
      if(described MATCHES "^[0-9a-f]+(-dirty)?$")
        set(version ${fallback}-g${described})
      else()
        string(REGEX REPLACE "^v" "" version ${described})
      endif()
    endif()
  endif()
  set(${out} ${version} PARENT_SCOPE)
endfunction()

function(basurix_read_version out header)
  file(STRINGS ${header} line REGEX "^#define BASURIX_VERSION ")
  string(REGEX REPLACE "^#define BASURIX_VERSION \"(.*)\"$" "\\1" version "${line}")
  set(${out} ${version} PARENT_SCOPE)
endfunction()

function(basurix_package_version out version)
  string(REPLACE "-" "+" version ${version})
  set(${out} ${version} PARENT_SCOPE)
endfunction()

function(basurix_write_changed file text)
  if(EXISTS ${file})
    file(READ ${file} old)
  endif()
  if(NOT "${old}" STREQUAL "${text}")
    file(WRITE ${file} "${text}")
  endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
  basurix_describe(version ${SOURCE} ${FALLBACK})
  basurix_write_changed(${OUT} "#define BASURIX_VERSION \"${version}\"\n")
endif()
