#pragma once

#include <string>

#include "WireContract.h"

// The fixed texts of the survey dialog and the rules that place them, as plain values.

// The reasons offered as radio buttons, in this order; each is both a button's caption and the
// reason text that the report sends. The last one, "Other", is chosen at start. They are the wire
// contract's texts, which the server reads.
constexpr int ReasonCount = wire::ReasonCount;
inline constexpr const char* const (&ReasonTable)[ReasonCount] = wire::ReasonTexts;

// The top of the first reason button in its group box, and the part of the group's client height
// that the column of buttons leaves above and below; the rest is shared by the six steps between
// the seven buttons.
constexpr int FirstReasonTop = 12;
constexpr int ReasonRowsMargin = 16;

// The vertical distance between the reason buttons, from the client height of the group box that
// holds them (as the window system reports it, less the insets 22 and 2).
int ReasonStep(int groupClientHeight);

// The question that names the product: "Why have you made up your mind to remove " + code + "?".
std::string TitleText(const std::string& productCode);

// The left of a control of `width` centred in a client area `clientWidth` wide: each half taken
// on its own, rounding toward zero. Negative when the control is wider than the area.
int CentredLeft(int clientWidth, int width);
