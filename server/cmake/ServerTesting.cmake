# GoogleTest built from Debian's sources with this tree's compiler and flags (sanitizers included),
# and add_server_test() for the folders.
include(${CMAKE_CURRENT_LIST_DIR}/../../common/cmake/GoogleTestFromSources.cmake)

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
