# Read by cpack as it packs (CPACK_PROJECT_CONFIG_FILE): the packages carry
# the version the build gave the programs, in Debian's form, and the server's
# depends on the game of that very version, with which it plays every replay.
include(${CPACK_BASURIX_SOURCE}/cmake/version.cmake)
basurix_read_version(version ${CPACK_BASURIX_VERSION_HEADER})
basurix_package_version(version ${version})
set(CPACK_PACKAGE_VERSION ${version})
set(CPACK_DEBIAN_SERVER_PACKAGE_DEPENDS "basurix (= ${version}), adduser")
