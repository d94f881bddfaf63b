// Linked only into test builds of the program (a PROGRAM_VARIANTS item with SEND_BUFFER=BYTES):
// gives every connection of the program the send buffer of PROGRAM_SEND_BUFFER_BYTES, before
// WinMain runs, so that a whole-program test sees the program's sends cut short as an old
// Windows cuts them.
#include "SendBufferSeam_win.h"

namespace {

[[maybe_unused]] const bool SendBufferSet =
    (SetConnectionSendBufferBytes(PROGRAM_SEND_BUFFER_BYTES), true);

}  // namespace
