#pragma once
// Checks for the nicknames of a list's rows: each on one line, never broken inside itself,
// all at one size (never below the least readable size), and only a nick no row holds at
// that size cut at its end with an ellipsis.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/ui/Label.h"

namespace nickrows {

inline void ExpectOneSizeUnbroken(const std::vector<const ui::Label*>& rows)
{
    ASSERT_FALSE(rows.empty());
    const double size = rows.front()->effectiveFontSize();
    EXPECT_GE(size, ui::LeastReadableFontSize(*rows.front()) - 0.01);
    for (const ui::Label* name : rows) {
        const std::string text = name->text();
        SCOPED_TRACE(text);
        EXPECT_DOUBLE_EQ(name->effectiveFontSize(), size);
        const std::vector<std::string> lines = name->drawnLines();
        ASSERT_EQ(lines.size(), 1u) << lines.size() << " lines";
        const ui::Font drawn = name->font().withSize(name->effectiveFontSize());
        if (ui::MeasureText(ui::AttributedString(text), drawn, 0, 1).width <= name->bounds().width()) {
            EXPECT_EQ(lines[0], text);
        } else {
            EXPECT_DOUBLE_EQ(size, ui::LeastReadableFontSize(*name));
            EXPECT_TRUE(lines[0].starts_with(text.substr(0, 5))) << lines[0];
            EXPECT_TRUE(lines[0].ends_with("…")) << lines[0];
        }
    }
}

}  // namespace nickrows
