# GoogleTest built from Debian's sources with this tree's compiler and flags (sanitizers included),
# and add_server_test() for the folders.
include(GoogleTest)

set(GOOGLETEST_SOURCE_DIR /usr/src/googletest CACHE PATH "GoogleTest sources")
if(NOT EXISTS ${GOOGLETEST_SOURCE_DIR}/CMakeLists.txt)
  message(FATAL_ERROR "GoogleTest sources not found in ${GOOGLETEST_SOURCE_DIR} (Debian package googletest)")
endif()
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${GOOGLETEST_SOURCE_DIR} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL SYSTEM)

# add_server_test(<name> SOURCES <files...> LIBRARIES <targets...> [PROPERTIES <ctest properties...>])
# builds one GoogleTest program and registers each of its tests with CTest.
function(add_server_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES;PROPERTIES")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main GTest::gmock)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES TIMEOUT 120 ${ARG_PROPERTIES}
    DISCOVERY_TIMEOUT 60)
endfunction()
