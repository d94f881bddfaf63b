# The CTest fixture "postgresql": a private PostgreSQL cluster in the build tree, started by
# server/scripts/pg-cluster before the tests that require the fixture and stopped after them. Its port
# comes from the build tree's path, so that two trees testing at once use two clusters.
# Tests that need it: PROPERTIES FIXTURES_REQUIRED postgresql
#                     ENVIRONMENT STATS_TEST_POSTGRESQL=${STATS_TEST_POSTGRESQL_URI}
string(MD5 tree_hash "${CMAKE_BINARY_DIR}")
string(SUBSTRING "${tree_hash}" 0 4 tree_hash)
# Below Linux's ephemeral ports (32768 and up), which the load tests' client connections take.
math(EXPR STATS_TEST_POSTGRESQL_PORT "0x${tree_hash} % 5000 + 15000")
set(STATS_TEST_POSTGRESQL_DIR ${CMAKE_BINARY_DIR}/postgresql)
set(STATS_TEST_POSTGRESQL_URI
  "postgresql://postgres@127.0.0.1:${STATS_TEST_POSTGRESQL_PORT}/uninstall_stats")
set(pg_cluster ${CMAKE_CURRENT_SOURCE_DIR}/scripts/pg-cluster)

add_test(NAME postgresql.start
  COMMAND ${pg_cluster} start ${STATS_TEST_POSTGRESQL_DIR} ${STATS_TEST_POSTGRESQL_PORT})
add_test(NAME postgresql.stop COMMAND ${pg_cluster} stop ${STATS_TEST_POSTGRESQL_DIR})
set_tests_properties(postgresql.start PROPERTIES FIXTURES_SETUP postgresql TIMEOUT 120)
set_tests_properties(postgresql.stop PROPERTIES FIXTURES_CLEANUP postgresql TIMEOUT 120)
