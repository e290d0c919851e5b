// The computer club and the rent screen in the whole app, headless, with the game thread
// running and joined to a test server on 127.0.0.1 in this process: the server opens each
// screen with its GUI-JSON packets and answers; the test taps as a player would, and the
// server must receive each message once, from this client.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/screens/computer_club/ClubTableCells.h"
#include "app/screens/computer_club/ComputerClubScreens.h"
#include "app/screens/computer_club/ComputereClubViewController.h"
#include "app/screens/rent/RentViewController.h"
#include "platform/ui/Window.h"
#include "tests/support/HeadlessAppWithServer.h"

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

namespace {

using namespace wholeapp;

class ServerDrivesClubAndRent : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterComputerClubScreens();
        RegisterRentScreens();
        LaunchWorld("clubandrent-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    // A few more frames, so that a second copy of a message would have arrived too.
    static void Settle() { ServerOpensScreens::Settle(1); }

    // A card's button on its upper half: the lower half hangs below the card.
    static bool PressJoinLeave(GamesCollectionViewCell* card)
    {
        if (!card)
            return false;
        const ui::Rect r = card->jounLeaveButton->bounds();
        const bool taken = TapAt(card->jounLeaveButton.get(), {r.midX(), r.height() / 4});
        Advance(0.1);
        return taken;
    }

    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.1);
        return taken;
    }
};

constexpr GUIID kClub = GUIID::DIALOG_ENTERTAINMENT_SYSTEM;
constexpr GUIID kRent = GUIID::DIALOG_RENT;

}  // namespace

TEST_F(ServerDrivesClubAndRent, AClubVisitFromTheLobbyThroughTheChartsToTheDoor)
{
    ASSERT_TRUE(SendAndShow(kClub, R"({"o":1,"ps":[12,4,0,8,3,27],"yn":"Ivan_Petrov"})",
                            [] { return ScreenAs<ComputereClubViewController>(kClub) != nullptr; }));
    auto* club = ScreenAs<ComputereClubViewController>(kClub);
    ASSERT_NE(club, nullptr);
    auto card = [&](int i) {
        return dynamic_cast<GamesCollectionViewCell*>(club->gamesCollectionView->cellForItem({0, i}));
    };
    // The opening's counts are on the cards before any update.
    ASSERT_NE(card(0), nullptr);
    EXPECT_EQ(card(0)->countPlayerLabel->text(), "12/100");
    ASSERT_NE(card(2), nullptr);
    EXPECT_EQ(card(2)->countPlayerLabel->text(), "0/100");
    ASSERT_TRUE(SendAndShow(kClub, R"({"pa":[12,4,0,8,3,28]})",
                            [&] { return club->games[5].currentPlayersInGame == 28; }));
    ASSERT_NE(card(3), nullptr);
    EXPECT_EQ(card(3)->countPlayerLabel->text(), "8/100");
    // The tank battles' card is on the second row: scrolled up to the top.
    club->gamesCollectionView->scrollToItem({0, 3}, ui::ScrollPosition::Top, false);
    Advance(0.1);

    // Join the tank battles, twice in a hurry: asked once; the server confirms.
    ASSERT_TRUE(PressJoinLeave(card(3)));
    ASSERT_TRUE(PressJoinLeave(card(3)));
    ASSERT_TRUE(ServerGot(kClub, 1));
    ASSERT_TRUE(SendAndShow(kClub, R"({"pa":[12,4,0,9,3,27],"t":1,"g":3})",
                            [&] { return club->games[3].isJoined == 1; }));
    ASSERT_NE(card(3), nullptr);
    EXPECT_EQ(card(3)->jounLeaveButton->currentTitle(), "ПОКИНУТЬ");
    EXPECT_EQ(card(3)->countPlayerLabel->text(), "9/100");
    EXPECT_EQ(club->informationView->helpLabel->text(), "Танковые баталии");

    // The charts: the server answers t 4 within the screen's wait.
    ASSERT_TRUE(Press(club->chartsButton.get()));
    ASSERT_TRUE(ServerGot(kClub, 2));
    ASSERT_TRUE(SendAndShow(kClub,
                            R"({"yt":[5,0,0,1,0,0],"yg":[12,0,0,30,0,0],"t0":["Maria_Sokolova",96,"Oleg_Frolov",71],)"
                            R"("t3":["Ivan_Petrov",30,"Petr_Orlov",22]})",
                            [&] { return club->currentPlayerNumbersTop.size() == 6; }));
    ASSERT_TRUE(AdvanceUntil([&] { return club->inCharts(); }));
    EXPECT_EQ(club->likeCellView->nameLabel->text(), "IVAN_PETROV");
    EXPECT_EQ(club->likeCellView->posistionLabel->text(), "5");
    EXPECT_EQ(club->youTakeTextLabel->text(), "5 место");
    ASSERT_EQ(club->gameTableView->numberOfRows(0), 2);
    // The names read whole on one line, their capitals at least 8 pixels tall.
    const double scale = club->view().window()->scale();
    std::vector<const ui::Label*> names = {club->likeCellView->nameLabel.get()};
    for (int r = 0; r < 2; ++r)
        if (auto* row = dynamic_cast<GamesTableViewCell*>(club->gameTableView->cellForRow({0, r})))
            names.push_back(row->nameLabel.get());
    ASSERT_EQ(names.size(), 3u);
    for (const ui::Label* name : names) {
        EXPECT_EQ(name->drawnLines(), Strings{name->text()});
        EXPECT_GE(name->drawnTextRect().height() * scale, 8) << name->text();
    }
    // The game list's names in one size.
    ASSERT_TRUE(Press(club->titleTableView->gameButton.get()));
    ASSERT_EQ(club->sortTableView->numberOfRows(0), 6);
    std::vector<double> sizes;
    for (int r = 0; r < 6; ++r)
        if (auto* row = dynamic_cast<SortTableViewCell*>(club->sortTableView->cellForRow({0, r})))
            sizes.push_back(row->gameNameLabel->effectiveFontSize());
    ASSERT_EQ(sizes.size(), 6u);
    for (double size : sizes)
        EXPECT_DOUBLE_EQ(size, sizes.front());

    ASSERT_TRUE(Press(club->backButton.get()));
    EXPECT_FALSE(club->inCharts());
    ASSERT_NE(card(3), nullptr);
    ASSERT_TRUE(PressJoinLeave(card(3)));
    ASSERT_TRUE(ServerGot(kClub, 3));
    ASSERT_TRUE(Press(club->exitButton.get()));
    ASSERT_TRUE(FramesUntil([] { return ScreenAs<ComputereClubViewController>(kClub) == nullptr; }));
    ASSERT_TRUE(ServerGot(kClub, 4));
    Settle();
    EXPECT_EQ(ReceivedTexts(kClub), (Strings{R"({"t":1,"g":3})", R"({"t":4})", R"({"t":2})", R"({"t":3})"}));
}

