#pragma once
// Kit-internal text helpers over Pango (only .cpp files of the kit include this).

#include <pango/pangocairo.h>

#include "platform/ui/Text.h"

namespace ui {

PangoFontDescription* CreateFontDescription(const Font& font);
PangoContext* SharedPangoContext();
// A layout for the text; caller unrefs. width <= 0: unbounded.
PangoLayout* CreateTextLayout(const AttributedString& text, const Font& defaultFont, Color defaultColor, double width,
                              int maxLines, LineBreakMode mode, TextAlignment alignment, double fontScale);
Size LayoutSize(PangoLayout* layout, int maxLines);

}  // namespace ui
