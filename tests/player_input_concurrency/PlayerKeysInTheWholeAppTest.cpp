// The player's keys in the whole app, headless, with the game thread running and joined to a
// test server on 127.0.0.1 in this process, on the sample town's square with a car 3 m to
// the player's right: keys go to the game as the window hands them over (the app's own key
// input), so a screen that keeps the fingers from the game keeps them too, and in the
// first-person view the enter key walks the player to the car's door and in. What the game
// does is read on the game thread (a step observer installed before the game starts and
// removed after it ended). The view puts its screen filter back to the time cycle's colour.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/screens/inventory/InventoryScreens.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/Pad.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/vehicles/Vehicle.h"
#include "tests/support/GameThreadWork.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;
using GUIID = GUIManager::GUIID;

constexpr int32_t kSedanModel = 400;
constexpr float kCarX = 6.0f, kCarY = -23.0f;

// The inventory as the run command's feed opens it.
constexpr const char* kInventory =
    R"({"o":1,"i":0,"n":"Ivan_Ivanov","lv":3,"id":7,"w":9,"mw":30,"s":72,"v":0,"ai":[1,1,0,3,2,1],"sl":30,)"
    R"("m":25000,"nm":5553535,"ps":100,"it":[4,1,0,5,3,1,6,2,2]})";

class PlayerKeysInTheWholeApp : public ServerOpensScreens {
protected:
    static void SetUpTestSuite()
    {
        RegisterInventoryScreens();
        GameSteps_SetObserver(RunWorkAndCountFrames, nullptr);
        // The player in the square facing north; the sedan 3 m to the right, facing north too,
        // its driver's door towards the player.
        JoinScriptOptions join = TownSquareSpawn();
        join.createVehicle = true;
        join.vehicle.model = kSedanModel;
        join.vehicle.x = kCarX;
        join.vehicle.y = kCarY;
        join.vehicle.z = 1.0f;
        join.vehicle.seat = -1;
        LaunchWorld("player-keys-test", join, true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }

    // A key pressed and let go as the window passes it: down for one display refresh.
    static bool TapKey(int32_t code)
    {
        gWorld->app->key(true, code);
        const bool ok = Frame();
        gWorld->app->key(false, code);
        return ok && GameFrames(3);
    }

    struct Seen {
        bool ped = false, inCar = false;
        CVector position{0.0f, 0.0f, 0.0f};
        int32_t cameraMode = 0;
        bool keyW = false;
        bool ducking = false;
    };
    static Seen Look()
    {
        auto seen = std::make_shared<Seen>();
        EXPECT_TRUE(OnGameThread([seen] {
            if (GetLocalPlayerPed()) {
                seen->ped = true;
                seen->inCar = LocalPlayersVehicle(kSedanModel) != nullptr;
                seen->position = GetLocalPlayerPosition();
                seen->ducking = GetLocalPlayerPed()->m_pedFlags.ducking;
            }
            seen->cameraMode = gCamera.ActiveMode();
            seen->keyW = CPad::NewKeyboard.words[static_cast<unsigned char>('W')] != 0;
        }));
        return *seen;
    }
};

// With the inventory open (the server's packet, as the feed sends it) W reaches nothing: the
// player stays where he stands. Once it is closed W reaches the game again; a key held as the
// screen opens is let go, as a finger is.
TEST_F(PlayerKeysInTheWholeApp, KeysStopWhileAScreenKeepsTheFingersFromTheGame)
{
    ASSERT_TRUE(FramesUntil([] { return Look().ped; }));
    ASSERT_TRUE(GameFrames(20));

    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, kInventory));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_USER_INVENTORY) != nullptr; }));
    const Seen before = Look();
    gWorld->app->key(true, 'W');
    ASSERT_TRUE(GameFrames(60));
    const Seen held = Look();
    gWorld->app->key(false, 'W');
    EXPECT_FALSE(held.keyW) << "W reached the game behind the inventory";
    EXPECT_LT((held.position - before.position).Magnitude(), 0.01f) << "the player moved behind the inventory";

    GUIManager::shared().closeAllInterfaces();
    ASSERT_TRUE(Closed(GUIID::DIALOG_USER_INVENTORY));
    gWorld->app->key(true, 'W');
    EXPECT_TRUE(FramesUntil([] { return Look().keyW; })) << "W reaches the game with no screen up";

    // Held as the inventory opens: let go.
    ASSERT_TRUE(Send(GUIID::DIALOG_USER_INVENTORY, kInventory));
    ASSERT_TRUE(FramesUntil([] { return GUIManager::shared().screen(GUIID::DIALOG_USER_INVENTORY) != nullptr; }));
    EXPECT_TRUE(FramesUntil([] { return !Look().keyW; })) << "W stayed held behind the inventory";
    gWorld->app->key(false, 'W');
    GUIManager::shared().closeAllInterfaces();
    ASSERT_TRUE(Closed(GUIID::DIALOG_USER_INVENTORY));
}

