#pragma once
// Captions that stand together, drawn at one size.

#include <vector>

#include "platform/ui/Label.h"

namespace taxilook {

struct Caption {
    ui::Label* label;
    ui::AttributedString text;  // at the group's full size
};

// Each caption at the largest size at which every one of them fits its frame: a full-size
// caption beside one that shrinks would read as a fault. Never below the least readable size,
// where the one still too long is cut. Run after layout: the frames set the size.
void ShowAtOneSize(const std::vector<Caption>& captions, const ui::Font& full);

}  // namespace taxilook
