#pragma once

#include <cstdint>

// A colour as a control keeps it: either a Windows system colour (an index such as 15 for the
// button face), looked up each time it is painted so that a change of the system scheme shows,
// or a fixed red-green-blue value.
struct Colour {
  bool isSystem = true;
  int systemIndex = 0;
  std::uint32_t rgb = 0;  // 0x00BBGGRR, the layout of a Windows COLORREF

  static Colour System(int index) { return Colour{true, index, 0}; }
  static Colour Rgb(int red, int green, int blue) {
    return Colour{false, 0,
                  static_cast<std::uint32_t>(red) | static_cast<std::uint32_t>(green) << 8 |
                      static_cast<std::uint32_t>(blue) << 16};
  }
};

// The colour at column x (0 at the left edge) of a horizontal gradient `width` columns wide that
// runs from `left` at the left edge to `right` at the right edge, both 0x00BBGGRR values: each
// channel moves by (right - left) * x / (width - 1), rounded toward zero.
std::uint32_t GradientColumnColour(std::uint32_t left, std::uint32_t right, int x, int width);
