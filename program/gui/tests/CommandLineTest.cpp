#include <gtest/gtest.h>

#include <random>
#include <string>

#include "CommandLine.h"

namespace {

TEST(CommandLine, GivesTheArgumentAtEachPosition) {
  const struct {
    std::string line;
    int position;
    std::string argument;
  } cases[] = {
      {"prog one two", 0, "prog"},
      {"prog one two", 1, "one"},
      {"prog one two", 2, "two"},
      {"prog one two", 3, ""},
      {"  \t prog\r\none", 1, "one"},
      {"\"C:\\Program Files\\Tool\\Uninstall.exe\" Velmora", 0,
       "C:\\Program Files\\Tool\\Uninstall.exe"},
      {"\"C:\\Program Files\\Tool\\Uninstall.exe\" Velmora", 1, "Velmora"},
      {"\"\" prog x", 0, "prog"},
      {"prog \"\"\"\" x", 1, "x"},
      {"prog \"\"x", 1, "x"},
      {"prog \"a\"b\"c\" d", 1, "a\"b\"c"},
      {"prog \"", 1, "\""},
      {"prog \"\"", 1, ""},
      {"prog \"open to the end", 1, "\"open to the end"},
      {"prog \"open to the end", 2, ""},
      {"", 0, ""},
      {"", 1, ""},
      {std::string("prog\0one", 8), 1, "one"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CommandLineArgument(c.line, c.position), c.argument)
        << "line \"" << c.line << "\" position " << c.position;
  }
}

// Whatever a command line holds, splitting it ends and gives a piece of it.
TEST(CommandLine, AnyBytesGiveAPieceOfTheLine) {
  std::mt19937 random(20261231);
  const char alphabet[] = {'"', '"', ' ', '\t', '\0', 'a', '_', '\xFF', '\x01', '\\'};
  for (int round = 0; round < 20000; ++round) {
    std::string line(random() % 24, ' ');
    for (char& c : line) {
      c = random() % 3 == 0 ? static_cast<char>(random() % 256)
                            : alphabet[random() % sizeof alphabet];
    }
    for (int position = 0; position < 4; ++position) {
      const std::string argument = CommandLineArgument(line, position);
      ASSERT_LE(argument.size(), line.size()) << "round " << round;
      ASSERT_NE(line.find(argument), std::string::npos) << "round " << round;
    }
  }
}

}  // namespace
