// The family store: the goods of the family catalogue (served to the real web client), their
// pictures and previews, the purchase it sends and the way back to the main screen.
#include <gtest/gtest.h>

#include "FamilyTestSupport.h"
#include "ServedFamilyCatalogue.h"
#include "app/screens/family/FamilyCatalogueCells.h"
#include "app/screens/family/StoreViewController.h"
#include "hud/ModelSnapshots.h"
#include "platform/ui/NotificationCenter.h"
#include "src/skel/apple/EventQueue.h"

using Strings = std::vector<std::string>;

namespace {

// Finds the first direct child of the given type, or null if there is none; it does not look into
// the children's own children. The parent keeps ownership, so the pointer is good only while the
// child stays attached.
template <class Screen>
Screen* ChildOf(ui::ViewController& parent)
{
    for (auto& c : parent.children())
        if (auto* s = dynamic_cast<Screen*>(c.get()))
            return s;
    return nullptr;
}

// Opens the store through the main screen's tile, with the default catalogue or with one given as
// text. If the main screen does not open, store stays null and the tests stop at their own
// assertion.
struct StoreScreen {
    explicit StoreScreen(uiharness::WindowPixels pixels) : f(pixels) { open(); }
    StoreScreen() { open(); }
    explicit StoreScreen(const std::string& catalogue) : served(catalogue) { open(); }
    void open()
    {
        main = f.openFamily();
        EXPECT_NE(main, nullptr);
        if (!main)
            return;
        EXPECT_TRUE(f.press(main->storeImage.get()));
        store = ChildOf<StoreViewController>(*main);
        EXPECT_NE(store, nullptr);
        // Opening the family screens may send messages of its own; they are dropped so that the
        // tests count from zero.
        f.h.clearPosts();
    }
    family::CellForStoreFamily* cell(int row)
    {
        // The row is brought to the middle and the layout settles before the cell is asked for, so
        // that a good further down the grid has a cell on screen that can be read and tapped.
        store->collectionView->scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        f.h.settle();
        return dynamic_cast<family::CellForStoreFamily*>(store->collectionView->cellForItem({0, row}));
    }
    // Declared before the harness, so the catalogue is already served when the screens are built
    // and goes away after them. Changing the order of these two members would change that.
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    MainScreenFamilyViewController* main = nullptr;
    StoreViewController* store = nullptr;
};

}  // namespace

TEST(FamilyStore, TheStoreTileShowsTheCataloguesGoodsOverTheMainScreen)
{
    StoreScreen g;
    ASSERT_NE(g.store, nullptr);
    EXPECT_EQ(g.store->collectionView->numberOfItems(0), 8);
    EXPECT_FALSE(g.f.h.isVisible(g.main->storeImage.get())) << "the main screen's views are covered";
    EXPECT_TRUE(g.f.h.isVisible(g.store->collectionView.get()));
    EXPECT_EQ(g.store->header.familyName->text(), "Северные Волки");
    EXPECT_EQ(g.store->header.moneyLabel->text(), "1500000");
    EXPECT_FALSE(g.store->dismissTouches);
    auto* first = g.cell(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->titleCell->text(), "Семейный кейс");
    EXPECT_EQ(first->priceCell->text(), "500") << "the bare number";
    ASSERT_TRUE(first->imageCell->image());
    // The picture goes by position and not by model: the one-good catalogue further down gives its
    // first good model 7344 and still expects openCase.
    EXPECT_EQ(first->imageCell->image()->name(), "openCase");
    auto* last = g.cell(7);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(last->titleCell->text(), "Канистра");
    EXPECT_EQ(last->priceCell->text(), "15");
    EXPECT_TRUE(g.f.sent().empty()) << "opened without asking the server";
}

