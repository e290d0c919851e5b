// The storage screen and the robbery bag in the whole app, headless, joined to a test
// server on 127.0.0.1: the server opens the trunk, the wardrobe and the warehouse, the
// player moves part of a stack through the amount pop-up and the server's confirmation
// moves it; the side menu sends its choice and closes; the robbery bag reports its haul
// on close. Checked on what the server received, once each, under the screen's id.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/robbery/RobberyBagViewController.h"
#include "app/screens/storage/PopUpViewControllerForTrunk.h"
#include "app/screens/storage/TrunkViewController.h"
#include "tests/screens_inventory/InventoryFixture.h"
#include "tests/screens_storage/StorageFixture.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;

namespace {

using namespace wholeapp;

class ServerOpensTheStorage : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        LaunchWorld("storage-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        SetInventoryCatalogueSource(nullptr);
    }

    void TearDown() override
    {
        // Leaves no screen of its own open for the next test.
        for (GUIID id : {kTrunk, kRobbery})
            if (GUIManager::shared().screen(id)) {
                Send(id, R"({"c":1})");
                FramesUntil([id] { return GUIManager::shared().screen(id) == nullptr; });
            }
    }

    bool ServerGot(size_t count)
    {
        return FramesUntil([&] { return ReceivedCount() >= count; });
    }
    template <class T>
    std::shared_ptr<T> Open(GUIID id, const std::string& opening)
    {
        return ServerOpensScreens::Open<T>(id, opening, 0.3);
    }
    static ui::CollectionViewCell* Cell(ui::CollectionView& grid, int row)
    {
        grid.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        Advance(0.1);
        return grid.cellForItem({0, row});
    }

    static constexpr GUIID kTrunk = GUIID::DIALOG_CAR_TRUNK;
    static constexpr GUIID kRobbery = GUIID::DIALOG_ROBBERY;
};

PopUpViewControllerForTrunk* TrunkAmountPopUp(TrunkViewController& t)
{
    for (auto& c : t.children())
        if (auto* p = dynamic_cast<PopUpViewControllerForTrunk*>(c.get()))
            return p;
    return nullptr;
}

}  // namespace

TEST_F(ServerOpensTheStorage, EachModeMovesPartOfAStackAndTheSideMenuClosesItForTheNext)
{
    struct Mode {
        int tb;
        const char* title;
    } modes[] = {{0, "БАГАЖНИК"}, {1, "ШКАФ ДОМА"}, {2, "СКЛАД СЕМЬИ"}};
    size_t expected = 0;
    for (const auto& m : modes) {
        SCOPED_TRACE(m.tb);
        auto t = Open<TrunkViewController>(kTrunk, storagefixture::Opening(m.tb));
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->titleLabel->text(), m.title);
        EXPECT_EQ(t->weightPlayer->attributedText()->string(), "12/50кг");

        // Three of the ten medkits into storage row 1, through the amount pop-up.
        ASSERT_TRUE(Tap(Cell(*t->collectionView2, 3)));
        ASSERT_TRUE(Tap(Cell(*t->collectionView1, 1)));
        Advance(0.3);
        auto* p = TrunkAmountPopUp(*t);
        ASSERT_NE(p, nullptr);
        p->slider->setValue(2);
        p->sliderValueDidChanged();
        ASSERT_TRUE(Tap(p->applyButton.get()));
        ASSERT_TRUE(ServerGot(++expected));
        EXPECT_EQ(Received(expected - 1).text, R"({"t":0,"ga":1,"os":3,"ns":1,"v":3})");
        ASSERT_TRUE(Send(kTrunk, R"({"t":0,"s":1,"w":10,"bw":8})"));
        ASSERT_TRUE(FramesUntil([&] { return t->dataForTrunk.count(1) == 1; }));
        Advance(0.1);
        EXPECT_EQ(*t->dataForPlayer.at(3)->intCount(), 7);
        EXPECT_EQ(*t->dataForTrunk.at(1)->intCount(), 3);
        EXPECT_EQ(t->weightPlayer->attributedText()->string(), "10/50кг");
        EXPECT_EQ(t->weightTrunk->attributedText()->string(), "8/100кг");

        // The side menu's exit: sent, and the screen is gone before any answer.
        ASSERT_TRUE(Tap(t->exitimageView.get()));
        EXPECT_EQ(GUIManager::shared().screen(kTrunk), nullptr);
        ASSERT_TRUE(ServerGot(++expected));
        EXPECT_EQ(Received(expected - 1).text, R"({"t":8})");
    }
    Advance(0.5);
    EXPECT_EQ(ReceivedCount(), expected);
    for (size_t k = 0; k < ReceivedCount(); ++k) {
        EXPECT_EQ(Received(k).screen, 34);
        EXPECT_EQ(Received(k).sender, client);
    }
}

TEST_F(ServerOpensTheStorage, TheRobberyBagReportsItsHaulOnClose)
{
    auto r = Open<RobberyBagViewController>(kRobbery, R"({"o":1,"m":50000})");
    ASSERT_NE(r, nullptr);
    for (int k : {4, 9}) {
        ASSERT_TRUE(Tap(r->bottomCollectionView->cellForItem({0, k})));
        ASSERT_TRUE(Tap(r->bagView.get()));
    }
    Advance(0.1);
    EXPECT_EQ(r->inCellView->downLabel->text(), "41666 ₽");
    // The server's messages for the open screen change nothing.
    ASSERT_TRUE(Send(kRobbery, R"({"m":1})"));
    Advance(0.2);
    ASSERT_TRUE(Tap(r->closeButton.get()));
    ASSERT_TRUE(ServerGot(1));
    EXPECT_EQ(Received(0).text, R"({"t":0,"s":8332})");
    EXPECT_EQ(Received(0).screen, 5);
    EXPECT_EQ(Received(0).sender, client);
    EXPECT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kRobbery) == nullptr; }));
    Advance(0.5);
    EXPECT_EQ(ReceivedCount(), 1u);
}
