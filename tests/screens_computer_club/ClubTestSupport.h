#pragma once
// Opens the computer club the way the server does (through the real router and screen
// table), answers it and reads what it sent.

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/screens/computer_club/ComputerClubScreens.h"
#include "app/screens/computer_club/ComputereClubViewController.h"
#include "tests/support/OpenedScreen.h"

namespace clubfixture {
inline const char* const kOpening = R"({"o":1,"ps":[12,4,0,8,3,27],"yn":"Ivan_Petrov"})";
inline const char* const kCounts = R"({"pa":[12,4,0,8,3,27]})";
// The charts' data as the server answers t 4: places and wins per game, the top lists.
inline const char* const kCharts =
    R"({"yt":[2,7,0,1,12,3],"yg":[40,9,0,55,2,17],)"
    R"("t0":["Ivan_Petrov",120,"Maria_Sokolova",96,"Oleg_Frolov",71,"Anna_Kim",40],)"
    R"("t1":["Petr_Orlov",31,"Ivan_Petrov",9],"t2":[],"t3":["Ivan_Petrov",55],)"
    R"("t4":["Sergey_Popov",14,"Olga_Lebedeva",12,"Ivan_Petrov",2],)"
    R"("t5":["Dmitry_Volkov",88,"Elena_Smirnova",61,"Ivan_Petrov",17,"Nikita_Kuznetsov",15,"Pavel_Sidorov",9]})";
}  // namespace clubfixture

struct ClubHarness : OpenedScreen<ComputereClubViewController, GUIManager::GUIID::DIALOG_ENTERTAINMENT_SYSTEM> {
    explicit ClubHarness(uiharness::WindowPixels pixels) : OpenedScreen(pixels) { RegisterComputerClubScreens(); }
    ClubHarness() { RegisterComputerClubScreens(); }

    ComputereClubViewController* open(const std::string& opening = clubfixture::kOpening)
    {
        return OpenedScreen::open(opening);
    }
    ComputereClubViewController* club() { return screen(); }
    // A card's join/leave button, tapped on its upper half: the lower half hangs below the
    // card, where the card takes no touches.
    bool tapJoinLeave(int item)
    {
        auto* c = card(item);
        if (!c)
            return false;
        const ui::Rect r = h.frameInWindow(c->jounLeaveButton.get());
        const bool taken = h.tapAt({r.midX(), r.minY() + r.height() / 4});
        h.advance(0.1);
        return taken;
    }
    GamesCollectionViewCell* card(int item)
    {
        auto* c = club();
        return c ? dynamic_cast<GamesCollectionViewCell*>(c->gamesCollectionView->cellForItem({0, item})) : nullptr;
    }
    // The lobby as the server opens it for the player ownNick, the first two games' player
    // counts as given.
    ComputereClubViewController* openAs(const std::string& ownNick, const std::string& counts = "12,4")
    {
        return open(R"({"o":1,"ps":[)" + counts + R"(,0,8,3,27],"yn":")" + ownNick + R"("})");
    }
    // The charts asked for from the lobby and answered in time: game 0's top list (nick and
    // wins, in order) and the player's own wins there.
    struct Player {
        std::string nick, wins;
    };
    bool showCharts(ComputereClubViewController& c, const std::vector<Player>& top, const std::string& ownWins = "40")
    {
        if (!tap(c.chartsButton.get()))
            return false;
        std::string t0;
        for (const Player& p : top)
            t0 += (t0.empty() ? "\"" : ",\"") + p.nick + "\"," + p.wins;
        reply(R"({"yt":[2,7,0,1,12,3],"yg":[)" + ownWins + R"(,9,0,55,2,17],"t0":[)" + t0 + "]}");
        h.advance(0.5);
        return c.inCharts();
    }
    // The charts as the player opens them, with the server's answer in time.
    ComputereClubViewController* openCharts(const std::string& answer = clubfixture::kCharts)
    {
        auto* c = open();
        if (!c || !tap(c->chartsButton.get()))
            return nullptr;
        reply(answer);
        h.advance(0.3);
        h.clearPosts();
        return c;
    }
    // The charts opened so, with the game list dropped down from its button.
    ComputereClubViewController* openGameList()
    {
        auto* c = openCharts();
        if (!c || !tap(c->titleTableView->gameButton.get()))
            return nullptr;
        h.advance(0.5);
        return c;
    }
};

using Strings = std::vector<std::string>;
