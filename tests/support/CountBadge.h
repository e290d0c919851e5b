#pragma once
// A stack's count badge in a grid cell, beside the item's picture: the badge lies below the
// picture as drawn and inside the cell, the picture keeps half the cell's height, and the
// count reads whole inside the badge.

#include <gtest/gtest.h>

#include <algorithm>

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Text.h"
#include "tools/uiharness/UiHarness.h"

namespace countbadge {

// picture: the item's image view; badge: the view the count stands on; count: its label.
inline void ExpectClearOfPicture(const uiharness::UiHarness& h, const ui::View& cell, const ui::ImageView& picture,
                                 const ui::View& badge, const ui::Label& count)
{
    ASSERT_TRUE(picture.image());
    // The picture as drawn: its image fitted into the view, centred.
    const ui::Size image = picture.image()->size();
    const ui::Rect view = h.frameInWindow(&picture);
    const double k = std::min(view.width() / image.width, view.height() / image.height);
    const ui::Rect drawn{view.midX() - image.width * k / 2, view.midY() - image.height * k / 2, image.width * k,
                         image.height * k};
    const ui::Rect plate = h.frameInWindow(&badge);
    const ui::Rect frame = h.frameInWindow(&cell);
    EXPECT_LE(drawn.maxY(), plate.minY() + 0.01) << "the badge lies over the picture";
    EXPECT_GE(drawn.height(), frame.height() / 2) << "the picture is squeezed small: " << drawn.width() << " x "
                                                  << drawn.height() << " of its image " << image.width << " x "
                                                  << image.height;
    EXPECT_GE(plate.minX(), frame.minX());
    EXPECT_LE(plate.maxY(), frame.maxY());
    EXPECT_TRUE(count.textFitsBounds()) << count.text();
    EXPECT_GE(count.effectiveFontSize(), ui::LeastReadableFontSize(count) - 1e-6);
    const ui::Rect text = count.convertRectTo(count.drawnTextRect(), nullptr);
    EXPECT_GE(text.minY(), plate.minY() - 0.01);
    EXPECT_LE(text.maxY(), plate.maxY() + 0.01);
}

}  // namespace countbadge
