// The HUD screens in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process: the server shows a notification, offers the
// spawn places, opens the player list and the diner with its GUI-JSON packets; the test
// plays them on the kit's clock, and the server must receive the app's answers once, from
// this client.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "app/screens/hud/DinnerViewController.h"
#include "app/screens/hud/HudScreens.h"
#include "app/screens/hud/NotificationView.h"
#include "app/screens/hud/SpawnLocationViewController.h"
#include "app/screens/hud/TabViewController.h"
#include "app/shell/NotificationBanners.h"
#include "hud/KeyBoard.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"
#include "platform/ui/Cp1251.h"
#include "src/skel/apple/ios.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"
#include "tests/support/RemotePlayerCalls.h"
#include "transport/BitStream.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

// Drives the HUD screens from the server's side and checks both ends of the exchange. One world is
// launched for the whole suite, and each test sends JSON packets with Send, runs frames until the
// app has reacted, acts on the opened controller, then compares the texts the server received with
// the exact list expected. Because the world is shared, a test closes what it opened before it
// ends, and the recorded player-list requests are emptied before each test. Waiting comes before
// checking throughout, since packets cross threads and show their effect only some frames later.
class ServerDrivesHudScreens : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        // The observer goes in before the world starts and comes out after it has ended, so the
        // game thread never runs a step without it. It is also what carries out the work that
        // tests hand to that thread.
        GameSteps_SetObserver(RunWorkAndCountFrames, nullptr);
        RegisterHudScreens();
        LaunchWorld("hudscreens-test");
        // The launch may leave no world or no server, and then there is nothing to register on.
        // The handler keeps only who asked, which is enough to count requests and to check their
        // sender.
        if (gWorld && gWorld->server)
            gWorld->server->RegisterCall(static_cast<uint8_t>(RPC_PLAYER_LIST), [](const ReceivedCall& call) {
                playerListRequests().push_back(call.sender);
            });
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }

    static std::vector<PeerAddress>& playerListRequests()
    {
        // The list lives as long as the process, so requests of one test would still be there in
        // the next; SetUp empties it.
        static std::vector<PeerAddress> list;
        return list;
    }

    void SetUp() override
    {
        ServerOpensScreens::SetUp();
        // Cleared after the base set-up, so a request that arrives during it is not counted
        // against the test.
        playerListRequests().clear();
    }

    // Lets the clocks run on and the frames go round, so that a late extra message would arrive.
    static void Settle() { ServerOpensScreens::Settle(30); }

    static size_t BannersOnShow()
    {
        size_t n = 0;
        // The list holds weak pointers: a banner already destroyed locks to null, and one still
        // owned but taken off its superview is not on show. Neither is counted.
        for (auto& w : NotificationBanners::banners())
            if (auto b = w.lock(); b && b->superview())
                ++n;
        return n;
    }
};

}  // namespace

TEST_F(ServerDrivesHudScreens, ANotificationRunsOutAndTheServerGetsItsCloseOnce)
{
    ASSERT_TRUE(Send(GUIID::NOTIFICATION, R"({"o":1,"t":1,"i":"Зарплата {33FF33}+5000 руб.","d":3,"s":41,"b":7})"));
    ASSERT_TRUE(FramesUntil([] { return BannersOnShow() == 1; })) << "the server's packet shows a banner";
    // A notification lives among the banners and is not registered as a screen, so the lookup by
    // its id stays empty even while it shows.
    EXPECT_EQ(GUIManager::shared().screen(GUIID::NOTIFICATION), nullptr);
    // The packet gives d as 3, so at 2.5 the banner must still be up; the small steps after that
    // find the moment it goes.
    Advance(2.5);
    EXPECT_EQ(BannersOnShow(), 1u) << "still running";
    ASSERT_TRUE(AdvanceUntil([] { return BannersOnShow() == 0; }, 0.1, 10));
    ASSERT_TRUE(ServerGot(GUIID::NOTIFICATION, 1));
    Settle();
    // Comparing the whole list proves the count as well as the content. The values s 41 and b 7
    // come back as the server sent them.
    EXPECT_EQ(ReceivedTexts(GUIID::NOTIFICATION), Strings{R"({"c":13,"t":1,"s":41,"b":7})"});
}

