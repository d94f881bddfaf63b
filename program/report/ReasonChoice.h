#pragma once

#include <string>

#include "ReportDialog.h"

// The reason that the dialog reports: the caption of the first checked reason button, in
// ReasonTable order; for the last button ("Other") followed by ": " and the edit box's text, also
// when the box is empty. False, reasonText untouched, when no button is checked.
bool ChooseReasonText(const ReportDialog& dialog, std::string& reasonText);