// In the first-person view on foot (V steps the view in to it) the enter key, F, walks the
// player to the car's door and into the driver's seat.
TEST_F(PlayerKeysInTheWholeApp, InTheFirstPersonViewTheEnterKeyGetsThePlayerIntoTheCar)
{
    ASSERT_TRUE(FramesUntil([] { return Look().ped; }));
    ASSERT_FALSE(Look().inCar) << "the player starts on foot";
    for (int tap = 0; tap < 6 && Look().cameraMode != 16; ++tap)
        ASSERT_TRUE(TapKey('V'));
    ASSERT_EQ(Look().cameraMode, 16) << "V never stepped in to the first-person view";
    ASSERT_TRUE(GameFrames(10));

    const Seen start = Look();
    ASSERT_TRUE(TapKey('F'));
    Seen now = start;
    for (int i = 0; i < 100 && !now.inCar; ++i) {
        ASSERT_TRUE(GameFrames(10));
        now = Look();
    }
    EXPECT_TRUE(now.inCar) << "still on foot at " << now.position.x << "," << now.position.y << " (from "
                           << start.position.x << "," << start.position.y << ")";
}

// C, the duck key of the defaults, crouches the player on foot and stands it up again.
TEST_F(PlayerKeysInTheWholeApp, TheDuckKeyCrouchesThePlayer)
{
    ASSERT_TRUE(FramesUntil([] { return Look().ped; }));
    if (Look().inCar) {  // left in the car by the enter-key test
        ASSERT_TRUE(TapKey('F'));
        ASSERT_TRUE(FramesUntil([] { return !Look().inCar; }));
    }
    ASSERT_TRUE(GameFrames(30));
    // The player stands on the ground, at one height over a game frame: the collision under
    // him streams in on its own thread, and a player still falling does not duck.
    ASSERT_TRUE(FramesUntil([] {
        const Seen before = Look();
        if (!GameFrames(1))
            return false;
        const Seen after = Look();
        return before.ped && after.ped && !after.inCar && std::fabs(after.position.z - before.position.z) < 0.001f;
    }));
    ASSERT_FALSE(Look().ducking);

    ASSERT_TRUE(TapKey('C'));
    EXPECT_TRUE(FramesUntil([] { return Look().ducking; })) << "C did not duck";
    ASSERT_TRUE(GameFrames(30));
    ASSERT_TRUE(TapKey('C'));
    EXPECT_TRUE(FramesUntil([] { return !Look().ducking; })) << "C did not stand the player up";
}

// With the aim key up the view puts its screen filter back every frame: to the time cycle's
// filter colour (200 grey at every hour and weather), type 2, not to black.
TEST_F(PlayerKeysInTheWholeApp, TheViewsScreenFilterIsTheTimeCyclesColour)
{
    ASSERT_TRUE(FramesUntil([] { return Look().ped; }));
    ASSERT_TRUE(GameFrames(10));
    struct Filter {
        int32_t red = -1, green = -1, blue = -1, type = -1;
    };
    auto seen = std::make_shared<Filter>();
    ASSERT_TRUE(OnGameThread([seen] {
        *seen = {gCamera.filterRed, gCamera.filterGreen, gCamera.filterBlue, gCamera.filterType};
    }));
    EXPECT_EQ(seen->red, 200);
    EXPECT_EQ(seen->green, 200);
    EXPECT_EQ(seen->blue, 200);
    EXPECT_EQ(seen->type, 2);
}

}  // namespace
