// The marathon's level cell on its own: its three looks, a reused cell's change of look,
// its award report and its tablet geometry.

#include <gtest/gtest.h>

#include "app/screens/pass/MaraphonCell.h"

namespace {

// Look 2 expects kBar on both the bar and the circle, while looks 0 and 1 pair a gold bar with a
// red circle, so a cell that swapped the two backgrounds would fail those rows.
const ui::Color kBar = ui::Color::rgb(32, 33, 42);
const ui::Color kGold = ui::Color::rgb(255, 186, 8);
const ui::Color kRed = ui::Color::rgb(226, 49, 12);

launcher::KestrelPassLevelItem Level(int64_t id, const std::string& name)
{
    launcher::KestrelPassLevelItem item;
    item.id = id;
    item.name = name;
    return item;
}

// Both LookOf and the table of cases fill this by position, so the order of the fields must stay
// the same in all three places.
struct Look {
    bool check, lock;
    ui::Color bar, circle;
    bool nameEnabled;
};

// Reads the look back from the cell's own views. The two flags are the opposite of isHidden, and a
// view with no background reads as clear, which differs from the expected colours and so fails the
// comparison without touching an empty optional.
Look LookOf(const MaraphonCell& c)
{
    return {!c.checkMarkPremium->isHidden(), !c.lockViewPremium->isHidden(),
            c.progressView->backgroundColor().value_or(ui::Color::clear()),
            c.cornerLabel->backgroundColor().value_or(ui::Color::clear()), c.nameLabel->isEnabled()};
}

TEST(MarathonCell, EachLookSetsEveryViewWhateverTheCellShowedBefore)
{
    struct Case {
        uint8_t code;
        Look look;
    };
    const Case cases[] = {
        {0, {true, false, kGold, kRed, true}},
        {1, {true, false, kGold, kRed, false}},
        {2, {false, true, kBar, kBar, false}},
    };
    // One cell serves all nine pairs, so each pair also starts from what the pair before it left.
    auto cell = std::make_shared<MaraphonCell>();
    // Every look after every other one, as a reused cell meets them.
    for (const Case& before : cases)
        for (const Case& now : cases) {
            SCOPED_TRACE(std::to_string(before.code) + " then " + std::to_string(now.code));
            // The id and name differ from those of the second call, so a corner or title left over
            // from the first would be seen.
            cell->configure(before.code, Level(1, "a"));
            cell->configure(now.code, Level(203, "50.000 Р"));
            const Look l = LookOf(*cell);
            EXPECT_EQ(l.check, now.look.check);
            EXPECT_EQ(l.lock, now.look.lock);
            EXPECT_EQ(l.bar, now.look.bar);
            EXPECT_EQ(l.circle, now.look.circle);
            EXPECT_EQ(l.nameEnabled, now.look.nameEnabled);
            EXPECT_EQ(cell->cornerLabel->text(), "203");
            EXPECT_EQ(cell->nameLabel->titleForState(ui::kStateNormal), std::optional<std::string>("50.000 Р"));
        }
}

struct RecordingPage : MaraphonCellDelegate {
    std::vector<int64_t> awards;
    void getPrize(const launcher::KestrelPassLevelItem&) override {}
    void showAward(const launcher::KestrelPassLevelItem& level) override { awards.push_back(level.id); }
};

TEST(MarathonCell, TheAwardIsReportedOnlyWithALevelAndADelegate)
{
    auto cell = std::make_shared<MaraphonCell>();
    auto page = std::make_shared<RecordingPage>();
    // The four calls go through the combinations in turn: neither level nor delegate, a delegate
    // alone, both, and last a level whose page the test has let go. Only the third may add an id.
    cell->showAward();
    cell->delegate = page;
    cell->showAward();
    EXPECT_TRUE(page->awards.empty()) << "no level";
    cell->maraphonItem = Level(4, "Кейс");
    cell->showAward();
    EXPECT_EQ(page->awards, (std::vector<int64_t>{4}));
    // The recorder can't be read after this, so the last call has no expectation: it passes by
    // returning normally.
    page.reset();
    cell->showAward();
}

TEST(MarathonCell, OnATabletTheCardAndTheCircleSitLower)
{
    // The current traits are shared by the whole process. They are put back at the end so that
    // later tests aren't laid out as on a tablet, and the checks in between are EXPECTs because a
    // failed ASSERT would return before that.
    const ui::TraitCollection saved = ui::TraitCollection::current();
    ui::TraitCollection::setCurrent({ui::SizeClass::Regular, ui::SizeClass::Regular, 1});
    auto cell = std::make_shared<MaraphonCell>();
    // The middle of a cell 600 high is at 300, so the circle and the bar are both expected at 345.
    // The bar is 2 wider than the 145 cell.
    cell->setFrame({0, 0, 145, 600});
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->cellViewPremium->frame().minY(), 120);
    EXPECT_DOUBLE_EQ(cell->cellViewPremium->frame().height(), 120);
    EXPECT_DOUBLE_EQ(cell->cornerLabel->frame().midY(), 300 + 45);
    EXPECT_DOUBLE_EQ(cell->progressView->frame().midY(), 300 + 45);
    EXPECT_DOUBLE_EQ(cell->progressView->frame().width(), 147);
    // The left bar is placed by its own call and needs another layout pass before its frame is
    // read. It ends where the main bar begins and is 1.1 times the cell's width, 159.5 here.
    cell->layoutLeftProgressView();
    cell->layoutIfNeeded();
    EXPECT_DOUBLE_EQ(cell->leftProgressView->frame().maxX(), cell->progressView->frame().minX());
    EXPECT_DOUBLE_EQ(cell->leftProgressView->frame().width(), 1.1 * 145);
    ui::TraitCollection::setCurrent(saved);
}

}  // namespace
