# Uninstall.exe as it ships: built with the win32 thread model compilers (no winpthreads in the
# program), without exceptions and RTTI, and with unused code dropped by the linker. The program
# throws nothing and catches nothing, and app/RuntimeFailures_win.cpp ends the process where the
# C++ library would throw, so these change nothing of what it does; they take it from about
# 310 KB to about 90 KB.
#
# A tree with PROGRAMS_ONLY set (windows-release, and the sub-tree below) builds just the
# programs, this way. The Windows test tree needs the posix thread model for GoogleTest and its
# own tests, so it builds the programs that its tests run in a sub-tree of its own
# (<tree>/shipped, an ExternalProject of the same sources), into its bin folder: the tests run
# the program exactly as it ships. Its targets depend on the target shipped_programs.
option(PROGRAMS_ONLY "Build only the programs, as they ship (the Windows release tree)" OFF)
set(PROGRAM_VARIANTS "" CACHE STRING
    "Extra builds of the program for other statistics hosts, as NAME=HOST[:PORT] items; ,SEND_BUFFER=BYTES gives a test build's connections that send buffer")

if(WIN32 AND PROGRAMS_ONLY)
  # For the 486 and every processor after it. The compiler's default here is the Pentium Pro,
  # whose cmov (and the fcomi and fcmov of its floating point unit) a Pentium, a 486 and their
  # clones cannot execute: the program would die at launch on the machines Windows 95 runs on.
  # The i586 target would add nothing the program uses, only scheduling for the Pentium, and
  # would give up the 486; the program's start-up code is its own (app/runtime), built the same
  # way, and the shipped-program check (tests/shipped) holds the linked code to this target.
  add_compile_options(-march=i486)
  add_compile_options(-fno-exceptions -fno-rtti -fno-asynchronous-unwind-tables -fno-unwind-tables
    -ffunction-sections -fdata-sections)
  add_link_options(-Wl,--gc-sections)
endif()

# uninstall_program(<name> <stats host> [SEND_BUFFER <bytes>]): a build of the program for
# another statistics host, with the tree's feedback mailbox; with SEND_BUFFER, a test build whose
# connections get that send buffer (net/SendBufferSeam_win.h). In the test tree it is built by
# the sub-tree.
function(uninstall_program name stats_host)
  cmake_parse_arguments(PARSE_ARGV 2 ARG "" "SEND_BUFFER" "")
  set(item "${name}=${stats_host}")
  if(ARG_SEND_BUFFER)
    string(APPEND item ",SEND_BUFFER=${ARG_SEND_BUFFER}")
  endif()
  set_property(GLOBAL APPEND PROPERTY UNINSTALL_PROGRAM_VARIANTS "${item}")
endfunction()

# Called once at the end of the top-level list: the sub-tree that builds Uninstall.exe and every
# variant asked for, in the test tree.
function(add_shipped_programs)
  if(NOT WIN32 OR PROGRAMS_ONLY)
    return()
  endif()
  include(ExternalProject)
  get_property(variants GLOBAL PROPERTY UNINSTALL_PROGRAM_VARIANTS)
  string(REPLACE ";" "|" variants "${variants}")
  ExternalProject_Add(shipped_programs
    SOURCE_DIR ${CMAKE_SOURCE_DIR}
    BINARY_DIR ${CMAKE_BINARY_DIR}/shipped
    LIST_SEPARATOR |
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_TOOLCHAIN_FILE}
      -DMINGW_THREAD_MODEL=win32
      -DCMAKE_BUILD_TYPE=${CMAKE_BUILD_TYPE}
      -DPROGRAMS_ONLY=ON
      -DBUILD_TESTING=OFF
      -DWARNINGS_AS_ERRORS=${WARNINGS_AS_ERRORS}
      -DSTATS_HOST=${STATS_HOST}
      -DFEEDBACK_MAILBOX=${FEEDBACK_MAILBOX}
      -DPROGRAM_VARIANTS=${variants}
      -DPROGRAM_OUTPUT_DIRECTORY=${CMAKE_BINARY_DIR}/bin
    BUILD_ALWAYS ON
    INSTALL_COMMAND "")
endfunction()
