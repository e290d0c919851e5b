#pragma once
// Kit-internal text helpers over Pango (only .cpp files of the kit include this).

#include <functional>

#include <pango/pangocairo.h>

#include "platform/ui/Text.h"

namespace ui {

PangoFontDescription* CreateFontDescription(const Font& font);
// Measuring's context: never tied to a surface, so that text measures the same before and
// after any drawing.
PangoContext* SharedPangoContext();
// Drawing's context, set to each surface's transform and options as text is drawn on it.
PangoContext* DrawingPangoContext();
// A layout for the text on the context (measuring's when none); caller unrefs. width <= 0:
// unbounded.
PangoLayout* CreateTextLayout(const AttributedString& text, const Font& defaultFont, Color defaultColor, double width,
                              int maxLines, LineBreakMode mode, TextAlignment alignment, double fontScale,
                              PangoContext* context = nullptr);
Size LayoutSize(PangoLayout* layout, int maxLines);
// Whether the font's glyphs are colour pictures (an emoji font): drawn as pictures, since
// they have no outlines to fill.
bool IsColourFont(PangoFont* font);

// The text with its runs' own fonts scaled by k (the default font is the caller's to scale).
AttributedString ScaledRuns(const AttributedString& text, double k);
// Shrinking to fit: full when it fits, else the largest size in 0.5-point steps down to
// floorSize that does (a smaller size never needs more room), found by halving; floorSize
// when none does.
double LargestFittingSize(double full, double floorSize, const std::function<bool(double)>& fits);

}  // namespace ui
