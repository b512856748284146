# Link-time optimisation for every optimised native build: a frame pass
# calls from the game's libraries into the machine's and back many times
# (a sprite's move, a blit, a retrace), and only at link time can those calls
# be inlined across the libraries. It makes a pass about a third cheaper
# (bench/: the frame loop with no picture due). Not under the sanitizers or
# the fuzzer, whose builds want their code as written; not for the page,
# whose size is budgeted and which never reaches this file. A build may still
# say -DCMAKE_INTERPROCEDURAL_OPTIMIZATION=OFF.
if(NOT DEFINED CMAKE_INTERPROCEDURAL_OPTIMIZATION AND NOT BASURIX_SANITIZE AND NOT BASURIX_FUZZ
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
  include(CheckIPOSupported)
  check_ipo_supported(RESULT basurix_lto OUTPUT basurix_lto_why LANGUAGES CXX)
  if(basurix_lto)
    set(CMAKE_INTERPROCEDURAL_OPTIMIZATION ON)
  else()
    message(STATUS "basurix: no link-time optimisation with this compiler: ${basurix_lto_why}")
  endif()
endif()
