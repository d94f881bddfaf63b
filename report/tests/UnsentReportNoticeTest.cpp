/*
 * Checks where shell results turn from failure to success, and that the notice carries mailbox,
 * subject and reason unchanged.
 */
#include <gtest/gtest.h>

#include <string>

#include "UnsentReportNotice.h"

namespace {

TEST(UnsentReportNotice, ShellResultsAbove32AreSuccess) {
  const struct {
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
  // The texts hold characters that a mailto: link would encode, bytes outside ASCII, an empty
  // product code and a reason of over 3000 characters; none may be altered or cut.
  const struct {
    std::string productCode, reasonText;
  } cases[] = {
      {"Velmora Studio", "Other: "},
      {"A&B", "Other: 100% sure & more?"},
      {"", "Too expensive"},
      {"\xCF\xF0", "Other: " + std::string(3000, 'x')},
  };
  for (const auto& c : cases) {
    // Only 40 bytes of the reason, so that the long case keeps the trace readable.
    SCOPED_TRACE("product \"" + c.productCode + "\" reason \"" + c.reasonText.substr(0, 40) + "\"");
    const std::string notice =
        UnsentReportNotice("feedback@example.com", c.productCode, c.reasonText);
    // The line breaks are part of the search, so the mailbox must stand alone between blank lines.
    EXPECT_NE(notice.find("\r\n\r\nfeedback@example.com\r\n\r\n"), std::string::npos) << notice;
    EXPECT_NE(notice.find("\r\nSubject: uninstall " + c.productCode + "\r\n\r\n" + c.reasonText +
                          "\r\n\r\n"),
              std::string::npos)
        << notice;
  }
}

}  // namespace