TEST(FamilyStore, PreviewsAreAskedWithEachModelsPoseButNotForTheFirstGood)
{
    // Each pose is ax, ay, az and zoom. The last two rows, models 1650 and 0, expect the same
    // pose.
    const struct {
        int64_t model;
        family::PreviewPose pose;
    } poses[] = {{7344, {20, 180, 0, 0.6f}}, {7374, {20, 180, 0, 0.7f}}, {7378, {0, 0, 90, 0.6f}},
                 {7385, {45, 90, 70, 0.9f}}, {7387, {0, 90, 70, 0.8f}},  {7390, {0, 260, 0, 0.8f}},
                 {1650, {20, 180, 0, 0.8f}}, {0, {20, 180, 0, 0.8f}}};
    for (const auto& p : poses) {
        SCOPED_TRACE(p.model);
        const auto got = StoreViewController::poseFor(p.model);
        // Compared as vectors so that a failure prints all four numbers. The equality is exact,
        // which suits constants but would not suit a pose worked out by arithmetic.
        EXPECT_EQ((std::vector<float>{got.ax, got.ay, got.az, got.zoom}),
                  (std::vector<float>{p.pose.ax, p.pose.ay, p.pose.az, p.pose.zoom}));
    }

    // The steps of StoreScreen are done by hand here, because the queues have to be emptied
    // between opening the main screen and opening the store.
    ServedFamilyCatalogue served;
    FamilyScreensHarness f;
    auto* main = f.openFamily();
    ASSERT_NE(main, nullptr);
    // Runs the queued events and throws away the previews asked for so far. Without this,
    // pending[0] below could belong to the main screen or to an earlier test.
    EventQueue_Drain();
    ModelSnapshots_TakePending();
    ASSERT_TRUE(f.press(main->storeImage.get()));
    EventQueue_Drain();
    auto pending = ModelSnapshots_TakePending();
    ASSERT_FALSE(pending.empty());
    EXPECT_EQ(pending[0].kind, 0);
    EXPECT_EQ(pending[0].modelId, 7344) << "none for the first good, whatever its model";
    EXPECT_EQ(pending[0].colour1, 3);
    // The request carries the pose from the table above for 7344: zoom 0.6, with 20, 180, 0 in
    // vectorA, while vectorB stays zero.
    EXPECT_FLOAT_EQ(pending[0].zoom, 0.6f);
    EXPECT_EQ((std::vector<float>(pending[0].vectorA, pending[0].vectorA + 3)), (std::vector<float>{20, 180, 0}));
    EXPECT_EQ((std::vector<float>(pending[0].vectorB, pending[0].vectorB + 3)), (std::vector<float>{0, 0, 0}));
    for (const auto& r : pending)
        EXPECT_NE(r.modelId, 1210) << "the case's model is never rendered";
}

// A tap buys at once; the same purchase is not sent again until the server answers, and
// nothing on the screen changes before it does.
TEST(FamilyStore, ATapOnAGoodSendsItsPurchaseOnceUntilAnswered)
{
    StoreScreen g;
    ASSERT_NE(g.store, nullptr);
    auto* vest = g.cell(4);
    ASSERT_NE(vest, nullptr);
    ASSERT_TRUE(g.f.h.tap(vest));
    ASSERT_TRUE(g.f.h.tap(vest));
    auto* radio = g.cell(1);
    ASSERT_NE(radio, nullptr);
    ASSERT_TRUE(g.f.h.tap(radio));
    // Three taps give two messages: the second tap on the vest is held back, while the radio,
    // being another purchase, is not. The ids come from the catalogue: row 4 is good 5 and row 1
    // is good 2.
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":3,"id":5})", R"({"t":3,"id":2})"}));
    EXPECT_EQ(g.store->header.moneyLabel->text(), "1500000") << "the server decides";
    // The new balance is 120 below the opening 1500000, and the header takes it from the message
    // as it stands.
    g.f.reply(R"({"t":3,"s":1,"na":1499880})");
    EXPECT_EQ(g.store->header.moneyLabel->text(), "1499880") << "the balance arrives through the main screen";
    // The extra half second puts the clock clearly past the wait rather than right on its limit.
    g.f.h.advance(RequestGate::kAnswerWaitSeconds + 0.5);
    // The cell is fetched again because the grid was scrolled to another row after vest was taken,
    // and a cell may be reused on scrolling. This tap makes the third message.
    ASSERT_TRUE(g.f.h.tap(g.cell(4)));
    EXPECT_EQ(g.f.sent().size(), 3u) << "a purchase whose answer never came stops blocking";
}

