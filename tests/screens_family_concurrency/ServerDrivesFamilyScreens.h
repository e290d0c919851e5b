#pragma once
// The whole-app family and faction screens suite: the app headless, with the game thread
// running and joined to a test server on 127.0.0.1 in this process (launched once for the
// program), and the steps its tests take as the server and as a player.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screens/faction/MainScreenViewController.h"
#include "app/screens/family/FamilyScreens.h"
#include "platform/ui/Cp1251.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace wholeapp {

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

class ServerDrivesFamilyScreens : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        RegisterFamilyScreens();
        RegisterFactionScreens();
        LaunchWorld("familyscreens-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    void SetUp() override
    {
        HeadlessAppWithServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        client = Joined()->address;
        before = gWorld->join->GuiJsonReceived().size();
    }

    // The server speaks Windows-1251, as the game server does.
    bool Send(GUIID id, const std::string& json)
    {
        const auto bytes = ui::cp1251::fromUtf8(json);
        return bytes && gWorld->join->SendGuiJson(client, static_cast<uint16_t>(GUIManager::rawValue(id)), *bytes);
    }

    // The server's packet, then frames until the app has taken it and the kit's clock has
    // run its animations.
    void SendAndShow(GUIID id, const std::string& json, const std::function<bool()>& shown)
    {
        ASSERT_TRUE(Send(id, json));
        ASSERT_TRUE(FramesUntil(shown)) << json;
        Advance(0.3);
    }

    // GUI-JSON texts the server received for the screen since the test began.
    Strings ReceivedTexts(GUIID id)
    {
        Strings out;
        const auto& all = gWorld->join->GuiJsonReceived();
        for (size_t i = before; i < all.size(); ++i)
            if (all[i].screen == GUIManager::rawValue(id)) {
                EXPECT_EQ(all[i].sender, client);
                out.push_back(all[i].text);
            }
        return out;
    }

    bool ServerGot(GUIID id, size_t count)
    {
        return FramesUntil([&] { return ReceivedFor(id, before) >= count; });
    }

    // Lets the clocks run on and the frames go round, so that a late extra message would arrive.
    static void Settle()
    {
        Advance(6);
        for (int i = 0; i < 10; ++i)
            ASSERT_TRUE(Frame());
    }

    // A header button: the tap, then its press animation.
    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.15);
        return taken;
    }

    static bool TapRow(ui::CollectionView& list, int row)
    {
        list.scrollToItem({0, row}, ui::ScrollPosition::Middle, false);
        Advance(0.05);
        auto* cell = list.cellForItem({0, row});
        if (!cell)
            return false;
        const bool taken = Tap(cell);
        Advance(0.1);
        return taken;
    }

    template <class T>
    static T* ScreenAs(GUIID id)
    {
        return dynamic_cast<T*>(GUIManager::shared().interfaces[GUIManager::rawValue(id)].get());
    }

    PeerAddress client{};
    size_t before = 0;
};

}  // namespace wholeapp
