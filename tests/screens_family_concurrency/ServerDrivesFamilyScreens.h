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
#include "tests/screens_family/FamilyFixture.h"
#include "tests/support/HeadlessAppWithServer.h"

class StaffViewController;

namespace wholeapp {

using GUIID = GUIManager::GUIID;
using Strings = std::vector<std::string>;

class ServerDrivesFamilyScreens : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterFamilyScreens();
        RegisterFactionScreens();
        LaunchWorld("familyscreens-test");
    }
    static void TearDownTestSuite() { EndWorld(); }

    // Lets the clocks run on and the frames go round, so that a late extra message would arrive.
    static void Settle() { ServerOpensScreens::Settle(6); }

    // A header button: the tap, then its press animation.
    static bool Press(const ui::View* v)
    {
        const bool taken = Tap(v);
        Advance(0.15);
        return taken;
    }

    // The faction screen opened by the server with the player's progress and tokens (null,
    // with a failure, when it does not show). The test holds it: a screen the app closes
    // under a test (a lost connection closes them all) stays readable until the test ends.
    std::shared_ptr<MainScreenViewController> OpenFaction()
    {
        const GUIID id = GUIID::DIALOG_FRACTIONS;
        const auto shown = SendAndShow(id, familyfixture::kFaction,
                                       [&] { return ScreenAs<MainScreenViewController>(id) != nullptr; });
        EXPECT_TRUE(shown);
        return shown ? Held<MainScreenViewController>(id) : nullptr;
    }

    // The faction screen opened, the staff list and page sent and the first member's details
    // (Иван_Орлов), which the page asks for, shown: both screens held in faction and staff.
    // Defined with the faction tests that take it; under ASSERT_NO_FATAL_FAILURE.
    void OpenStaffOnIvan(std::shared_ptr<MainScreenViewController>& faction,
                         std::shared_ptr<StaffViewController>& staff);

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
};

}  // namespace wholeapp
