#include <gtest/gtest.h>

#include "Colour.h"

namespace {

TEST(Colour, RgbLayoutIsThatOfAColourReference) {
  EXPECT_EQ(Colour::Rgb(255, 255, 255).rgb, 0xFFFFFFu);
  EXPECT_EQ(Colour::Rgb(0x12, 0x34, 0x56).rgb, 0x563412u);
  EXPECT_FALSE(Colour::Rgb(1, 2, 3).isSystem);
  EXPECT_TRUE(Colour::System(16).isSystem);
  EXPECT_EQ(Colour::System(16).systemIndex, 16);
}

TEST(GradientColumnColour, RunsFromTheLeftColourToTheRightOne) {
  const struct {
    std::uint32_t left, right;
    int x, width;
    std::uint32_t expected;
  } cases[] = {
      {0x808080, 0xFFFFFF, 0, 412, 0x808080},    // left edge
      {0x808080, 0xFFFFFF, 411, 412, 0xFFFFFF},  // right edge
      {0x000000, 0x0000FF, 1, 3, 0x00007F},      // middle of three, red channel
      {0x00FF00, 0x000000, 1, 3, 0x008000},      // falling green: 255 - 255 / 2, toward zero
      {0xFF0000, 0x000000, 2, 5, 0x800000},      // blue: 255 - 255 * 2 / 4
      {0x102030, 0x102030, 7, 10, 0x102030},     // one colour
      {0x123456, 0xABCDEF, 0, 1, 0x123456},      // one column: the left colour
      {0x123456, 0xABCDEF, 5, 0, 0x123456},      // no width at all
      {0x000000, 0xFFFFFF, -3, 10, 0x000000},    // left of the strip
      {0x000000, 0xFFFFFF, 30, 10, 0xFFFFFF},    // right of the strip
  };
  for (const auto& c : cases) {
    EXPECT_EQ(GradientColumnColour(c.left, c.right, c.x, c.width), c.expected)
        << std::hex << "from " << c.left << " to " << c.right << std::dec << " at " << c.x << " of "
        << c.width;
  }
}

}  // namespace
