#pragma once
// Where a locked card's reason stands: inside the card's margin, on its own band, clear of
// the letter, the kind and the price it dims.

#include <string>

#include <gtest/gtest.h>

#include "app/screens/driving_school/MainViewController.h"
#include "platform/ui/Label.h"

namespace schoolfixture {

// The card's inner margin on each side.
inline constexpr double kCardMargin = 16;
// The size of the card's kind caption: the reason reads no smaller.
inline constexpr double kCardCaptionSize = 12;

// The drawn text of a label in the card's coordinates.
inline ui::Rect DrawnIn(const ui::Label& l, const ui::View& card)
{
    const ui::Rect r = l.drawnTextRect();
    return l.convertRectTo(r, &card);
}

inline testing::AssertionResult LockReasonStandsClear(MainViewController& s, size_t i)
{
    if (i >= s.rect.size() || i >= s.lockLabels.size() || s.shadowBan[i]->isHidden())
        return testing::AssertionFailure() << "card " << i << " is not locked";
    const ui::View& card = *s.rect[i];
    const ui::Label& reason = *s.lockLabels[i];
    if (!reason.textFitsBounds())
        return testing::AssertionFailure() << "\"" << reason.text() << "\" is cut";
    if (reason.effectiveFontSize() < kCardCaptionSize)
        return testing::AssertionFailure() << "\"" << reason.text() << "\" drawn at " << reason.effectiveFontSize()
                                           << " points";
    const ui::Rect text = DrawnIn(reason, card);
    if (text.minX() < kCardMargin - 0.5 || text.maxX() > card.bounds().width() - kCardMargin + 0.5)
        return testing::AssertionFailure() << "\"" << reason.text() << "\" spans " << text.minX() << " to "
                                           << text.maxX() << " of " << card.bounds().width();
    for (const auto& v : card.subviews()) {
        const auto* other = dynamic_cast<const ui::Label*>(v.get());
        if (!other || other == &reason || other->isHidden() || other->text().empty())
            continue;
        const ui::Rect beneath = DrawnIn(*other, card);
        if (!text.intersection(beneath).isEmpty())
            return testing::AssertionFailure() << "\"" << reason.text() << "\" is drawn over \"" << other->text()
                                               << "\"";
    }
    return testing::AssertionSuccess();
}

}  // namespace schoolfixture
