// A finger held on the move stick drives the spawned player's ped over the sample world's
// town, and a second game controller's HUD button hides the HUD with its minimap, in the
// whole app headless, with the game thread running and joined to a test server in this
// process. What the game does is read on the game thread (a step
// observer installed before the game starts and removed after it ended) and handed over
// under a lock.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <vector>

#include "hud/Hud.h"
#include "platform/ui/Window.h"
#include "src/camera/Camera.h"
#include "src/core/GameSteps.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/skel/apple/ios.h"
#include "src/touch/TouchLayout.h"
#include "src/touch/Widget.h"
#include "tests/support/HeadlessAppWithServer.h"

namespace {

using namespace wholeapp;

constexpr float kPi = 3.14159265f;

// The game as the observer last saw it, after the touch controls' and the pads' frame.
struct GameView {
    int frames = 0;
    bool ped = false;
    float x = 0.0f, y = 0.0f, z = 0.0f;
    float heading = 0.0f, moveInput = 0.0f;
    float orientation = 0.0f;  // the camera's: the stick turns with it
    float cameraX = 0.0f, cameraY = 0.0f, cameraZ = 0.0f;
    bool stickOn = false;
    float stickX = 0.0f, stickY = 0.0f, stickW = 0.0f, stickH = 0.0f;
    bool hudShown = false;
};
std::mutex gViewMutex;
GameView gView;

void ObserveGame(GameStep step, const char*, void*)
{
    if (step != GameStep::CSkyDome_UpdateStarfield)  // the step after the pads' update
        return;
    GameView v;
    if (CPlayerPed* ped = GetLocalPlayerPed()) {
        v.ped = true;
        v.x = ped->GetPosition().x;
        v.y = ped->GetPosition().y;
        v.z = ped->GetPosition().z;
        v.heading = ped->m_heading;
        v.moveInput = ped->m_moveInput;
    }
    v.orientation = gCamera.orientation;
    v.cameraX = gCamera.GetPosition().x;
    v.cameraY = gCamera.GetPosition().y;
    v.cameraZ = gCamera.GetPosition().z;
    v.hudShown = CHud::ms_shown;
    if (CWidget* stick = gTouchWidgets[kWidgetMove]) {
        v.stickOn = stick->IsEnabled();
        v.stickX = stick->pos.x;
        v.stickY = stick->pos.y;
        v.stickW = stick->size.x;
        v.stickH = stick->size.y;
    }
    std::lock_guard<std::mutex> lock(gViewMutex);
    v.frames = gView.frames + 1;
    gView = v;
}

GameView View()
{
    std::lock_guard<std::mutex> lock(gViewMutex);
    return gView;
}

// Frames until the game thread has run n more frames.
bool GameFrames(int n)
{
    const int until = View().frames + n;
    return FramesUntil([until] { return View().frames >= until; });
}

float WrapAngle(float a) { return std::remainder(a, 2.0f * kPi); }

// A push of the finger from where it landed on the stick, in pixels, and the heading it
// asks for against the camera's orientation (radians, growing to the left).
struct Push {
    const char* name;
    double dx, dy;
    float heading;
};
const Push kPushUp = {"up: away from the camera", 0.0, -50.0, 0.0f};
const Push kPushes[] = {
    kPushUp,
    {"left", -50.0, 0.0, kPi / 2},
    {"right", 50.0, 0.0, -kPi / 2},
};

// How far the ped's heading is off the one the push asks for, against the camera's
// orientation of the same frame (the camera swings after the ped).
float OffCourse(const Push& push, const GameView& v) { return WrapAngle(v.heading - (push.heading - v.orientation)); }

class MoveStickInTheTown : public HeadlessAppWithServer {
protected:
    static void SetUpTestSuite()
    {
        GameSteps_SetObserver(ObserveGame, nullptr);
        // In the open square in the middle of the town.
        JoinScriptOptions join = TownSquareSpawn();
        join.spawnSkin = 20;
        // The sample world in the files folder the game reads, as the run command writes it.
        LaunchWorld("touch-walk-test", join, true);
    }
    static void TearDownTestSuite()
    {
        EndWorld();  // the game thread has ended
        GameSteps_SetObserver(nullptr, nullptr);
    }
    void SetUp() override
    {
        HeadlessAppWithServer::SetUp();
        if (HasFatalFailure() || IsSkipped())
            return;
        // The player stands still on the ground with the stick shown: at one height in two
        // of the game's frames (two looks that saw no game frame between them prove nothing).
        GameView last;
        ASSERT_TRUE(FramesUntil([&] {
            const GameView v = View();
            if (v.frames == last.frames)
                return false;
            const bool settled = v.ped && last.ped && v.stickOn && v.moveInput == 0.0f && std::fabs(v.z - last.z) < 0.001f;
            last = v;
            return settled;
        })) << "no player standing still with the stick shown";
    }

