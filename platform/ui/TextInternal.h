#pragma once
// Kit-internal text helpers over Pango (only .cpp files of the kit include this).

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

}  // namespace ui
