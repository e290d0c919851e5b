// The body-kit choice of the service station and technical tuning: captions by the first
// part's type, the tiles, the category each tap names to the game, the detail screen it
// opens and hands to the root screen, closing, and the looks at 1280x720.
#include <gtest/gtest.h>

#include "app/screens/tuning/TuningChoiceViewControllerForSTO.h"
#include "app/screens/tuning/TuningLook.h"
#include "app/screens/tuning/TuningViewController.h"
#include "platform/ui/NotificationCenter.h"
#include "tests/screens_tuning/TuningScreenFixture.h"

using namespace tuning;
using tuningtest::Strings;
using tuningtest::TuningWorld;

namespace {

// Parts made here share tune id 1, currency 0, status 0 and cost 15000, so two parts differ only
// in what the choice uses: the type picks the caption and the screen id is what a tap sends.
Entry Part(int64_t id, int64_t type, int64_t selector, const char* name, const char* image, int64_t screenId)
{
    return std::make_shared<ItemForCollectionView>(id, type, selector, 1, name, image, 0, 1, 0, screenId, 15000);
}

// Adds nothing to Delegate. The tests read its inherited delegate pointer to see whether a detail
// screen was handed over.
struct RootScreen : Delegate {};

struct BodyKitWorld : TuningWorld {
    BodyKitWorld() = default;
    explicit BodyKitWorld(uiharness::WindowPixels p) : TuningWorld(p) {}
    // Each inner vector becomes one tile. With withRecord false the model stays unset, which is
    // the case where a tap sends its category but opens no detail. The choice is presented over
    // the host's chooser, as in the app, so closing it can be checked on the host's panel.
    std::shared_ptr<TuningChoiceViewControllerForSTO> open(std::vector<std::vector<Entry>> groups, bool withRecord = true)
    {
        auto choice = std::make_shared<TuningChoiceViewControllerForSTO>();
        choice->items = std::move(groups);
        if (withRecord) {
            choice->model = std::make_shared<STOMainModelClass>();
            choice->model->j_ = 1000000;
            choice->model->m_ = 320000;
            choice->model->n_ = "Sentinel";
        }
        choice->delegate = root;
        PresentOverChooser(*host, choice, true);
        h.advance(0.3);
        // Drops whatever opening the screen posted, so sent() later holds only what the test's own
        // taps caused.
        h.clearPosts();
        return choice;
    }
    void tapTile(TuningChoiceViewControllerForSTO& c, int row)
    {
        // Tiles sit in section 0, so the row is the index of the group in items.
        c.collectionView->tapItem({0, row});
        h.advance(0.3);
    }
    // The world owns the root for the whole test, so an expired delegate inside it means no detail
    // was handed over, not that the root went away.
    std::shared_ptr<RootScreen> root = std::make_shared<RootScreen>();
};

std::vector<std::vector<Entry>> BodyKit()
{
    // The first group holds two parts, so five parts make four tiles. The first parts' screen ids
    // 15, 16, 37 and 43 are the categories that taps on rows 0 to 3 name.
    return {{Part(21, 0, 1, "Бампер Спорт", "t_spoiler_sport", 15), Part(22, 0, 1, "Бампер II", "t_spoiler_sport", 15)},
            {Part(31, 6, 1, "Спойлер Карбон", "t_spoiler_carbon", 16)},
            {Part(41, 16, 1, "Тормоза Спорт", "nitro", 37)},
            {Part(51, 25, 1, "Нитро x2", "nitro", 43)}};
}

}  // namespace

TEST(BodyKitChoice, CaptionsFollowTheFirstPartsType)
{
    struct Case {
        int64_t type, selector;
        const char* caption;
    };
    // Type alone decides the caption except for 15, where selector 36 gives the differentials and
    // 30 gives the extensions. Selector 36 with type -1 still gives an empty caption. The gaps 3,
    // 5, 20, 21, 23 and 24, and the out-of-range -1, 26 and 1000, must also come out empty.
    const Case cases[] = {
        {0, 0, "Бампер"},         {2, 0, "Бампер"},     {1, 0, "Накладки"},        {4, 0, "Капот"},
        {6, 0, "Спойлер"},        {7, 0, "Крыша"},      {8, 0, "Пороги"},          {9, 0, "Выхлоп"},
        {10, 0, "Расширения"},    {11, 0, "Расширения"}, {14, 0, "Расширения"},    {12, 0, "Решетка"},
        {13, 0, "Доп. Спойлер"},  {15, 36, "Дифференциалы"}, {15, 30, "Расширения"}, {16, 0, "Тормоза"},
        {17, 0, "Турбонадув"},    {18, 0, "Двигатель"}, {19, 0, "Нагнетатели"},     {22, 0, "Лаунч-контроль"},
        {25, 0, "Нитро"},         {3, 0, ""},           {5, 0, ""},                {20, 0, ""},
        {21, 0, ""},              {23, 0, ""},          {24, 0, ""},               {-1, 36, ""},
        {26, 0, ""},              {1000, 0, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TuningChoiceViewControllerForSTO::title(c.type, c.selector), c.caption) << c.type << "/" << c.selector;
}

TEST(BodyKitChoice, TilesShowTheFirstPartAndATapNamesTheCategoryAndOpensItsParts)
{
    BodyKitWorld w;
    auto choice = w.open(BodyKit());
    ASSERT_EQ(choice->collectionView->numberOfItems(0), 4);
    auto* tile = dynamic_cast<CollectionViewCellTuning*>(choice->collectionView->cellForItem({0, 1}));
    ASSERT_NE(tile, nullptr);
    EXPECT_EQ(tile->detailsName->text(), "Спойлер");
    EXPECT_EQ(tile->detailsImage->image()->name(), "t_spoiler_carbon");
    // Row 2 is the brakes group: its first part has type 16, which gives the detail's title, and
    // screen id 37, which goes out as "s".
    w.tapTile(*choice, 2);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":37})"}));
    auto* detail = tuningtest::FirstScreenWorld::shownChild<TuningViewController>(*choice);
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->titleLabel->text(), "Тормоза");
    ASSERT_EQ(detail->items.size(), 1u);
    // Compares pointers, not contents: a status changed through the detail must also show in the
    // choice's own list.
    EXPECT_EQ(detail->items[0], choice->items[2][0]) << "the same shared entry";
    // The cast turns the detail into the base the root stores, so both sides of the comparison are
    // pointers to the same subobject.
    EXPECT_EQ(w.root->delegate.lock().get(), static_cast<STOTuningProtocol*>(detail));
    // The detail lives inside the choice's own view, so its sibling views are hidden one by one;
    // hiding the whole view would hide the detail too.
    for (const auto& v : choice->view().subviews())
        EXPECT_EQ(v->isHidden(), v.get() != &detail->view());
    EXPECT_EQ(choice->view().backgroundColor()->a, 0);
}

