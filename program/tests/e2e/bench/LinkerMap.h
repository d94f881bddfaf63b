#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

// The bytes that each input of a GNU ld link contributed to the program, read from its linker
// map (-Wl,-Map): the sizes of the input sections that the link kept, summed by library (the
// archive's file name, libstdc++.a say) or, for a plain object file, by the object's name; the
// program's own objects and layers (named by paths inside the build tree) count as "own code".
// Largest first; empty when the map cannot be read.
std::vector<std::pair<std::string, std::size_t>> SizeByLibrary(const std::string& mapPath);
