// The per-frame touch logic: the controls on for the player's situation, presses read
// through the table in the frame they happen, the launch button and the voice button.

#include <functional>

#include "hud/ChatLog.h"
#include "src/core/Pad.h"
#include "src/core/RenderOptions.h"
#include "src/voice/VoiceChatClient.h"
#include "tests/core/SettingsTestSupport.h"
#include "tests/touch/TouchTestSupport.h"
#include "tools/worldgen/SampleWorld.h"

namespace {

// Checks the per-frame touch controls against a fake game world whose answers are plain fields. A
// test sets those fields, queues finger events and runs frames, then looks at which widget slots
// are enabled, what the input calls return, or what reached the world and the voice client. The
// fixture installs the world by address, so an edit to a field counts from the next frame. The
// clock moves only when a frame or a test moves it, which makes the timing exact. Steering mode,
// the server's show and hide flags and the chat are globals, so whatever changes them has to put
// them back before the next case or test.
struct SituationWorld : TouchTestWorld {
    bool exists = true, inVehicle = false, driver = false, swimming = false, appliedAnim = false;
    int32_t pedState = 0, weapon = 0, fireType = 0;
    uint32_t weaponFlags = 0;
    int32_t vehicleModel = -1, vehicleType = -1, nitroTimer = 0, driveMode = 0;
    float speed = 0.0f;
    bool nitro = false, hydraulics = false;
    uint32_t vehicleFlags = 0;
    std::vector<int32_t> driveModesSet;

    bool PedExists() override { return exists; }
    int32_t PedState() override { return pedState; }
    bool PedInVehicle() override { return inVehicle; }
    bool PedIsDriver() override { return driver; }
    bool PedSwimming() override { return swimming; }
    int32_t PedWeaponType() override { return weapon; }
    int32_t PedWeaponFireType() override { return fireType; }
    uint32_t PedWeaponFlags() override { return weaponFlags; }
    bool PedPlayingAppliedAnim() override { return appliedAnim; }
    int32_t LocalVehicleModel() override { return vehicleModel; }
    int32_t LocalVehicleType() override { return vehicleType; }
    float LocalVehicleSpeed() override { return speed; }
    bool LocalVehicleNitroFitted() override { return nitro; }
    int32_t LocalVehicleNitroTimer() override { return nitroTimer; }
    uint32_t LocalVehicleFlagBits() override { return vehicleFlags; }
    bool LocalVehicleHydraulicsFitted() override { return hydraulics; }
    // Only records the call: driveMode stays as the test set it. The list keeps order and repeats,
    // so a comparison with it also checks how often the mode was set.
    void SetLocalVehicleDriveMode(int32_t mode) override { driveModesSet.push_back(mode); }
    int32_t SpeedometerDriveMode() override { return driveMode; }
};

class TouchControls : public TouchFixture {
protected:
    // The layout file and the world have to be in place before TouchLayout_Apply, which sets up
    // the widgets the tests use.
    void SetUp() override
    {
        TouchFixture::SetUp();
        data = std::make_unique<TempDataDir>();
        data->Write("data/touchscreen.json", SampleWorld_TouchLayoutFile());
        TouchWorld_Set(&world);
        TouchLayout_Apply();
    }
    // The layout is shut down while its data directory still exists, and the base fixture goes
    // last, mirroring SetUp. The globals in between outlive the fixture and would otherwise leak
    // into the next test.
    void TearDown() override
    {
        TouchLayout_Shutdown();
        gTouchSteeringMode = 0;
        RenderOptions::showTouchControls.store(true);
        Chat_Clear();
        data.reset();
        TouchFixture::TearDown();
    }
    // Runs one frame. Queued finger events are drained first, so a Down or Up made just before the
    // call is seen in this very frame. The clock moves afterwards: at 1000, Process(20) runs its
    // frame at 1000 and leaves 1020 for the next.
    void Process(uint32_t ms = 20)
    {
        EventQueue_Drain();
        Skel_UpdateTouchState();
        TouchLayout_Process();
        CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + ms);
    }
    // The slots come out in ascending order and are compared as whole vectors, so an expected list
    // has to be ascending too. Slots without a widget are skipped.
    std::vector<int32_t> EnabledSlots() const
    {
        std::vector<int32_t> on;
        for (int32_t slot = 0; slot < kTouchWidgetCount; ++slot)
            if (gTouchWidgets[slot] && gTouchWidgets[slot]->IsEnabled())
                on.push_back(slot);
        return on;
    }
    // A finger down on the middle of the widget for a frame, then up; the press acts on
    // the frame it lifts.
    void Tap(int32_t slot)
    {
        const CWidget* w = gTouchWidgets[slot];
        // The widget must exist, and its place is read before the first of the two frames. Those
        // frames move the clock by 40 ms in all, which the voice tests allow for.
        const int x = int(w->pos.x + w->size.x / 2), y = int(w->pos.y + w->size.y / 2);
        Down(0, x, y);
        Process();
        Up(0);
        Process();
    }
    std::unique_ptr<TempDataDir> data;
    SituationWorld world;
};

