// The inventory in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process: the server opens the inventory with its
// GUI-JSON packet, the test plays it by taps on the kit's clock, and the server must
// receive each request once, from this client, under screen id 33; its answers then
// change the grid.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/screens/inventory/InventoryScreens.h"
#include "app/screens/inventory/InventoryViewController.h"
#include "tests/screens_inventory/InventoryFixture.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

class ServerOpensInventory : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterInventoryScreens();
        SetInventoryCatalogueSource([] { return inventoryfixture::Catalogue(); });
        LaunchWorld("inventory-test");
    }
    static void TearDownTestSuite()
    {
        EndWorld();
        SetInventoryCatalogueSource(nullptr);
    }

    bool Send(const std::string& json) { return ServerOpensScreens::Send(kId, json); }

    // The server's packet is handled once the condition holds.
    bool Answer(const std::string& json, const std::function<bool()>& done)
    {
        return Send(json) && FramesUntil(done);
    }

    bool ServerGot(size_t count) const { return ServerOpensScreens::ServerGot(kId, count); }
    std::string ReceivedText(size_t k) const { return Received(k).text; }

    static constexpr GUIID kId = GUIID::DIALOG_USER_INVENTORY;
};

bool Holds(InventoryViewController& s, int slot, int64_t id)
{
    auto it = s.dataForMainInventory.find(slot);
    return it != s.dataForMainInventory.end() && it->second->item.id == id;
}

}  // namespace

TEST_F(ServerOpensInventory, MovesUsesAndDeletesGoToTheServerAndItsAnswersChangeTheGrid)
{
    ASSERT_TRUE(Send(inventoryfixture::kOpening));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kId) != nullptr; }));
    auto s = std::dynamic_pointer_cast<InventoryViewController>(
        GUIManager::shared().interfaces[GUIManager::rawValue(kId)]);
    ASSERT_NE(s, nullptr);
    Advance(0.3);
    ui::CollectionView& grid = *s->grid();
    auto cell = [&](int slot) { return grid.cellForItem({0, slot}); };

    // The burger from cell 3 to cell 8: nothing moves until the server confirms.
    ASSERT_TRUE(Tap(cell(3)));
    ASSERT_TRUE(Tap(cell(8)));
    ASSERT_TRUE(ServerGot(1));
    EXPECT_EQ(ReceivedText(0), R"({"t":23,"ga":5,"os":3,"s":8})");
    EXPECT_TRUE(Holds(*s, 3, 5));
    ASSERT_TRUE(Answer(R"({"t":23,"s":1})", [&] { return Holds(*s, 8, 5); }));
    EXPECT_FALSE(Holds(*s, 3, 5));

    // One medkit used.
    ASSERT_TRUE(Tap(cell(0)));
    ASSERT_TRUE(Tap(s->useButton[1].get()));
    ASSERT_TRUE(ServerGot(2));
    EXPECT_EQ(ReceivedText(1), R"({"t":19,"ga":1,"s":0})");
    ASSERT_TRUE(Answer(R"({"t":19,"s":1,"w":11})", [&] {
        return s->weight->text() == "11/30 кг";
    }));
    EXPECT_EQ(*s->dataForMainInventory.at(0)->intCount(), 4);

    // One lockpick thrown away after the pop-up.
    ASSERT_TRUE(Tap(cell(12)));
    ASSERT_TRUE(Tap(s->deleteButton[1].get()));
    Advance(0.1);
    ASSERT_TRUE(Tap(Find("applyButton")));
    Advance(0.3);
    ASSERT_TRUE(ServerGot(3));
    EXPECT_EQ(ReceivedText(2), R"({"t":18,"ga":41,"s":12})");
    ASSERT_TRUE(Answer(R"({"t":18,"w":10})", [&] { return s->weight->text() == "10/30 кг"; }));
    EXPECT_EQ(*s->dataForMainInventory.at(12)->intCount(), 1);

    // Closing tells the server and the server's close is then a no-op.
    ASSERT_TRUE(Tap(s->exitButton.get()));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(kId) == nullptr; }));
    ASSERT_TRUE(ServerGot(4));
    EXPECT_EQ(ReceivedText(3), R"({"t":16})");
    const auto& received = gWorld->join->GuiJsonReceived();
    for (size_t k = before; k < received.size(); ++k) {
        EXPECT_EQ(received[k].screen, 33);
        EXPECT_EQ(received[k].sender, client);
    }
    EXPECT_EQ(received.size(), before + 4);
}
