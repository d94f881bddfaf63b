#include "UnsentReportNotice.h"

std::string UnsentReportNotice(const std::string& mailbox, const std::string& productCode,
                               const std::string& reasonText) {
  // CR LF: the message box keeps the lines apart and Ctrl+C hands them on as Windows text.
  return "Your answer could not be sent, and no mail program could be opened for it.\r\n"
         "If you want to send it yourself, please mail it to:\r\n\r\n" +
         mailbox + "\r\n\r\nSubject: uninstall " + productCode + "\r\n\r\n" + reasonText +
         "\r\n\r\n(Ctrl+C copies this message.)";
}