    // The finger lands in the middle of the stick's area, moves by the push and is held
    // until done() (bounded); the view then.
    static GameView Hold(const Push& push, const std::function<bool(const GameView&)>& done)
    {
        ui::Window& window = *gWorld->app->window();
        const GameView start = View();
        const double x = start.stickX + start.stickW * 0.5, y = start.stickY + start.stickH * 0.5;
        const int id = gWorld->nextTouch++;
        window.touchBegan(id, x, y);
        GameFrames(2);
        window.touchMoved(id, x + push.dx, y + push.dy);
        FramesUntil([&] { return done(View()); }, std::chrono::seconds(300));
        const GameView held = View();
        window.touchEnded(id, x + push.dx, y + push.dy);
        // The ped comes to a stop before the next push.
        FramesUntil([] { return View().moveInput == 0.0f; }, std::chrono::seconds(300));
        return held;
    }
};

TEST_F(MoveStickInTheTown, AFingerPushingTheStickUpSetsThePlayerGoingAwayFromTheCamera)
{
    const GameView held =
        Hold(kPushUp, [](const GameView& v) { return v.moveInput > 0.5f && std::fabs(OffCourse(kPushUp, v)) < 0.05f; });
    EXPECT_GT(held.moveInput, 0.5f);
    EXPECT_NEAR(OffCourse(kPushUp, held), 0.0f, 0.05f) << "heading " << held.heading << ", camera " << held.orientation;
    EXPECT_EQ(View().moveInput, 0.0f) << "stopped once the finger lifted";
}

// Each push moves the player that way, as seen from the camera when the finger landed.
// The follow camera swings behind the ped as it turns and a sideways push turns by the
// stick's share of a quarter turn against the camera's front, so sideways paths curve.
TEST_F(MoveStickInTheTown, AFingerHeldOnTheStickWalksThePlayerThatWay)
{
    for (const Push& push : kPushes) {
        SCOPED_TRACE(push.name);
        const GameView before = View();
        const GameView held =
            Hold(push, [&](const GameView& v) { return std::hypot(v.x - before.x, v.y - before.y) > 3.0f; });
        // Heading h looks along (-sin h, cos h).
        const float h = push.heading - before.orientation;
        const float dirX = -std::sin(h), dirY = std::cos(h);
        const float mx = held.x - before.x, my = held.y - before.y;
        EXPECT_GT(mx * dirX + my * dirY, 1.0f) << "moved (" << mx << ", " << my << ")";
        EXPECT_EQ(View().moveInput, 0.0f) << "stopped once the finger lifted";
    }
}

// The HUD button of a second game controller (the debug pad's button 12) switches the HUD
// off: with its disc the minimap's town and the player's mark go too. At 844 x 390 a design
// unit is 0.8125 pixels: the minimap's centre is (130, 83), its circle 40 pixels across.
// What the scene shows behind the disc once it is gone follows where the player stands and
// the camera looks (a street lamp's white head can be there), so the check is on the
// minimap's own pixels: with the camera at rest the scene stays put, and a mark or a town
// still drawn would keep their colours exactly.
struct MinimapPixels {
    std::vector<size_t> mark;  // white, in the mark's square at the centre
    std::vector<size_t> town;  // the town's colours on the radar tiles, inside the circle
};
MinimapPixels FindMinimap(const std::vector<uint8_t>& pixels)
{
    const size_t width = size_t(gWorld->app->view().Width());
    MinimapPixels found;
    auto near = [](const uint8_t* p, int r, int g, int b) {
        return std::abs(p[0] - r) <= 16 && std::abs(p[1] - g) <= 16 && std::abs(p[2] - b) <= 16;
    };
    for (int y = 63; y < 103; ++y)
        for (int x = 110; x < 150; ++x) {
            const size_t at = (size_t(y) * width + size_t(x)) * 4;
            const uint8_t* p = &pixels[at];
            const bool centre = x >= 124 && x < 136 && y >= 77 && y < 89;
            if (centre && p[0] > 220 && p[1] > 220 && p[2] > 220)
                found.mark.push_back(at);
            if (near(p, 90, 94, 102) || near(p, 0xA8, 0x9C, 0x8C) || near(p, 0xC8, 0xCE, 0xD6))
                found.town.push_back(at);
        }
    return found;
}

// How many of the pixels show the same colour in the two pictures.
size_t Kept(const std::vector<size_t>& at, const std::vector<uint8_t>& before, const std::vector<uint8_t>& after)
{
    size_t kept = 0;
    for (size_t i : at)
        kept += before[i] == after[i] && before[i + 1] == after[i + 1] && before[i + 2] == after[i + 2];
    return kept;
}

// Frames until the camera stands still: its place and orientation the same in two of the
// game's frames (the follow camera swings on behind the player after a walk).
bool CameraAtRest()
{
    GameView last;
    return FramesUntil([&] {
        const GameView v = View();
        if (v.frames == last.frames)
            return false;
        const float turned = std::fabs(WrapAngle(v.orientation - last.orientation));
        const float moved = std::hypot(v.cameraX - last.cameraX, v.cameraY - last.cameraY, v.cameraZ - last.cameraZ);
        const bool still = last.frames > 0 && turned < 1e-5f && moved < 1e-4f;
        last = v;
        return still;
    });
}

// A quick press: one report with the button down, then the one with it up, as the window
// sends them (a report lasts one game frame, so a held button is one report a poll).
void PressHudButton()
{
    uint8_t buttons[16] = {};
    buttons[11] = 1;  // button 12
    Skel_PostPadButtons(1, buttons);
    GameFrames(2);
    buttons[11] = 0;
    Skel_PostPadButtons(1, buttons);
    GameFrames(2);
}

TEST_F(MoveStickInTheTown, TheHudSwitchedOffTakesTheMinimapsTownAndMarkWithIt)
{
    ASSERT_TRUE(View().hudShown);
    ASSERT_TRUE(CameraAtRest()) << "the camera never came to rest";
    ASSERT_TRUE(GameFrames(3));
    const std::vector<uint8_t> on = gWorld->app->view().ReadPixels();
    const MinimapPixels minimap = FindMinimap(on);
    EXPECT_GT(minimap.mark.size(), 12u) << "the player's mark at the minimap's centre";
    EXPECT_GT(minimap.town.size(), 400u) << "the town around the player";
    PressHudButton();
    ASSERT_FALSE(View().hudShown) << "the button switched the HUD off";
    ASSERT_TRUE(GameFrames(3));
    const std::vector<uint8_t> off = gWorld->app->view().ReadPixels();
    PressHudButton();
    EXPECT_TRUE(View().hudShown) << "and on again";
    EXPECT_LT(Kept(minimap.mark, on, off), 3u) << "the mark stayed without the disc";
    EXPECT_LT(Kept(minimap.town, on, off) * 4, minimap.town.size()) << "the town map stayed without the disc";
}

}  // namespace
