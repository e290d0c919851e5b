// The test server ends the session while the faction screen and its staff page are open:
// the app closes every screen and frees it, and a whole-app wait from then on fails at once
// saying why, without reading the freed screens.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <memory>

#include "app/screens/faction/MainScreenViewController.h"
#include "tests/screens_family/ServedFactionCatalogues.h"
#include "tests/screens_family_concurrency/ServerDrivesFamilyScreens.h"

namespace wholeapp {

using ServerEndsTheSession = ServerDrivesFamilyScreens;

TEST_F(ServerEndsTheSession, EveryScreenClosesAndIsFreedAndTheNextWaitSaysWhy)
{
    ServedFactionCatalogues catalogues;
    const GUIID id = GUIID::DIALOG_FRACTIONS;
    std::weak_ptr<MainScreenViewController> faction = OpenFaction();
    ASSERT_FALSE(faction.expired());
    ASSERT_TRUE(SendUtf8(id, familyfixture::kStaffList));
    ASSERT_TRUE(SendAndShow(id, familyfixture::kStaffPage, [&] {
        const auto f = faction.lock();
        return f && f->controlVC;
    }));
    std::weak_ptr<ui::ViewController> staff = faction.lock()->controlVC;

    gWorld->server->Disconnect(client, true);
    // A wait for what only the faction screen could show.
    EXPECT_NONFATAL_FAILURE(EXPECT_FALSE(FramesUntil([&] {
                                const auto f = faction.lock();
                                return f && f->tokenStore;
                            })),
                            "the test server ended the client's session");
    for (int frame = 0; frame < 600 && GUIManager::shared().screen(id); ++frame)
        ASSERT_TRUE(Frame());
    // The app's timers and the game's frames go on over the closed screens.
    Advance(1.0);
    for (int frame = 0; frame < 10; ++frame)
        ASSERT_TRUE(Frame());
    EXPECT_EQ(GUIManager::shared().screen(id), nullptr);
    EXPECT_TRUE(faction.expired()) << "something still holds the closed faction screen";
    EXPECT_TRUE(staff.expired()) << "something still holds the closed staff page";
    EXPECT_FALSE(FramesUntil([] { return true; })) << "a wait after the session ended";
}

}  // namespace wholeapp
