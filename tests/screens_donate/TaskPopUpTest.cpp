// The pass's task pop-up on its own: what configure writes, the highlighted remark of a
// description, and the close button.

#include <gtest/gtest.h>

#include "app/screens/pass/PopUpTasks.h"

namespace {

// Configures the task pop-up directly, without a store or server, and reads its labels back. A
// small builder makes the task, and each test passes a table of them through one reused pop-up, so
// a value left over from the case before would show. The first test covers the texts and the
// hidden state, the second the colour runs of the description.
launcher::TaskItem Task(const std::string& text, const std::string& description, int64_t award)
{
    launcher::TaskItem t;
    t.id = 7;
    t.text = text;
    t.description = description;
    t.award = award;
    return t;
}

TEST(TaskPopUp, ConfigureWritesHeadingTitleAndBothAwards)
{
    struct Case {
        int64_t award, points;
        const char* money;
        const char* exp;
    };
    // The money is grouped with a dot from 1000 up, while the points stay ungrouped: 1000 of each
    // reads "1.000" and "1000".
    const Case cases[] = {
        {999, 200, "+ 999 Р", "+ 200 очков сезонного опыта"},
        {1000, 1000, "+ 1.000 Р", "+ 1000 очков сезонного опыта"},
        {25000, 400, "+ 25.000 Р", "+ 400 очков сезонного опыта"},
    };
    auto popUp = ui::make<PopUpTasks>();
    EXPECT_TRUE(popUp->isHidden());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.award);
        popUp->configure(Task("Дальнобойщик", "Доставьте 3 груза", c.award), "ЗАДАНИЕ  ПРЕМИУМА НЕ ВЫПОЛНЕНО",
                         c.points);
        EXPECT_EQ(popUp->moneyAwardLabel->text(), c.money);
        EXPECT_EQ(popUp->expAwardLabel->text(), c.exp);
    }
    EXPECT_EQ(popUp->upperLabel->text(), "ЗАДАНИЕ  ПРЕМИУМА НЕ ВЫПОЛНЕНО") << "the heading as given";
    EXPECT_EQ(popUp->titleLabel->text(), "ДАЛЬНОБОЙЩИК");
    EXPECT_EQ(popUp->item->id, 7);
    EXPECT_TRUE(popUp->isHidden()) << "the store shows it";
    // Shown by hand first; the pop-up is still hidden after configure, so otherwise the close
    // button would have nothing to change.
    popUp->setHidden(false);
    popUp->closeButton->sendActions(ui::kTouchUpInside);
    EXPECT_TRUE(popUp->isHidden());
}

TEST(TaskPopUp, TheRemarkIsHighlightedFromTheCharacterBeforeItsBracket)
{
    struct Case {
        const char* description;
        const char* white;  // the white run; the rest is gold
        bool plain;         // no bracket: no runs at all
    };
    // The gold starts one character before the bracket. In "А(б)" that is the first letter, and in
    // the last two rows nothing precedes the bracket, so no white is left.
    const Case cases[] = {
        {"Заработайте 50.000 Р", "", true},
        {"Проедьте 10 км (на своём авто)", "Проедьте 10 км", false},
        {"А(б)", "", false},
        {"(всё в скобках)", "", false},
        {"(", "", false},
    };
    auto popUp = ui::make<PopUpTasks>();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        popUp->configure(Task("x", c.description, 1), "h", 1);
        EXPECT_EQ(popUp->descLabel->text(), c.description);
        if (c.plain) {
            EXPECT_FALSE(popUp->descLabel->attributedText());
            continue;
        }
        ASSERT_TRUE(popUp->descLabel->attributedText());
        const ui::AttributedString& text = *popUp->descLabel->attributedText();
        // The split is a count of bytes, and a Cyrillic letter takes two in UTF-8: "Проедьте 10
        // км" gives 24, so byte 23 must be white and byte 24, the space before the bracket, gold.
        const std::size_t split = std::string(c.white).size();
        // With an empty white run, split - 1 would wrap round to a huge unsigned index.
        if (split > 0) {
            EXPECT_EQ(text.attributesAt(split - 1).foregroundColor, ui::Color::white());
        }
        EXPECT_EQ(text.attributesAt(split).foregroundColor, ui::Color::rgb(255, 186, 8));
        EXPECT_EQ(text.attributesAt(text.length() - 1).foregroundColor, ui::Color::rgb(255, 186, 8));
    }
    // A plain description after a highlighted one carries no leftover runs.
    popUp->configure(Task("x", "Без скобок", 1), "h", 1);
    EXPECT_FALSE(popUp->descLabel->attributedText());
}

}  // namespace
