# The wire contract between the program and the server (common/wire/WireContract.h), as a target
# that each half's libraries link to, so that both compile against the same values.
if(NOT TARGET wire_contract)
  add_library(wire_contract INTERFACE)
  target_include_directories(wire_contract INTERFACE ${CMAKE_CURRENT_LIST_DIR}/../wire)
endif()
