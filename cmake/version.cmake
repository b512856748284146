# cmake -DSOURCE=DIR -DOUT=FILE -DFALLBACK=VERSION -P version.cmake
set(version ${FALLBACK})
find_package(Git QUIET)
if(GIT_FOUND AND EXISTS ${SOURCE}/.git)
  execute_process(COMMAND ${GIT_EXECUTABLE} describe --tags --always --dirty
                  WORKING_DIRECTORY ${SOURCE} OUTPUT_VARIABLE described
                  OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET RESULT_VARIABLE failed)
  if(NOT failed AND described)
    # Without a tag, describe gives the bare commit: keep the project's
    # version in front of it.
    if(described MATCHES "^[0-9a-f]+(-dirty)?$")
      set(version ${FALLBACK}-g${described})
    else()
      string(REGEX REPLACE "^v" "" version ${described})
    endif()
  endif()
endif()
set(text "#define BASURIX_VERSION \"${version}\"\n")
if(EXISTS ${OUT})
  file(READ ${OUT} old)
endif()
if(NOT "${old}" STREQUAL "${text}")
  file(WRITE ${OUT} "${text}")
endif()