TEST(BodyKitChoice, TheOutlineMovesToTheTileTappedLast)
{
    BodyKitWorld w;
    // Without a car record no detail opens, so the tiles stay in view and a second one can be
    // tapped.
    auto choice = w.open(BodyKit(), false);
    w.tapTile(*choice, 0);
    // Locking the weak pointer keeps the first cell alive, so its border can still be read after
    // the outline has moved on.
    auto first = choice->activeCell.lock();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->layer().borderWidth(), 2);
    EXPECT_EQ(first->layer().borderColor(), ui::Color::rgb(247, 40, 20));
    w.tapTile(*choice, 3);
    EXPECT_EQ(first->layer().borderWidth(), 0);
    EXPECT_EQ(choice->activeCell.lock()->layer().borderWidth(), 2);
}

TEST(BodyKitChoice, WithoutACarRecordATapNamesTheCategoryButOpensNothing)
{
    BodyKitWorld w;
    auto choice = w.open(BodyKit(), false);
    w.tapTile(*choice, 1);
    EXPECT_EQ(w.sent(), (Strings{R"({"t":21,"s":16})"}));
    EXPECT_EQ(tuningtest::FirstScreenWorld::shownChild<TuningViewController>(*choice), nullptr);
    // Nobody was handed to the root, so its weak pointer was never filled.
    EXPECT_TRUE(w.root->delegate.expired());
}

TEST(BodyKitChoice, AnEmptyGroupShowsABlankTileThatSendsNothing)
{
    BodyKitWorld w;
    // The blank group comes first, so row 0 has no first part to take a caption, an image or a
    // category from; the tap must stop before reading one.
    auto choice = w.open({{}, {Part(31, 6, 1, "Спойлер", "t_spoiler_carbon", 16)}});
    w.tapTile(*choice, 0);
    EXPECT_TRUE(w.sent().empty());
    EXPECT_EQ(tuningtest::FirstScreenWorld::shownChild<TuningViewController>(*choice), nullptr);
}

TEST(BodyKitChoice, MainMenuClosesTheChoiceWithItsDetailAndShowsTheRootAgain)
{
    BodyKitWorld w;
    auto choice = w.open(BodyKit());
    w.tapTile(*choice, 0);
    // Makes sure the detail is really open, since the point is that one notification closes the
    // choice together with it.
    ASSERT_NE(tuningtest::FirstScreenWorld::shownChild<TuningViewController>(*choice), nullptr);
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    w.h.advance(0.3);
    EXPECT_EQ(choice->view().superview(), nullptr);
    EXPECT_FALSE(w.host->panel->isHidden());
    w.h.clearPosts();
    w.tapTile(*choice, 1);  // a closed choice no longer listens
    ui::NotificationCenter::defaultCenter().post(kMoveToMainMenuNotification);
    EXPECT_FALSE(w.host->panel->isHidden());
}

TEST(BodyKitChoice, TheCloseButtonShowsTheRootAgain)
{
    BodyKitWorld w;
    auto choice = w.open(BodyKit());
    // Checked before the close, so that the visible panel afterwards is the work of the close
    // button.
    EXPECT_TRUE(w.host->panel->isHidden());
    w.tap(choice->closeButton.get());
    EXPECT_EQ(choice->view().superview(), nullptr);
    EXPECT_FALSE(w.host->panel->isHidden());
    EXPECT_TRUE(w.sent().empty());
}

TEST(BodyKitChoice, LooksAt1280x720)
{
    BodyKitWorld w(uiharness::WindowPixels{1280, 720});
    auto groups = BodyKit();
    // Two more groups bring the picture to six tiles.
    groups.push_back({Part(61, 8, 1, "Пороги", "t_spoiler_sport", 22)});
    groups.push_back({Part(71, 22, 1, "Лаунч", "nitro", 44)});
    auto choice = w.open(groups);
    // The detail is opened from row 1 and closed again before the picture, so the snapshot covers
    // the choice as it looks after a return from a detail.
    w.tapTile(*choice, 1);
    tuningtest::FirstScreenWorld::shownChild<TuningViewController>(*choice)->closeScreen();
    w.h.advance(0.5);
    EXPECT_TRUE(w.h.snapshot("tuning_body_kits").ok);
}
