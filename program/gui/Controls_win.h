#pragma once

#include <string>

#include "Colour.h"
#include "Control_win.h"

// The controls of this layer. Each is made at once as a visible child window of `parent` (which
// owns it from then on), with the parent's font and background; the returned object stays valid
// until the form that holds it is destroyed.

// A static text: one line, left-aligned, no word wrap, an ampersand shown as it is. The default
// size is 64 x 22; with auto-size on it fits its text.
Control* NewLabel(Control* parent, const std::string& caption);

// A strip without border or text of its own, painted as a horizontal gradient from `left` at its
// left edge to `right` at its right edge (colours looked up when painting).
Control* NewGradientStrip(Control* parent, Colour left, Colour right);

// A group box (frame and optional caption); its client area for laying out children is inset by
// 22 at the top and 2 at the other sides.
Control* NewGroupBox(Control* parent, const std::string& caption);

// A radio button, height 22. The radio buttons of one parent form one group: the first one made
// in a parent is checked when it is made, and checking one clears the others.
Control* NewRadioButton(Control* parent, const std::string& caption);

// A single-line edit box, empty, height 22.
Control* NewEditBox(Control* parent);

// An owner-drawn push button; its click handler runs on each click.
Control* NewOwnerDrawnButton(Control* parent, const std::string& caption);
