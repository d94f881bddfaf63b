#pragma once

#include <string>

// The command-line splitter: the argument at a position (0 is the program's own path) of a
// command line as Windows hands it to the program.
//
// Before each argument every byte of code 0x20 or below and every empty pair of double quotes is
// skipped. An argument runs to the first byte of code 0x20 or below outside a quoted section; a
// double quote opens a section that runs to the next double quote (or to the end), and both quotes
// stay in the argument. An argument of two bytes or more that begins and ends with a double quote
// loses these two. A position past the last argument gives the empty text.
std::string CommandLineArgument(const std::string& commandLine, int position);
