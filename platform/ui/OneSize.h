#pragma once
// Labels, or buttons' titles, that stand together drawn at one size: the largest, up to the
// group's full size, at which each one fits its frame. One shrinking alone beside its
// siblings at full size reads as a fault. Never below LeastReadableFontSize, where a
// text still too long is cut (wrapped text on the lines its height holds). Run after
// layout: the frames set the size.

#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

namespace ui {

struct OneSizeText {
    Label* label;
    AttributedString text;  // at the group's full size
};

// The largest size, up to full.size, at which the text fits the label's frame with the
// label's line count and break mode; never below LeastReadableFontSize in the label's window.
double FittingSize(const Label& label, const AttributedString& text, const Font& full);
// The same with the least size given: for a probe label that stands in no window.
double FittingSize(const Label& label, const AttributedString& text, const Font& full, double least);

// Shows the text in the label's frame as the kit fits a text that may wrap: on the lines its
// height holds, broken only between words, at the largest size up to full's at which it fits
// so, never below LeastReadableFontSize; a text still too long there is cut with an ellipsis
// at a character boundary (on the last line its height holds, or on the line where a word
// too long for any line would have been broken). Run after layout: the frame sets the size.
void ShowBetweenWords(Label& label, const AttributedString& text, const Font& full);

// Each label gets full's face at the shared size and its text with every run's font
// scaled alike, so attributed texts keep their proportions.
void ShowAtOneSize(const std::vector<OneSizeText>& texts, const Font& full);
// Labels of plain text, each keeping its own face.
void ShowAtOneSize(const std::vector<Label*>& labels, double full);
// The buttons' titles on one line within each button's content width (its bounds less
// the content insets): the title label's own frame is not laid out yet when the buttons
// have just been placed.
void ShowTitlesAtOneSize(const std::vector<Button*>& buttons, double full);

}  // namespace ui
