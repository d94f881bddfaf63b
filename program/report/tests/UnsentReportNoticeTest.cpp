/*
 * Checks the two pieces behind the notice for a report that could not be mailed: judging the
 * result of ShellExecuteA, and composing the mail as plain text for the user.
 */
#include <gtest/gtest.h>

#include <string>

#include "UnsentReportNotice.h"

namespace {

TEST(UnsentReportNotice, ShellResultsAbove32AreSuccess) {
  const struct {
    // Pointer-sized, like the handle ShellExecuteA returns: cut to 16 bits, 0x400000 would become
    // 0 and pass for a failure.
    std::intptr_t result;
    bool opened;
  } cases[] = {
      {0, false},  {2, false},  // out of memory, ERROR_FILE_NOT_FOUND
      {31, false},              // SE_ERR_NOASSOC: no program for the scheme
      {32, false}, {33, true}, {42, true}, {0x400000, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ShellOpenSucceeded(c.result), c.opened) << "ShellExecuteA gave " << c.result;
  }
}

TEST(UnsentReportNotice, NamesMailboxSubjectAndReasonAsTheyStand) {
  // Nothing is escaped, unlike in a mailto address: "&", "%" and bytes from 0x80 stay as they are,
  // and a reason of 3000 characters is not shortened.
  const struct {
    std::string productCode, reasonText, text;
  } cases[] = {
      {"Velmora Studio",
       "Other: ", "To: feedback@example.com\r\nSubject: uninstall Velmora Studio\r\n\r\nOther: "},
      {"A&B", "Other: 100% sure & more?",
       "To: feedback@example.com\r\nSubject: uninstall A&B\r\n\r\nOther: 100% sure & more?"},
      {"", "Too expensive", "To: feedback@example.com\r\nSubject: uninstall \r\n\r\nToo expensive"},
      {"\xCF\xF0", "Other: " + std::string(3000, 'x'),
       "To: feedback@example.com\r\nSubject: uninstall \xCF\xF0\r\n\r\nOther: " +
           std::string(3000, 'x')},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(UnsentReportMailText("feedback@example.com", c.productCode, c.reasonText), c.text)
        << "product \"" << c.productCode << "\"";
  }
}

}  // namespace
