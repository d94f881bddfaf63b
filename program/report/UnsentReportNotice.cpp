/*
 * Lays the answer out like a mail, an empty line parting subject from reason.
 */
#include "UnsentReportNotice.h"

std::string UnsentReportMailText(const std::string& mailbox, const std::string& productCode,
                                 const std::string& reasonText) {
  return "To: " + mailbox + "\r\nSubject: uninstall " + productCode + "\r\n\r\n" + reasonText;
}
