# The two build-time settings of the program, compiled in; nothing is read at run time.
#
# The settings live in a library of their own, which the final program links: the default one,
# build_settings, carries the cache variables; add_build_settings() makes others, so that tests
# can build the program for another statistics host (a port of their own, a host that cannot be
# resolved) beside the real one.
set(STATS_HOST "stats.example.com" CACHE STRING
    "Host of the statistics server, optionally with a port (host:port)")
set(FEEDBACK_MAILBOX "feedback@example.com" CACHE STRING
    "Address of the feedback mailbox that the mail fallback writes to")

set(BUILD_SETTINGS_TEMPLATE ${CMAKE_CURRENT_LIST_DIR}/BuildSettings.cpp.in)

# add_build_settings(<library> STATS_HOST <host[:port]> FEEDBACK_MAILBOX <address>)
function(add_build_settings library)
  cmake_parse_arguments(PARSE_ARGV 1 ARG "" "STATS_HOST;FEEDBACK_MAILBOX" "")
  # Both values end up inside C++ string literals and inside URLs, so only plain host and mailbox
  # characters are accepted; anything else would change what the program sends.
  if(NOT ARG_STATS_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
    message(FATAL_ERROR "STATS_HOST must be a host name or IPv4 address with an optional :port, got '${ARG_STATS_HOST}'")
  endif()
  if(NOT ARG_FEEDBACK_MAILBOX MATCHES "^[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+$")
    message(FATAL_ERROR "FEEDBACK_MAILBOX must be a plain address local@domain, got '${ARG_FEEDBACK_MAILBOX}'")
  endif()
  set(STATS_HOST_VALUE ${ARG_STATS_HOST})
  set(FEEDBACK_MAILBOX_VALUE ${ARG_FEEDBACK_MAILBOX})
  set(source ${CMAKE_BINARY_DIR}/build_settings/${library}.cpp)
  configure_file(${BUILD_SETTINGS_TEMPLATE} ${source} @ONLY)
  # An object library: its objects go straight into each program that links it, so the settings
  # are found whatever the order of the static libraries that use them (report) on the link line.
  add_library(${library} OBJECT ${source})
  target_include_directories(${library} PUBLIC ${CMAKE_SOURCE_DIR}/report)
endfunction()