TEST_F(ServerDrivesClubAndRent, ARentFromStepsToTheServersClose)
{
    ASSERT_TRUE(SendAndShow(kRent, R"({"o":1})", [] { return ScreenAs<RentViewController>(kRent) != nullptr; }));
    auto* rent = ScreenAs<RentViewController>(kRent);
    ASSERT_NE(rent, nullptr);
    ASSERT_TRUE(rent->rightView.lock() && rent->leftView.lock() && rent->rendView.lock());
    ASSERT_TRUE(Press(rent->rightView.lock().get()));
    ASSERT_TRUE(Press(rent->rightView.lock().get()));
    ASSERT_TRUE(Press(rent->leftView.lock().get()));
    ASSERT_TRUE(Press(rent->rendView.lock().get()));
    ASSERT_TRUE(ServerGot(kRent, 4));
    // The server rents the car and closes the screen.
    ASSERT_TRUE(SendAndShow(kRent, R"({"c":1})", [] { return ScreenAs<RentViewController>(kRent) == nullptr; }));
    Settle();
    EXPECT_EQ(ReceivedTexts(kRent), (Strings{R"({"t":3})", R"({"t":3})", R"({"t":2})", R"({"t":1})"}));
}

TEST_F(ServerDrivesClubAndRent, LeavingTheRentClosesItAtOnce)
{
    ASSERT_TRUE(SendAndShow(kRent, R"({"o":1})", [] { return ScreenAs<RentViewController>(kRent) != nullptr; }));
    auto* rent = ScreenAs<RentViewController>(kRent);
    ASSERT_NE(rent, nullptr);
    ASSERT_TRUE(Press(rent->exitView.lock().get()));
    ASSERT_TRUE(FramesUntil([] { return ScreenAs<RentViewController>(kRent) == nullptr; }));
    ASSERT_TRUE(ServerGot(kRent, 1));
    Settle();
    EXPECT_EQ(ReceivedTexts(kRent), (Strings{R"({"t":0,"e":0})"}));
}

TEST_F(ServerDrivesClubAndRent, AQuickDoubleTapOnLeaveLeavesOnce)
{
    ASSERT_TRUE(SendAndShow(kRent, R"({"o":1})", [] { return ScreenAs<RentViewController>(kRent) != nullptr; }));
    auto* rent = ScreenAs<RentViewController>(kRent);
    ASSERT_NE(rent, nullptr);
    ASSERT_TRUE(DoubleTap(rent->exitView.lock().get()));
    ASSERT_TRUE(FramesUntil([] { return ScreenAs<RentViewController>(kRent) == nullptr; }));
    ASSERT_TRUE(ServerGot(kRent, 1));
    Settle();
    EXPECT_EQ(ReceivedTexts(kRent), (Strings{R"({"t":0,"e":0})"}));
}