TEST_F(ServerDrivesHudScreens, TheChosenSpawnPlaceReachesTheServerAndItsAnswerClosesTheScreen)
{
    ASSERT_TRUE(Send(GUIID::DIALOG_SPAWN_LOCATION, R"({"o":1,"m":[1,4]})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_SPAWN_LOCATION) != nullptr; }));
    // The shared pointer keeps the controller alive for the checks even after the manager has let
    // go of the screen.
    auto s = std::dynamic_pointer_cast<SpawnLocationViewController>(
        GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_SPAWN_LOCATION)]);
    ASSERT_NE(s, nullptr);
    Advance(0.1);
    auto& strip = *s->mainView->spawnLocationCollectionView;
    // "Дом" is the fifth card of the strip.
    strip.scrollToItem({0, 4}, ui::ScrollPosition::CenteredHorizontally, false);
    // The strip needs a pass after the scroll before the cell of the fifth card exists to be
    // tapped.
    Advance(0.1);
    ASSERT_TRUE(Tap(strip.cellForItem({0, 4})));
    ASSERT_TRUE(Tap(s->mainView->enterButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_SPAWN_LOCATION, 1)) << "the server gets the place";
    // Only the server's own packet, sent next, takes the screen down; the player's tap on the
    // enter button does not.
    EXPECT_NE(GUIManager::shared().screen(GUIID::DIALOG_SPAWN_LOCATION), nullptr) << "sending keeps the screen";
    ASSERT_TRUE(Send(GUIID::DIALOG_SPAWN_LOCATION, R"({"s":2})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_SPAWN_LOCATION) == nullptr; }));
    Settle();
    // The one text carries 4, the zero-based index of the tapped card. Neither tapping the card
    // nor the server's closing packet added another message.
    EXPECT_EQ(ReceivedTexts(GUIID::DIALOG_SPAWN_LOCATION), Strings{R"({"t":4})"});
}

TEST_F(ServerDrivesHudScreens, ThePlayerListAsksTheServerForTheListAndFillsFromIt)
{
    ASSERT_TRUE(Send(GUIID::DIALOG_PLAYER_LIST, R"({"o":1})"));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_PLAYER_LIST) != nullptr; }));
    auto s = std::dynamic_pointer_cast<TabViewController>(
        GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PLAYER_LIST)]);
    ASSERT_NE(s, nullptr);
    EXPECT_TRUE(s->players.empty());
    // The rows are still empty on opening; the clock has to pass the timer before a request can be
    // seen at the server.
    Advance(5.1);
    ASSERT_TRUE(FramesUntil([] { return !playerListRequests().empty(); })) << "the timer's request reaches the server";
    EXPECT_EQ(playerListRequests().front(), client);
    // The server answers with its list: (id, level, ping) for this player and one more.
    const uint16_t own = Joined()->playerId;
    BitStream list;
    // Each entry is a 16-bit id followed by a 32-bit level and a 32-bit ping, with no count in
    // front. Id 900 belongs to nobody this client knows, so its entry must be dropped and one row
    // remain.
    for (const auto& [id, level, ping] : {std::tuple<uint16_t, uint32_t, uint32_t>{own, 14, 48}, {900, 3, 200}}) {
        BitStream_WriteU16(list, id);
        BitStream_WriteU32(list, level);
        BitStream_WriteU32(list, ping);
    }
    ASSERT_TRUE(gWorld->server->SendCall(static_cast<uint8_t>(RPC_PLAYER_LIST), list, client));
    ASSERT_TRUE(FramesUntil([&] { return !s->players.empty(); })) << "the server's list fills the rows";
    ASSERT_EQ(s->players.size(), 1u) << "remote players have no objects in this client yet";
    EXPECT_EQ(s->players[0].id, own);
    EXPECT_EQ(s->players[0].nick, "Tester");
    EXPECT_EQ(s->players[0].level, 14);
    EXPECT_EQ(s->players[0].ping, 48);
    EXPECT_EQ(s->countLabel->text(), "Онлайн: 1");

    // A list the native game hands over itself (the chat command's road) fills it the same way.
    const int ids[] = {7, 12};
    const int levels[] = {3, 9};
    const int pings[] = {40, 120};
    // The native side passes all nicks in one Windows-1251 string split by "|", while the rows
    // hold UTF-8; the Cyrillic nick checks both the splitting and the conversion back.
    const std::string nicks = ui::cp1251::fromUtf8("Tester|Иван_Петров").value_or("");
    Skel_SendTabListToApp(2, ids, nicks.c_str(), levels, pings, 1);
    // The earlier list left one row, so two rows can only mean that the new list has arrived.
    ASSERT_TRUE(FramesUntil([&] { return s->players.size() == 2; }));
    EXPECT_EQ(s->players[1].nick, "Иван_Петров");

    ASSERT_TRUE(Tap(s->exitButton.get()));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_PLAYER_LIST) == nullptr; }));
    Settle();
    EXPECT_TRUE(ReceivedTexts(GUIID::DIALOG_PLAYER_LIST).empty()) << "the list's messages stay in the native game";
    Strings posted;
    // The world records what the app posts for every screen, so the posts of this one are picked
    // out by id, in their order.
    for (const auto& p : gWorld->posts)
        if (p.guiId == GUIManager::rawValue(GUIID::DIALOG_PLAYER_LIST))
            posted.push_back(p.json);
    // Three requests for the list, then the message of the exit button. The server may see fewer
    // requests than the app posted, as the next check shows.
    EXPECT_EQ(posted, (Strings{R"({"t":1})", R"({"t":1})", R"({"t":1})", R"({"t":2})"}));
    EXPECT_LE(playerListRequests().size(), 2u) << "the native game sends at most one request in 3 s";

    // "/tab" typed in the chat opens the list with the local player and every remote one,
    // their names in full.
    BitStream joined;
    RemotePlayer_WriteJoined(joined, 31, ui::cp1251::fromUtf8("Пётр_Сидоров").value_or(""));
    ASSERT_TRUE(gWorld->server->SendCall(static_cast<uint8_t>(RPC_PLAYER_JOINED), joined, client));
    bool present = false;
    // The player pool is read on the game thread, which also changes it. The loop reads the flag
    // right after each call, so it relies on the work having run by then; the limit of 300 tries
    // keeps a lost packet from hanging the test.
    for (int tries = 0; tries < 300 && !present; ++tries)
        ASSERT_TRUE(OnGameThread([&present] { present = pNetGame && pNetGame->GetPlayerPool()->GetAt(31); }));
    ASSERT_TRUE(present) << "the server's player joins";
    ASSERT_TRUE(OnGameThread([] {
        CKeyBoard::SetSubmitCallback(ChatInput_Submit);  // as the chat keyboard opens
        CKeyBoard::SetInputFromUtf32(U"/tab");
        CKeyBoard::Enter();
    }));
    std::shared_ptr<TabViewController> tab;
    ASSERT_TRUE(FramesUntil([&] {
        // Looked up afresh on each frame, because the earlier screen has been closed and the old
        // pointer would still show its two rows.
        tab = std::dynamic_pointer_cast<TabViewController>(
            GUIManager::shared().interfaces[GUIManager::rawValue(GUIID::DIALOG_PLAYER_LIST)]);
        return tab && tab->players.size() == 2;
    }));
    // The local player comes first, then the remote one.
    EXPECT_EQ(tab->players[0].id, own);
    EXPECT_EQ(tab->players[0].nick, "Tester");
    EXPECT_EQ(tab->players[1].id, 31);
    EXPECT_EQ(tab->players[1].nick, "Пётр_Сидоров");
    ASSERT_TRUE(Tap(tab->exitButton.get()));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_PLAYER_LIST) == nullptr; }));

    // The other tests see this client alone again.
    BitStream left;
    BitStream_WriteU16(left, 31);
    BitStream_WriteU8(left, 0);
    ASSERT_TRUE(gWorld->server->SendCall(static_cast<uint8_t>(RPC_PLAYER_LEFT), left, client));
    // The same poll the other way round: the flag is true here, and the loop ends once slot 31 is
    // empty.
    for (int tries = 0; tries < 300 && present; ++tries)
        ASSERT_TRUE(OnGameThread([&present] { present = pNetGame && pNetGame->GetPlayerPool()->GetAt(31); }));
    ASSERT_FALSE(present);
}

