# The two build-time settings of the program. They are compiled in; nothing is read at run time.
set(STATS_HOST "stats.example.com" CACHE STRING
    "Host of the statistics server, optionally with a port (host:port)")
set(FEEDBACK_MAILBOX "feedback@example.com" CACHE STRING
    "Address of the feedback mailbox that the mail fallback writes to")

# Both values end up inside C++ string literals and inside URLs, so only plain host and mailbox
# characters are accepted; anything else would change what the program sends.
if(NOT STATS_HOST MATCHES "^[A-Za-z0-9.-]+(:[0-9]+)?$")
  message(FATAL_ERROR "STATS_HOST must be a host name or IPv4 address with an optional :port, got '${STATS_HOST}'")
endif()
if(NOT FEEDBACK_MAILBOX MATCHES "^[A-Za-z0-9._+-]+@[A-Za-z0-9.-]+$")
  message(FATAL_ERROR "FEEDBACK_MAILBOX must be a plain address local@domain, got '${FEEDBACK_MAILBOX}'")
endif()

configure_file(${CMAKE_CURRENT_LIST_DIR}/BuildSettings.h.in
               ${CMAKE_BINARY_DIR}/generated/BuildSettings.h @ONLY)
