#pragma once

#include <string>
#include <string_view>

namespace stats {

// The form of a typed text by which the ranking of the most common texts groups them, so that
// texts that say the same thing count together: `Crashes when printing.`, `crashes  when
// printing`, `CRASHES WHEN PRINTING!!!` and `Crashes when printing…` are one complaint.
//
// The text is folded as the search folds it (SearchKey: case and accents of every script gone,
// `…` read as `...`, full-width punctuation as ASCII), then runs of blanks become one blank, the
// blanks at either end go, and so does any run of trailing punctuation: `.`, `!`, `?`, `,`, `;`,
// `:` and the ideographic `。` and `、`, with blanks between them. Punctuation inside the text is
// kept (`v2.1 crashes` is not `v21 crashes`), and so is a leading `¿` or `¡`.
std::string GroupingKey(std::string_view utf8);

// The steps after the folding, on a text SearchKey has folded already: what GroupingKey adds.
std::string TrimmedForGrouping(std::string_view folded);

}  // namespace stats
