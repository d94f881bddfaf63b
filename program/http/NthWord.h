#pragma once

#include <string>

// Words of a text for a separator byte c are the maximal runs of bytes other than c: runs of
// several c count as one separator and c at either end separates nothing, so there are no empty
// words. Positions count from 1.

// The number of words of s for c.
int CountWords(const std::string& s, char c);

// The n-th word of s for c (n from 1), or the empty text when s has fewer than n words.
std::string NthWord(const std::string& s, char c, int n);
