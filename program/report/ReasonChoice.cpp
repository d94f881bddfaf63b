/*
 * Reduces the dialog's button state to one text, which SendReport then puts into both the
 * statistics URL and the mail fallback.
 */
#include "ReasonChoice.h"

#include <cstddef>

#include "WireContract.h"

bool ChooseReasonText(const ReportDialog& dialog, std::string& reasonText) {
  const std::size_t count = dialog.ReasonButtonCount();
  for (std::size_t index = 0; index < count; ++index) {
    if (!dialog.IsReasonButtonChecked(index)) continue;
    reasonText = dialog.ReasonButtonCaption(index);
    if (index + 1 == count) reasonText += wire::OtherSeparator + dialog.OtherReasonText();
    return true;
  }
  return false;
}