TEST(FamilyStore, TheGridHoldsWhatTheCatalogueHolds)
{
    const std::string emptyLists = R"({"Tasks":[],"Shop":[],"Upgrade":[],"RewardTop":[],"Colors":[]})";
    const std::string oneGood =
        R"({"Tasks":[],"Shop":[{"id":9,"title":"Кейс","object_id":7344,"type":0,"price":10,"type_id":0,"server_id":0}],)"
        R"("Upgrade":[],"RewardTop":[],"Colors":[]})";
    // The good priced -10 is left out and the other one stays, so the count is 1. Its model, 7344,
    // must not lead to a preview either.
    const std::string belowZero =
        R"({"Tasks":[],"Shop":[{"id":9,"title":"Кейс","object_id":1,"type":0,"price":10,"type_id":0,"server_id":0},)"
        R"({"id":10,"title":"Долг","object_id":7344,"type":0,"price":-10,"type_id":0,"server_id":0}],)"
        R"("Upgrade":[],"RewardTop":[],"Colors":[]})";
    // The only good lacks its model, price and other fields. The store still opens, with an empty
    // grid.
    const std::string broken = R"({"Tasks":[],"Shop":[{"id":9,"title":"Кейс"}],"Upgrade":[],"RewardTop":[],"Colors":[]})";
    const struct {
        const std::string* catalogue;
        int goods;
    } cases[] = {{&emptyLists, 0}, {&oneGood, 1}, {&belowZero, 1}, {&broken, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(*c.catalogue);
        StoreScreen g(*c.catalogue);
        ASSERT_NE(g.store, nullptr);
        EXPECT_EQ(g.store->collectionView->numberOfItems(0), c.goods);
        if (c.goods == 1) {
            auto* only = g.cell(0);
            ASSERT_NE(only, nullptr);
            ASSERT_TRUE(only->imageCell->image());
            EXPECT_EQ(only->imageCell->image()->name(), "openCase");
            // The render queue is shared by the whole process, so a request left in it by anything
            // run earlier would fail this as well.
            EXPECT_TRUE(GameRender::shared().queue.empty()) << "no preview for the only good";
        }
    }
    // No ServedFamilyCatalogue is alive here, as those of the loop ended with each pass. The store
    // must still open, with nothing in it.
    FamilyScreensHarness f;
    auto* main = f.openFamily();
    ASSERT_NE(main, nullptr);
    ASSERT_TRUE(f.press(main->storeImage.get()));
    auto* store = ChildOf<StoreViewController>(*main);
    ASSERT_NE(store, nullptr);
    EXPECT_EQ(store->collectionView->numberOfItems(0), 0) << "without the web client";
}

TEST(FamilyStore, HeaderButtonsTokenPurchaseAndTheWayBack)
{
    StoreScreen g;
    ASSERT_NE(g.store, nullptr);
    for (auto* b : {g.store->header.controlButton.get(), g.store->header.notificationButton.get(),
                    g.store->header.trophyButton.get()})
        ASSERT_TRUE(g.f.press(b));
    // One bare command for each button, in the order pressed.
    EXPECT_EQ(g.f.sent(), (Strings{R"({"t":5})", R"({"t":6})", R"({"t":7})"}));
    ASSERT_TRUE(g.f.press(g.store->header.addMoneyButton.get()));
    ASSERT_NE(g.store->tokenStore, nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.store->collectionView.get())) << "the purchase lies over the grid";
    // Dismissed before going on, so that the remaining steps act on the store itself.
    g.store->tokenStore->cancelAction();
    // The header follows these notifications directly, with no server message. The value is
    // spelled as int64_t because a plain 42 would be posted as an int.
    ui::NotificationCenter::defaultCenter().post(family::kNewTokensNotification, nullptr, {{"value", int64_t{42}}});
    EXPECT_EQ(g.store->header.moneyLabel->text(), "42");
    ui::NotificationCenter::defaultCenter().post(family::kNewAdsNotification, nullptr, {{"value", int64_t{0}}});
    EXPECT_TRUE(g.store->header.counterAdsLabel->isHidden());
    // A weak pointer does not keep the store alive, so its expiry proves the store was destroyed.
    // It has to be taken before back is pressed; from then on g.store dangles and only g.main may
    // be used.
    std::weak_ptr<ui::ViewController> held = g.store->weak_from_this();
    ASSERT_TRUE(g.f.press(g.store->header.backButton.get()));
    EXPECT_TRUE(held.expired()) << "the main screen keeps no store: it goes with its view";
    EXPECT_EQ(ChildOf<StoreViewController>(*g.main), nullptr);
    EXPECT_TRUE(g.f.h.isVisible(g.main->storeImage.get()));
    // The three are the header commands above: opening and cancelling the token purchase sent
    // nothing either.
    EXPECT_EQ(g.f.sent().size(), 3u) << "back sends nothing";
}

TEST(FamilyStore, SnapshotAt1280x720)
{
    StoreScreen g(uiharness::WindowPixels{1280, 720});
    ASSERT_NE(g.store, nullptr);
    // Settling comes first so that the visible cells have asked for their previews; these are then
    // answered, and the pictures have half a second to appear before the snapshot.
    g.f.h.settle();
    AnswerPreviews();
    g.f.h.advance(0.5);
    auto r = g.f.h.snapshot("family_store_1280x720");
    EXPECT_TRUE(r.ok) << r.message;
}
