/*
 * Takes SplitProductVersion through a table of codes, from plain ones to the edges of its rule:
 * what may start a version, which bytes it may hold, how long it may be and what must stand before
 * it. Where the expected version is empty, the product is the code unchanged, blanks included.
 */
#include <gtest/gtest.h>

#include <string>

#include "VersionSplit.h"

namespace stats {
namespace {

// Only a blank or "_" parts words, so a tab or a no-break space leaves "Tool" and "2.0" in one
// word that starts with "T", and nothing is split. The last two rows lie on either side of
// MaxVersionLength: 64 digits are taken as a version, 65 are not.
TEST(VersionSplitTest, SplitsOnlyATrailingVersionToken) {
  const struct {
    const char* code;
    const char* product;
    const char* version;
  } rows[] = {
      {"Velmora Studio 2.4.1", "Velmora Studio", "2.4.1"},
      {"Velmora_Studio_v3", "Velmora_Studio", "v3"},
      {"Velmora_Studio_2.4.1", "Velmora_Studio", "2.4.1"},
      {"Velmora Studio V10.2", "Velmora Studio", "V10.2"},
      // A year at the end reads as a version: the rule cannot tell them apart.
      {"Product 2024", "Product", "2024"},
      {"Foo 1.0-beta+7", "Foo", "1.0-beta+7"},
      {"Foo 2.0rc1", "Foo", "2.0rc1"},
      {"Win32 Tool", "Win32 Tool", ""},
      {"3D Maker", "3D Maker", ""},
      {"Tool v", "Tool v", ""},
      {"Tool vx2", "Tool vx2", ""},
      {"Tool .5", "Tool .5", ""},
      {"Tool 1.0/2", "Tool 1.0/2", ""},
      {"Tool 1,5", "Tool 1,5", ""},
      {"Velmora Studio 2.4.1  ", "Velmora Studio", "2.4.1"},
      {"Velmora Studio  2.4.1", "Velmora Studio", "2.4.1"},
      {"Velmora Studio _ 2.4.1", "Velmora Studio", "2.4.1"},
      {"Velmora Studio   ", "Velmora Studio   ", ""},
      {"Программа 5.1", "Программа", "5.1"},
      {"Tool 2.0\xc3\xa9", "Tool 2.0\xc3\xa9", ""},
      {"Tool\u00a02.0", "Tool\u00a02.0", ""},
      {"Tool\t2.0", "Tool\t2.0", ""},
      {"2.4.1", "2.4.1", ""},
      {"v3", "v3", ""},
      {" 2.4.1", " 2.4.1", ""},
      {"__2.4.1", "__2.4.1", ""},
      {"", "", ""},
      {" ", " ", ""},
      {"Tool 1234567890123456789012345678901234567890123456789012345678901234", "Tool",
       "1234567890123456789012345678901234567890123456789012345678901234"},
      {"Tool 12345678901234567890123456789012345678901234567890123456789012345",
       "Tool 12345678901234567890123456789012345678901234567890123456789012345", ""},
  };
  for (const auto& row : rows) {
    // The code is put in quotes so that blanks at its ends can be seen when a row fails.
    SCOPED_TRACE(std::string("\"") + row.code + "\"");
    const ProductVersion split = SplitProductVersion(row.code);
    // Trailing blanks go only along with a version: "Velmora Studio 2.4.1  " loses them, "Velmora
    // Studio   " keeps them.
    EXPECT_EQ(split.product, row.product);
    EXPECT_EQ(split.version, row.version);
  }
}

}  // namespace
}  // namespace stats
