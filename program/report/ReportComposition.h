#pragma once

#include <string>

// The two texts that a survey answer leaves the program as. Both take the product code and the
// reason text as the dialog gives them; neither can fail.

// "http://" StatsHost "/stat/uninstall.php?prj=" ... "&reason=" ... "&os=" ..., each value
// UrlEncode'd. osName is the name of the running Windows version (OsName()).
std::string ComposeStatsUrl(const std::string& productCode, const std::string& reasonText,
                            const std::string& osName);

// "mailto:" FeedbackMailbox "?subject=" UrlEncode("uninstall " + productCode) "&body=" body.
// The body is the reason text with blanks as "%20"; "%", "&", "?", "#" and the control bytes are
// escaped too, so that the reason cannot end the body or add fields to the message. Every other
// byte (":", ",", "+", bytes from 0x80) is kept as it is.
std::string ComposeMailUri(const std::string& productCode, const std::string& reasonText);

// The body part of the mail URI on its own.
std::string EncodeMailBody(const std::string& reasonText);