TEST_F(ServerDrivesHudScreens, TheDinerOrderReachesTheServerOnceAndTheScreenCloses)
{
    auto d = Open<DinnerViewController>(GUIID::DIALOG_DINER, R"({"o":1,"m":400})", 0.1);
    ASSERT_NE(d, nullptr) << "the server's packet opens the diner";
    // This packet has no opening key and reaches a diner that is already open, so the money must
    // stay at 400.
    ASSERT_TRUE(Send(GUIID::DIALOG_DINER, R"({"m":99999})"));
    Settle();
    EXPECT_EQ(d->money, 400) << "later data changes nothing";
    for (LittleButtonDinner* meal : {d->firstButton.get(), d->fifthButton.get(), d->sixthButton.get()})
        ASSERT_TRUE(Tap(meal));
    EXPECT_EQ(d->leftLabel->text(), "Общая стоимость: 230 рублей");
    // Paying closes the diner without any packet from the server, unlike the spawn screen.
    ASSERT_TRUE(Tap(d->payButton.get()));
    ASSERT_TRUE(ServerGot(GUIID::DIALOG_DINER, 1)) << "the server gets the order";
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_DINER) == nullptr; }));
    Settle();
    // The order is a bit mask with one bit for each meal: the first, fifth and sixth buttons give
    // 1 + 16 + 32 = 49.
    EXPECT_EQ(ReceivedTexts(GUIID::DIALOG_DINER), Strings{R"({"r":49,"t":1})"});
}

