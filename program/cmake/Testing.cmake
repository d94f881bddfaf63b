# Test framework set-up for both trees, and add_unit_test() for the folders.
#
# Both trees build GoogleTest from Debian's sources (package googletest) with their own compiler
# and flags, so the native tests and GoogleTest share the sanitizers and the Windows tree gets a
# cross-compiled GoogleTest. The Windows tree runs every test program through Wine; a CTest
# fixture starts one Wine session (Xvfb, a persistent wineserver, the prefix in the build tree)
# before the first Windows test and ends it after the last.
include(${CMAKE_CURRENT_LIST_DIR}/../../common/cmake/GoogleTestFromSources.cmake)

if(WIN32)
  set(WINE_SESSION ${CMAKE_SOURCE_DIR}/../scripts/wine-session)
  add_test(NAME wine.session.start COMMAND ${WINE_SESSION} start ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.session.start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
  add_test(NAME wine.session.stop COMMAND ${WINE_SESSION} stop ${CMAKE_BINARY_DIR})
  set_tests_properties(wine.session.stop PROPERTIES FIXTURES_CLEANUP wine TIMEOUT 60)
  set(UNIT_TEST_PROPERTIES FIXTURES_REQUIRED wine TIMEOUT 120)
  # Listing the tests of a Windows program runs it under Wine, which may first have to create the
  # prefix; that is done at test time, when the session exists.
  set(UNIT_TEST_DISCOVERY DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 300)
else()
  set(UNIT_TEST_PROPERTIES TIMEOUT 60)
  set(UNIT_TEST_DISCOVERY)
endif()

# add_unit_test(<name> SOURCES <files...> LIBRARIES <targets...> [PROPERTIES <ctest properties...>])
# builds one GoogleTest program and registers each of its tests with CTest.
function(add_unit_test name)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "" "SOURCES;LIBRARIES;PROPERTIES")
  add_executable(${name} ${ARG_SOURCES})
  target_link_libraries(${name} PRIVATE ${ARG_LIBRARIES} GTest::gtest_main)
  gtest_discover_tests(${name}
    TEST_PREFIX "${name}."
    PROPERTIES ${UNIT_TEST_PROPERTIES} ${ARG_PROPERTIES}
    ${UNIT_TEST_DISCOVERY})
endfunction()
