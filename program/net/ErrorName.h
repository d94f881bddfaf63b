#pragma once

#include <cstdint>
#include <string>

// The symbolic name that Windows Sockets 1.1 gives an error code ("WSAECONNREFUSED" for 10061),
// or "UNDEFINED WINSOCK ERROR" for every code it does not define, 0 and negatives included.
std::string ErrorName(std::int32_t code);
