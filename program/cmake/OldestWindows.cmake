# The program's code is compiled against the Windows headers as Windows 95 and NT 4.0 know them.
# The headers' default target is Windows 10, and some values differ with the target: QS_ALLINPUT
# then holds QS_RAWINPUT (XP) and QS_TOUCH and QS_POINTER (8), bits that older systems refuse in
# a wait. With the oldest target, such values are the ones every supported system accepts, and a
# declaration the oldest systems lack is not there to call by mistake.
set(OLDEST_WINDOWS_DEFINITIONS WINVER=0x0400 _WIN32_WINNT=0x0400 _WIN32_WINDOWS=0x0400)

# target_oldest_windows_headers(<target>...): the program's libraries and programs. Their tests
# keep the headers' default, as they use calls of later systems (message-only windows, SendInput).
function(target_oldest_windows_headers)
  foreach(target IN LISTS ARGN)
    target_compile_definitions(${target} PRIVATE ${OLDEST_WINDOWS_DEFINITIONS})
  endforeach()
endfunction()