// Every situation starts on foot, with no vehicle near, in an ordinary camera.
TEST_F(TouchControls, TheSituationPicksTheControlsShown)
{
    using W = SituationWorld;
    // These base sets are widget slot numbers in ascending order; most cases are written as a
    // difference from one of them.
    const std::vector<int32_t> onFoot = {0, 2, 3, 4, 5, 12, 25, 31};
    const std::vector<int32_t> driving = {0, 1, 2, 3, 4, 8, 9, 10, 12, 14, 25, 28, 29, 30, 31};
    // Sorts after appending because EnabledSlots is ascending. Duplicates are not removed, so
    // adding a slot the set already has would give a list that can never match.
    auto with = [](std::vector<int32_t> set, std::initializer_list<int32_t> more) {
        set.insert(set.end(), more);
        std::sort(set.begin(), set.end());
        return set;
    };
    // Keeps the order of what remains, so no sort is needed. A slot that is not in the set changes
    // nothing.
    auto without = [](std::vector<int32_t> set, std::initializer_list<int32_t> less) {
        for (int32_t slot : less)
            set.erase(std::remove(set.begin(), set.end(), slot), set.end());
        return set;
    };
    // Writes the model and the type, so a case that varies either must call this first and set its
    // own value afterwards.
    auto drive = [](W& w) {
        w.inVehicle = w.driver = true;
        w.vehicleModel = 400;
        w.vehicleType = 0;
    };
    // Shared by the voice cases through captured references, so it has to outlive the table; the
    // loop switches it on again after each case.
    CVoiceChatClient voice;
    struct Case {
        const char* name;
        std::function<void(W&)> setup;
        std::vector<int32_t> on;
        // Checked apart from the slots, since a widget can stay enabled while nothing is shown:
        // when the server hides everything, slot 3 is still on and this is false.
        bool visible = true;
    } cases[] = {
        {"on foot", [](W&) {}, onFoot},
        {"no ped: no sprint button", [](W& w) { w.exists = false; }, without(onFoot, {0})},
        {"ped state 22: no sprint button", [](W& w) { w.pedState = 22; }, without(onFoot, {0})},
        {"ped state 16: no sprint button", [](W& w) { w.pedState = 16; }, without(onFoot, {0})},
        {"the server hides the sprint button", [](W&) { gTouchHideAccelerate = true; }, without(onFoot, {0})},
        {"an instant-hit weapon", [](W& w) { w.weapon = 24, w.fireType = 1; }, with(onFoot, {6, 7})},
        {"a projectile weapon", [](W& w) { w.weapon = 16, w.fireType = 2; }, onFoot},
        {"an instant-hit weapon that fires only aimed, not aimed",
         [](W& w) { w.weapon = 24, w.fireType = 1, w.weaponFlags = 1; }, onFoot},
        {"the sniper rifle in the sniper camera", [](W& w) { w.weapon = 34, w.fireType = 1, w.activeCamMode = 7; },
         with(onFoot, {6, 7, 23, 24})},
        {"the sniper rifle in another camera", [](W& w) { w.weapon = 34, w.fireType = 1, w.activeCamMode = 4; },
         with(onFoot, {6, 7})},
        {"another weapon in the sniper camera", [](W& w) { w.weapon = 33, w.activeCamMode = 7; }, onFoot},
        {"weapons locked by the server", [](W& w) { w.weapon = 24, w.fireType = 1, w.weaponsBlocked = true; },
         without(onFoot, {5})},
        {"weapons locked, the extinguisher under the override",
         [](W& w) { w.weapon = 42, w.weaponsBlocked = w.weaponOverride = true; }, onFoot},
        {"weapons locked, the extinguisher without the override",
         [](W& w) { w.weapon = 42, w.weaponsBlocked = true; }, without(onFoot, {5})},
        {"the override alone locks nothing", [](W& w) { w.weapon = 24, w.fireType = 1, w.weaponOverride = true; },
         with(onFoot, {6, 7})},
        {"swimming", [](W& w) { w.swimming = true; }, with(without(onFoot, {5}), {22})},
        {"swimming with weapons locked", [](W& w) { w.swimming = w.weaponsBlocked = true; },
         with(without(onFoot, {5}), {22})},
        {"the server shows the baton", [](W&) { gTouchShowBaton = true; }, with(onFoot, {15})},
        {"voice chat on", [&voice](W& w) { w.voice = &voice; }, with(onFoot, {13})},
        {"voice chat off in the settings",
         [&voice](W& w) {
             // The world still offers a client here, so it is the setting alone that keeps slot 13
             // off.
             w.voice = &voice;
             voice.SetVoiceChatEnabled(false);
         },
         onFoot},
        {"a server-applied animation", [](W& w) { w.appliedAnim = true, w.weapon = 24, w.fireType = 1; },
         {3, 4, 12, 25, 31}},

        {"driving", drive, driving},
        {"driving, arrow steering",
         [&](W& w) {
             drive(w);
             gTouchSteeringMode = 1;
         },
         with(without(driving, {2}), {17, 18})},
        {"driving a boat: no horn",
         [&](W& w) {
             drive(w);
             w.vehicleType = 1;
         },
         without(driving, {10})},
        {"nitro fitted and ready",
         [&](W& w) {
             drive(w);
             // Slot 20 needs three things at once: nitro fitted, bit 0x10 set and the timer at 0.
             // The next two cases each break one of them.
             w.nitro = true, w.vehicleFlags = 0x10;
         },
         with(driving, {20})},
        {"nitro fitted, still running",
         [&](W& w) {
             drive(w);
             w.nitro = true, w.vehicleFlags = 0x10, w.nitroTimer = 300;
         },
         driving},
        {"nitro fitted, its flag bit clear",
         [&](W& w) {
             drive(w);
             // 0x08 is non-zero but lacks bit 0x10, so a check for just any flag would fail here.
             w.nitro = true, w.vehicleFlags = 0x08;
         },
         driving},
        {"hydraulics fitted",
         [&](W& w) {
             drive(w);
             w.hydraulics = true;
         },
         with(driving, {21})},
        {"the water cannon truck",
         [&](W& w) {
             drive(w);
             w.vehicleModel = 432;
         },
         with(driving, {6})},
        {"the fire truck", [&](W& w) { drive(w), w.vehicleModel = 407; }, with(driving, {6})},
        {"the fire truck, the server's cannon at 3",
         [&](W& w) { drive(w), w.vehicleModel = 407, w.cannonFlag = true, w.cannonValue = 3; }, with(driving, {6})},
        {"the fire truck, the server's cannon at 0",
         [&](W& w) { drive(w), w.vehicleModel = 407, w.cannonFlag = true, w.cannonValue = 0; }, driving},
        {"launch mode at a standstill", [&](W& w) { drive(w), w.driveMode = 1, w.speed = 0.1f; },
         {2, 3, 4, 12, 14, 19, 25, 31}},
        {"launch mode while moving", [&](W& w) { drive(w), w.driveMode = 1, w.speed = 0.11f; },
         {2, 3, 4, 12, 14, 25, 31}},
        {"launched", [&](W& w) { drive(w), w.driveMode = 2; }, {0, 2, 3, 4, 12, 14, 25, 31}},
        {"drive mode 3", [&](W& w) { drive(w), w.driveMode = 3; }, driving},
        {"a passenger", [](W& w) { w.inVehicle = true; }, {1, 3, 4, 12, 14, 25, 31}},
        {"a passenger, the server shows help-in",
         [](W& w) {
             // The driver field stays false, which is what makes this a passenger.
             w.inVehicle = true;
             gTouchShowHelpIn = true;
         },
         {1, 3, 4, 12, 14, 16, 25, 31}},

        {"ped state 55", [](W& w) { w.pedState = 55; }, {}, false},
        {"the net game not playing", [](W& w) { w.playing = false; }, {}, false},
        {"the fixed camera on a vehicle", [&](W& w) { drive(w), w.firstCamMode = 15; }, {}, false},
        {"the fixed camera on a vehicle at zoom 5", [&](W& w) { drive(w), w.firstCamMode = 15, w.carZoom = 5; },
         driving},
        {"the fixed camera on foot", [](W& w) { w.firstCamMode = 15; }, onFoot},
        {"the app's map over the game", [](W& w) { w.overlay = true; }, {}, false},
        {"the server hides everything", [](W&) { gTouchHideAll = true; }, {3}, false},
        {"an app screen over the game", [](W&) { RenderOptions::showTouchControls.store(false); }, {}, false},
        {"a chase camera not on the player", [](W& w) { w.activeCamMode = 18, w.followsPlayer = false; }, {3},
         false},
        {"a chase camera not on the player, spectating",
         [](W& w) { w.activeCamMode = 18, w.followsPlayer = false, w.spectating = true; }, {3, 4}, false},
        {"another camera not on the player", [](W& w) { w.followsPlayer = false; }, onFoot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.setup(world);
        Process();
        Process();  // the enter buttons settle on their own update
        EXPECT_EQ(EnabledSlots(), c.on);
        EXPECT_EQ(gTouchWidgetsVisible, c.visible);
        // Assigning over the object keeps its address, so the installed world stays valid while
        // each field returns to its default, the voice pointer included. The lines below restore
        // what lives outside the world; without them one case's flags would change the next case's
        // slots.
        world = SituationWorld{};
        voice.SetVoiceChatEnabled(true);
        ResetTouchWidgetFlags();
        gTouchSteeringMode = 0;
        RenderOptions::showTouchControls.store(true);
    }
}

TEST_F(TouchControls, ATapSetsAButtonForItsFrameAndTheStickDrivesWhileHeld)
{
    world.inVehicle = world.driver = true;
    // A frame before the finger lands, so that the driving controls are already on.
    Process();
    const CWidget* brake = gTouchWidgets[kWidgetBrake];
    const int bx = int(brake->pos.x + brake->size.x / 2), by = int(brake->pos.y + brake->size.y / 2);
    Down(0, bx, by);
    Process();
    CVector2D out;
    // Held and pressed are opposites here: while the finger is down the input reads true and the
    // press false, and on the lifting frame they swap.
    EXPECT_TRUE(WidgetGetInput(kWidgetBrake, &out));
    EXPECT_FALSE(WidgetWasPressed(kWidgetBrake));
    Up(0);
    Process();
    EXPECT_FALSE(WidgetGetInput(kWidgetBrake, &out));
    EXPECT_TRUE(WidgetWasPressed(kWidgetBrake));
    // The press lasts one frame, so a further frame without a finger clears it.
    Process();
    EXPECT_FALSE(WidgetWasPressed(kWidgetBrake));

    // The pad's controls off: nothing takes the finger.
    CPad::GetPad(0)->disabled = 1;
    Down(0, bx, by);
    Process();
    EXPECT_FALSE(WidgetGetInput(kWidgetBrake, &out));
    // The pad is shared with other tests, so it is enabled again.
    CPad::GetPad(0)->disabled = 0;
}

TEST_F(TouchControls, TheLaunchButtonLaunchesOnlyInLaunchMode)
{
    world.inVehicle = world.driver = true;
    world.vehicleModel = 400;
    world.driveMode = 1;
    // The speed is still 0, and the button has to be on before it can be tapped.
    Process();
    Tap(kWidgetLaunch);
    // The fake stays in mode 1 through both frames of the tap, so a button that acted twice would
    // give {2, 2} and fail.
    EXPECT_EQ(world.driveModesSet, std::vector<int32_t>{2});
}

TEST_F(TouchControls, AnAimToggleKeepsItsButtonThroughAServerAppliedAnimation)
{
    world.weapon = 24;  // a firearm: the aim button toggles
    world.fireType = 1;
    Process();
    Tap(kWidgetAimMeleeGun);
    world.appliedAnim = true;
    Process();
    Process();
    // The situation table has both firearm buttons off during such an animation. Here the aim
    // toggle is on, and it keeps only its own button; the gun button still goes.
    EXPECT_TRUE(gTouchWidgets[kWidgetAimMeleeGun]->IsEnabled());
    EXPECT_FALSE(gTouchWidgets[kWidgetGun]->IsEnabled());
    Tap(kWidgetAimMeleeGun);  // toggled off
    Process();
    EXPECT_FALSE(gTouchWidgets[kWidgetAimMeleeGun]->IsEnabled());
}

TEST_F(TouchControls, TheVoiceButtonSwitchesTheMicrophone)
{
    const std::string disconnected = "[VOICE] You are disconnected";
    struct Case {
        const char* name;
        int32_t state, muteSeconds;
        std::vector<uint32_t> tapsAfterMs;  // each tap's gap after the previous frame
        bool micOn, altActive;
        int32_t disconnectedLines;
    } cases[] = {
        {"connected: on", 14, 30, {300}, true, true, 0},
        {"a second tap soon after is ignored", 14, 30, {300, 100}, true, true, 0},
        {"a second tap 250 ms on switches off", 14, 30, {300, 250}, false, false, 0},
        {"disconnected: a line and off", 0, 30, {300}, false, false, 1},
        {"closed by the server: a line and off", 20, 30, {300}, false, false, 1},
        {"mutemicro 0: off in the same frame", 14, 0, {300}, false, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case, so a microphone left on does not carry over.
        CVoiceChatClient voice;
        voice.state = c.state;
        voice.SetMicAutoMuteSeconds(c.muteSeconds);
        world.voice = &voice;
        // The clock runs on from case to case, so the controls' own state is reset along with the
        // client.
        TouchControls_Reset();
        Process();
        for (uint32_t gap : c.tapsAfterMs) {
            // The lift lands exactly the gap after the previous frame. With that frame at 0 the
            // clock stands at 20; a gap of 250 moves it to 230, the finger goes down at 230 and
            // lifts at 250. A gap under 40 would set the clock back.
            CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + gap - 40);  // a tap is 2 frames
            Tap(kWidgetVoice);
        }
        EXPECT_EQ(voice.IsTalking(), c.micOn);
        EXPECT_EQ(gTouchWidgets[kWidgetVoice]->altActive, c.altActive);
        int32_t lines = 0;
        for (const auto& line : Chat_Lines())
            for (const ChatSegment& s : line)
                lines += s.text == disconnected;
        EXPECT_EQ(lines, c.disconnectedLines);
        // The client dies at the end of this pass, so the world must let go of it first; the frame
        // then runs the controls without one.
        world.voice = nullptr;
        Process();
        // Otherwise the second disconnected case would count the first one's line as well and find
        // 2.
        Chat_Clear();
    }
}

TEST_F(TouchControls, AnOpenMicrophoneGoesOffAfterTheMuteTime)
{
    CVoiceChatClient voice;
    voice.state = 14;
    voice.SetMicAutoMuteSeconds(2);
    world.voice = &voice;
    Process();
    // Puts the tap well clear of the frame before it, as in the cases above, so that it is not
    // ignored.
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 300);
    Tap(kWidgetVoice);
    ASSERT_TRUE(voice.IsTalking());
    // It came on at the lifting frame, 20 ms ago.
    CTimer::SetTimeInMilliseconds(CTimer::GetTimeInMilliseconds() + 1959);
    Process(21);
    EXPECT_TRUE(voice.IsTalking()) << "1999 ms after it came on";
    // Counted from the lifting frame, the clock has moved 20 + 1959 + 21 = 2000 ms, so this frame
    // is the one that reaches the 2 second mute time.
    Process();
    EXPECT_FALSE(voice.IsTalking());
    EXPECT_FALSE(gTouchWidgets[kWidgetVoice]->altActive);
    // The client is a local and is gone before TearDown runs, so the world must not keep its
    // address.
    world.voice = nullptr;
}

}  // namespace
