#pragma once
// Rows of items that end whole.

#include "platform/ui/CollectionView.h"

namespace ui {

// The width of the items of a horizontal list of one row, spacing points apart, so that
// the row, scrolled to an item's edge, ends with a whole item where an item of the given
// width would stand mostly (three quarters or more) but not wholly in view: the items
// narrow a little, never by more than a quarter of one spread over them all.
double WidthEndingOnWholeItem(CollectionView& list, double width, double spacing);

}  // namespace ui
