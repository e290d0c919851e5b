// The charts' title strip and rows, made on their own: their look by layout class, the
// game button's report and a reused row's reset.
#include <memory>

#include <gtest/gtest.h>

#include "app/screens/computer_club/ClubTableCells.h"
#include "app/screens/computer_club/TitleTableView.h"
#include "platform/ui/Image.h"
#include "platform/ui/Label.h"
#include "tools/uiharness/UiHarness.h"

using ui::SizeClass;
using ui::TraitCollection;

namespace {
// Views take their layout class from the main traits while they are outside a window.
struct Traits {
    // The initializer keeps the current traits before the body replaces them, so the destructor
    // has the earlier value to put back.
    explicit Traits(SizeClass horizontal, SizeClass vertical) : saved(TraitCollection::current())
    {
        TraitCollection::setCurrent({horizontal, vertical, 1});
    }
    // Restoring on scope exit means each case of a loop starts from the traits the test found, and
    // a failed expectation leaks nothing into the next test.
    ~Traits() { TraitCollection::setCurrent(saved); }
    TraitCollection saved;
};

// Stands in for the charts screen and only counts reports, so the strip's own behaviour shows
// without the screen's reaction to a tap.
struct Charts : TitleTableViewDelegate {
    int taps = 0;
    void gameButtonTapped() override { ++taps; }
};
}  // namespace

TEST(TitleTableView, ReportsEachTapOnceAndNothingWithoutCharts)
{
    auto header = ui::make<TitleTableView>();
    EXPECT_EQ(header->posistionLabel->text(), "№");
    EXPECT_EQ(header->nameLabel->text(), "ИМЯ");
    EXPECT_EQ(header->gameButton->currentTitle(), "ИГРА▽");
    EXPECT_EQ(header->countWinsLabel->text(), "ПОБЕД");
    EXPECT_EQ(header->backgroundColor(), ui::Color::rgb(226, 49, 12));

    header->gameButton->sendActions(ui::kTouchUpInside);  // no charts: nothing
    auto charts = std::make_shared<Charts>();
    header->delegate = charts;
    // No time passes between these taps, so a guard that dropped quick repeats would leave the
    // count below 3.
    for (int i = 0; i < 3; ++i)
        header->gameButton->sendActions(ui::kTouchUpInside);
    EXPECT_EQ(charts->taps, 3) << "no debounce";
    // Turning the arrow and selecting the button is left to the delegate; this one does neither,
    // so both must still be as created.
    EXPECT_EQ(header->gameButton->currentTitle(), "ИГРА▽") << "the strip never changes its button";
    EXPECT_FALSE(header->gameButton->isSelected());
    // This drops the test's own handle while the strip's delegate stays set. No count can be read
    // afterwards, so the next tap passes simply by doing no harm.
    charts.reset();
    header->gameButton->sendActions(ui::kTouchUpInside);  // charts gone: nothing
}

TEST(TitleTableView, LayoutByClassAtCreation)
{
    struct Case {
        SizeClass horizontal, vertical;
        double positionLeft, buttonLeft, buttonWidth;
        ui::TextAlignment positionAlignment;
    };
    // A 400 by 40 strip: the wide phone starts the number 22 in and the button 10 past the centre.
    for (const Case& k : {Case{SizeClass::Compact, SizeClass::Compact, 12, 200, 100, ui::TextAlignment::Center},
                          Case{SizeClass::Regular, SizeClass::Compact, 22, 210, 64, ui::TextAlignment::Left},
                          Case{SizeClass::Regular, SizeClass::Unspecified, 12, 200, 80, ui::TextAlignment::Center}}) {
        // The traits must be in place before the strip is made, because the layout is chosen at
        // creation, and must last through the layout below.
        Traits traits(k.horizontal, k.vertical);
        auto header = ui::make<TitleTableView>();
        header->setFrame({0, 0, 400, 40});
        header->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(header->posistionLabel->frame().minX(), k.positionLeft);
        EXPECT_EQ(header->posistionLabel->textAlignment(), k.positionAlignment);
        EXPECT_DOUBLE_EQ(header->gameButton->frame().minX(), k.buttonLeft);
        EXPECT_DOUBLE_EQ(header->gameButton->frame().width(), k.buttonWidth);
        EXPECT_EQ(header->countWinsLabel->textAlignment(), ui::TextAlignment::Right);
        // The two frames overlap on purpose: in the first case the button spans 200 to 300, so the
        // wins label has to start left of 300. Its right alignment puts the text at the far end.
        EXPECT_LT(header->countWinsLabel->frame().minX(), header->gameButton->frame().maxX());
        // The right margin depends on the vertical class alone: 400 - 10 = 390 when compact, 400 -
        // 35 = 365 in the Unspecified case.
        EXPECT_DOUBLE_EQ(header->countWinsLabel->frame().maxX(), k.vertical == SizeClass::Compact ? 390 : 365);
    }
}

