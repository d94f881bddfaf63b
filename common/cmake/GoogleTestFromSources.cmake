# GoogleTest built from Debian's sources (package googletest) with the including tree's own
# compiler and flags, so that the tests and GoogleTest share the sanitizers, and a cross-compiling
# tree gets a GoogleTest of its target. Both halves' test set-ups include this.
include(GoogleTest)

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
# GoogleTest 1.12 defines the GTest:: aliases itself.
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)