// The server closes the diner and opens it again at once: both packets reach the app in
// the same pass of the main queue, and the player sees the new diner, not none.
TEST_F(ServerDrivesHudScreens, TheDinerClosedAndOpenedAgainAtOnceShowsTheNewOne)
{
    auto first = Open<DinnerViewController>(GUIID::DIALOG_DINER, R"({"o":1,"m":400})", 0.1);
    ASSERT_NE(first, nullptr) << "the server's packet opens the diner";
    ASSERT_TRUE(Send(GUIID::DIALOG_DINER, R"({"c":1})"));
    // No frame is waited for between the two sends, which is what lets both packets land in one
    // pass.
    ASSERT_TRUE(Send(GUIID::DIALOG_DINER, R"({"o":1,"m":250})"));
    // A diner on show is not enough, as the old one may not have gone yet. The first pointer still
    // holds the old controller, so a new one cannot have the same address.
    const auto reopened = [&] {
        auto* now = ScreenAs<DinnerViewController>(GUIID::DIALOG_DINER);
        return now && now != first.get();
    };
    ASSERT_TRUE(FramesUntil(reopened, std::chrono::seconds(300))) << "the reopened diner shows";
    Settle();
    // Asked again after settling, because a close that finishes late could take the new diner down
    // with the old one.
    ASSERT_TRUE(reopened()) << "and stays";
    // The amount 250 is in the second opening packet only, so the new screen was built from that
    // one.
    EXPECT_EQ(ScreenAs<DinnerViewController>(GUIID::DIALOG_DINER)->money, 250);
    EXPECT_TRUE(ReceivedTexts(GUIID::DIALOG_DINER).empty());
    ASSERT_TRUE(Send(GUIID::DIALOG_DINER, R"({"c":1})"));
    ASSERT_TRUE(Closed(GUIID::DIALOG_DINER));
}
