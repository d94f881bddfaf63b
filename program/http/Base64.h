#pragma once

#include <string>

// The base64 encoding of RFC 4648 with its standard alphabet, for an input of any length: every
// three bytes give four characters, a last group of one or two bytes gives two or three
// characters and "=" up to a multiple of four. No line breaks; the empty input gives the empty
// text.
std::string Base64Encode(const std::string& bytes);
