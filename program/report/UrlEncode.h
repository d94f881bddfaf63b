#pragma once

#include <string>

// Percent-encoding of the statistics URL, byte for byte: the 72 bytes ! $ ' ( ) * - . 0-9 @ A-Z _
// a-z are copied, the blank becomes "+", every other byte becomes "%" and two lower-case hex
// digits. The input ends at its first NUL byte. The output is at most three times as long.
std::string UrlEncode(const std::string& text);

// True for the bytes that UrlEncode copies unchanged.
bool IsUrlSafeByte(unsigned char byte);

// Appends "%" and the byte's value as two lower-case hex digits.
void AppendPercentEscape(std::string& out, unsigned char byte);
