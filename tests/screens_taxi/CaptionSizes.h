#pragma once
// Captions that stand together: drawn at one size, never below the least readable one, each
// whole in its frame.

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "platform/ui/Label.h"

namespace taxifixture {

// The size a label's glyphs are drawn at: its runs' fonts (its own where a run sets none),
// shrunk as the label shrinks them.
inline double DrawnSize(const ui::Label& l)
{
    double size = l.font().size;
    if (const auto& a = l.attributedText(); a && !a->runs().empty()) {
        size = 0;
        for (const ui::AttributedString::Run& r : a->runs())
            size = std::max(size, r.attributes.font ? r.attributes.font->size : l.font().size);
    }
    return size * std::min(1.0, l.effectiveFontSize() / l.font().size);
}

inline testing::AssertionResult ReadAtOneSize(const std::vector<const ui::Label*>& captions)
{
    const double size = DrawnSize(*captions.front());
    for (const ui::Label* l : captions) {
        const double drawn = DrawnSize(*l);
        if (std::abs(drawn - size) > 1e-9)
            return testing::AssertionFailure() << "\"" << l->text() << "\" drawn at " << drawn << " pt, \""
                                               << captions.front()->text() << "\" at " << size;
        if (drawn < ui::kMinimumReadableFontSize)
            return testing::AssertionFailure() << "\"" << l->text() << "\" drawn at " << drawn << " pt";
        if (!l->textFitsBounds())
            return testing::AssertionFailure() << "\"" << l->text() << "\" is cut";
    }
    return testing::AssertionSuccess();
}

}  // namespace taxifixture
