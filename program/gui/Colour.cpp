#include "Colour.h"

namespace {

std::uint32_t Channel(std::uint32_t colour, int shift) { return (colour >> shift) & 0xFFu; }

std::uint32_t Mix(std::uint32_t left, std::uint32_t right, int shift, int x, int last) {
  const int from = static_cast<int>(Channel(left, shift));
  const int to = static_cast<int>(Channel(right, shift));
  const int value = from + (to - from) * x / last;
  return static_cast<std::uint32_t>(value) << shift;
}

}  // namespace

std::uint32_t GradientColumnColour(std::uint32_t left, std::uint32_t right, int x, int width) {
  if (width <= 1 || x <= 0) return left & 0xFFFFFFu;
  const int last = width - 1;
  if (x >= last) return right & 0xFFFFFFu;
  return Mix(left, right, 0, x, last) | Mix(left, right, 8, x, last) |
         Mix(left, right, 16, x, last);
}