TEST(GamesTableViewCell, FontsAndPlaceColumnByClass)
{
    struct Case {
        SizeClass horizontal, vertical;
        // The first two are font sizes in points; placeShare is the place column's fraction of the
        // row's width.
        double position, name, placeShare;
    };
    // Neighbouring cases differ in one class each. The first pair changes only the horizontal
    // class, and the column narrows while the fonts stay; the second changes only the vertical
    // class, and the fonts grow while the column stays.
    for (const Case& k : {Case{SizeClass::Compact, SizeClass::Compact, 14, 11, 0.1},
                          Case{SizeClass::Regular, SizeClass::Compact, 14, 11, 0.07},
                          Case{SizeClass::Regular, SizeClass::Regular, 17, 13, 0.07}}) {
        Traits traits(k.horizontal, k.vertical);
        auto row = ui::make<GamesTableViewCell>();
        row->setFrame({0, 0, 500, 40});
        row->layoutIfNeeded();
        EXPECT_DOUBLE_EQ(row->posistionLabel->font().size, k.position);
        EXPECT_DOUBLE_EQ(row->countWinsLabel->font().size, k.position);
        EXPECT_DOUBLE_EQ(row->nameLabel->font().size, k.name);
        // On the 500 wide row the column is 0.1 * 500 = 50, or 0.07 * 500 = 35.
        EXPECT_DOUBLE_EQ(row->posistionLabel->frame().width(), k.placeShare * 500);
        EXPECT_EQ(row->backView->superview(), row.get()) << "on the row itself";
        EXPECT_EQ(row->backView->backgroundColor(), computerclub::kRowDeselected);
    }
}

TEST(GamesTableViewCell, ReuseClearsMedalPictureTextsAndSelection)
{
    // Everything the reset must clear is first given a value a new row lacks, since a leftover
    // would show up under another player when the table reuses the row.
    auto row = ui::make<GamesTableViewCell>();
    row->posistionLabel->setText("1");
    row->nameLabel->setText("IVAN");
    row->countWinsLabel->setText("40");
    row->placeView->setImage(ui::Image::named("littleRedButtonBackground"));
    row->gameView->setImage(ui::Image::named("littleRedButtonBackground"));
    row->backView->setBackgroundColor(computerclub::kRowSelected);
    row->prepareForReuse();
    EXPECT_EQ(row->placeView->image(), nullptr);
    EXPECT_EQ(row->gameView->image(), nullptr);
    EXPECT_EQ(row->posistionLabel->text(), "");
    EXPECT_EQ(row->nameLabel->text(), "");
    EXPECT_EQ(row->countWinsLabel->text(), "");
    EXPECT_EQ(row->backView->backgroundColor(), computerclub::kRowDeselected);
}

TEST(SortTableViewCell, NameFromTheLeftOnSlate)
{
    auto row = ui::make<SortTableViewCell>();
    row->setFrame({0, 0, 200, 30});
    row->layoutIfNeeded();
    // The extra parentheses keep the commas inside the braces from splitting the macro's
    // arguments.
    EXPECT_EQ(row->backgroundColor(), (ui::Color{0.267, 0.277, 0.329, 1}));
    EXPECT_DOUBLE_EQ(row->gameNameLabel->frame().minX(), 5);
    EXPECT_DOUBLE_EQ(row->gameNameLabel->frame().height(), 30);
    EXPECT_EQ(row->gameNameLabel->textAlignment(), ui::TextAlignment::Left);
}

// The list's one size stops at the window's least readable size (more than 8 points at
// 640x360, 8 pixels): a name no line holds even there is drawn at it, on two lines.
TEST(SortTableViewCell, TheNamesSizeStopsAtTheWindowsLeastReadableSize)
{
    for (const uiharness::WindowPixels px : {uiharness::WindowPixels{640, 360}, uiharness::WindowPixels{1280, 720}}) {
        SCOPED_TRACE(std::to_string(px.width) + "x" + std::to_string(px.height));
        uiharness::UiHarness h(px);
        auto row = ui::make<SortTableViewCell>();
        row->setFrame({0, 0, 90, 30});
        // The size is worked out from the whole list, not from the row's own text, so the long
        // first name sets it for the short one too.
        row->listNames = {"Командное сражение на арене", "Гонки"};
        row->gameNameLabel->setText(row->listNames[0]);
        // The row has to be in the window before its font is read, because the least readable size
        // depends on that window.
        h.showView(row);
        EXPECT_DOUBLE_EQ(row->gameNameLabel->font().size, ui::LeastReadableFontSize(*row));
        // Points times the window's scale give pixels; the 1e-9 absorbs rounding when the size
        // lands exactly on the minimum.
        EXPECT_GE(row->gameNameLabel->effectiveFontSize() * h.window().scale(), ui::kMinimumReadablePixels - 1e-9);
        EXPECT_EQ(row->gameNameLabel->numberOfLines(), 2);
    }
}
