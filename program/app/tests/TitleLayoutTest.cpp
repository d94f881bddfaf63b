#include <gtest/gtest.h>

#include <string>

#include "SurveyTexts.h"
#include "TitleLayout.h"

namespace {

// A font where most bytes are 6 pixels wide, "W" 10 and "i" 3, and a byte from 0x80 on 5.
int FakeWidth(const std::string& text) {
  int width = 0;
  for (char c : text) {
    const unsigned char byte = static_cast<unsigned char>(c);
    width += c == 'W' ? 10 : c == 'i' ? 3 : byte >= 0x80 ? 5 : 6;
  }
  return width;
}

const TextWidthOf FakeFont = {[](const void*, const char* text, std::size_t length) {
                                return FakeWidth(std::string(text, length));
                              },
                              nullptr};

bool ShiftJisLead(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || byte >= 0xE0; }

// The question up to "remove" is 40 bytes, one "W" and one "i" among them: 38 * 6 + 10 + 3 px.
constexpr int QuestionWidth = 241;
constexpr int Room = 412;

TEST(TitleLayout, OneLineTwoLinesOrShortened) {
  const struct {
    const char* name;
    std::string code;
    std::size_t lines;
    bool shortened;
  } cases[] = {
      {"empty", "", 1, false},
      {"short", "Velmora Studio", 1, false},
      // 241 + 6 (the blank) + 26 * 6 + 6 ("?") = 409 px; one more "x" is 415.
      {"one line, just", std::string(26, 'x'), 1, false},
      {"two lines, just", std::string(27, 'x'), 2, false},
      {"wrapped inside the code", "Velmora Studio Professional 2027", 2, false},
      {"no blank: the code on the second line", std::string(60, 'x'), 2, false},
      {"too long even alone", std::string(200, 'x') + " 2027", 2, true},
      {"too long, no blank", std::string(500, 'W'), 2, true},
      {"the command line's limit", std::string(32000, 'q') + "_v12.4", 2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const TitleLayout layout = LayOutTitle(c.code, Room, FakeFont);
    ASSERT_EQ(layout.Lines.size(), c.lines);
    EXPECT_EQ(layout.Shortened, c.shortened);
    for (const std::string& line : layout.Lines) EXPECT_LE(FakeWidth(line), Room) << line;
    if (!c.shortened) {
      const std::string joined =
          layout.Lines.size() == 1 ? layout.Lines[0] : layout.Lines[0] + " " + layout.Lines[1];
      EXPECT_EQ(joined, TitleText(c.code));
      continue;
    }
    EXPECT_EQ(layout.Lines[0], "Why have you made up your mind to remove");
    const std::string& second = layout.Lines[1];
    const std::size_t ellipsis = second.find(TitleEllipsis);
    ASSERT_NE(ellipsis, std::string::npos) << second;
    const std::string head = second.substr(0, ellipsis);
    const std::string tail = second.substr(ellipsis + 3, second.size() - ellipsis - 4);
    EXPECT_EQ(second.back(), '?');
    EXPECT_EQ(c.code.compare(0, head.size(), head), 0) << "the start is the code's: " << second;
    EXPECT_EQ(c.code.compare(c.code.size() - tail.size(), tail.size(), tail), 0)
        << "the end is the code's: " << second;
    // As much of the code as fits: one more character of either end would not.
    EXPECT_GT(FakeWidth(second) + 10, Room) << second;
    // The end gets no more than half; the start at least as much room as the end.
    EXPECT_LE(FakeWidth(tail), Room / 2);
    EXPECT_GE(FakeWidth(head) + 6, FakeWidth(tail)) << second;
  }
  EXPECT_EQ(FakeWidth("Why have you made up your mind to remove"), QuestionWidth);
}

TEST(TitleLayout, TheLastBlankThatFitsEndsTheFirstLine) {
  // 241 + 6 (the blank) leaves 165 px on the first line: 27 "x" (162 px) fit, 28 do not.
  const std::string code = std::string(27, 'x') + " " + std::string(10, 'y');
  const TitleLayout layout = LayOutTitle(code, Room, FakeFont);
  ASSERT_EQ(layout.Lines.size(), 2u);
  EXPECT_EQ(layout.Lines[0], "Why have you made up your mind to remove " + std::string(27, 'x'));
  EXPECT_EQ(layout.Lines[1], std::string(10, 'y') + "?");

  const std::string longer = std::string(28, 'x') + " " + std::string(10, 'y');
  const TitleLayout wrapped = LayOutTitle(longer, Room, FakeFont);
  ASSERT_EQ(wrapped.Lines.size(), 2u);
  EXPECT_EQ(wrapped.Lines[0], "Why have you made up your mind to remove");
  EXPECT_EQ(wrapped.Lines[1], longer + "?");
}

TEST(TitleLayout, NeverCutsATwoByteCharacter) {
  // Shift JIS: each pair a lead byte and a trail byte, 10 px a pair.
  std::string code;
  for (int i = 0; i < 300; ++i) code += "\x82\xA0";
  for (int room : {Room, Room - 1, Room - 3, Room - 5}) {
    SCOPED_TRACE(room);
    const TitleLayout layout = LayOutTitle(code, room, FakeFont, ShiftJisLead);
    ASSERT_EQ(layout.Lines.size(), 2u);
    ASSERT_TRUE(layout.Shortened);
    const std::string& second = layout.Lines[1];
    const std::size_t ellipsis = second.find(TitleEllipsis);
    ASSERT_NE(ellipsis, std::string::npos);
    EXPECT_EQ(ellipsis % 2, 0u) << "the start ends inside a character";
    EXPECT_EQ((second.size() - ellipsis - 4) % 2, 0u) << "the end begins inside a character";
    EXPECT_LE(FakeWidth(second), room);
  }
}

TEST(TitleLayout, TwoLinesStandCentredBetweenStripAndGroup) {
  const struct {
    int bandTop, bandBottom, height, top;
  } cases[] = {{28, 60, 26, 31}, {28, 60, 28, 30}, {28, 60, 27, 30}, {28, 60, 32, 28}};
  for (const auto& c : cases) {
    EXPECT_EQ(TwoLineTitleTop(c.bandTop, c.bandBottom, c.height), c.top)
        << c.bandTop << ".." << c.bandBottom << " height " << c.height;
  }
}

}  // namespace
