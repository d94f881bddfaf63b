#include "ReplyLines.h"

#include "LeadingInteger.h"
#include "NthWord.h"

namespace {

bool BeginsWith(const std::string& text, const std::string& prefix) {
  return text.compare(0, prefix.size(), prefix) == 0;
}

}  // namespace

void TakeReplyLine(const std::string& line, ReplyFields fields) {
  const std::string text = NthWord(line, '\r', 1);
  if (text.find("Connection: close") != std::string::npos) fields.Stopped = true;
  if (BeginsWith(text, "<")) fields.InBody = true;
  (fields.InBody ? fields.BodyLines : fields.HeaderLines).push_back(text);
  if (BeginsWith(text, "HTTP/1.")) fields.StatusCode = LeadingInteger(NthWord(text, ' ', 2));
}
