// Choosing the mode each frame: zoom levels on foot and in vehicles, the vehicle's own
// views, tall vehicles, the landmark, death and arrest, and the switch timings.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "CameraTestSupport.h"
#include "src/core/Pad.h"
#include "src/world/Entity.h"
#include "src/world/References.h"

namespace {

// A bare entity with a chosen type, used for the player's ped, the car, the cop and the foe.
// Everything else the camera asks about them is answered by PlayerWorld.
class Body : public CEntity {
public:
    explicit Body(eEntityType type) { SetType(type); }
};

// The world as the camera sees it, answered from public fields that a test changes between frames.
// The vehicle queries ignore which entity they are asked about, so the answers describe whichever
// vehicle is current.
class PlayerWorld : public CameraServices {
public:
    CEntity* ped = nullptr;
    CEntity* vehicle = nullptr;
    int32_t pedState = 0;
    int32_t vehicleType = 0, vehicleKind = 1, model = 400;
    float boxHeight = 1.5f;
    uint32_t zoneFlags = 0;
    bool spectating = false;
    std::vector<CEntity*> nearby;
    // Runs parallel to nearby: PedState reads it at the index of the matching ped, so both lists
    // must be filled with the same length and order.
    std::vector<int32_t> nearbyStates;
    std::vector<int32_t> sounds;
    CEntity* lockedOn = nullptr;
    int32_t lockedOnState = 0;

    CEntity* LocalPlayerPed() override { return ped; }
    CEntity* LocalPlayerVehicle() override { return vehicle; }
    CEntity* PedTargetPed(CEntity*) override { return lockedOn; }
    // The locked-on ped is matched first, then the nearby ones. Any other entity, null included,
    // gets the player's own state, so a ped a test adds must be registered in one of those places
    // to have a state of its own.
    int32_t PedState(CEntity* e) override
    {
        if (e && e == lockedOn)
            return lockedOnState;
        for (size_t i = 0; i < nearby.size(); ++i)
            if (nearby[i] == e)
                return nearbyStates[i];
        return pedState;
    }
    int32_t VehicleType(CEntity*) override { return vehicleType; }
    int32_t VehicleKind(CEntity*) override { return vehicleKind; }
    int32_t ModelIndex(CEntity*) override { return model; }
    float VehicleBoxHeight(CEntity*) override { return boxHeight; }
    uint32_t AttributeZoneFlagsAt(const CVector&) override { return zoneFlags; }
    bool LocalPlayerSpectating() override { return spectating; }
    int32_t NearbyPedCount(CEntity*) override { return static_cast<int32_t>(nearby.size()); }
    CEntity* NearbyPed(CEntity*, int32_t i) override { return nearby[static_cast<size_t>(i)]; }
    void PlayFrontEndSound(int32_t sound, int32_t) override { sounds.push_back(sound); }
    // Nothing ever blocks the view: the hit entity is cleared and the hit point is left untouched,
    // so the camera's placement depends on the scripted positions alone.
    bool WorldLineTest(const CVector&, const CVector&, uint32_t, CEntity*, CVector&, CEntity*& e) override
    {
        e = nullptr;
        return false;
    }
    bool WorldCeilingTest(const CVector&, float, float&) override { return false; }
};

// Gives every test a player on foot at (0, 0, 1) in an empty world with a freshly initialised
// camera. Tests then script world_ or the pad, run gCamera.Update and read the mode that was
// chosen.
class ModeSelection : public CameraStateGuard {
protected:
    void SetUp() override
    {
        CameraStateGuard::SetUp();
        CReferences::Init();
        // The pad and the camera option are globals that the tests write to, so they are copied
        // here and put back in TearDown.
        pad_ = *CPad::GetPad(0);
        option_ = gbPlayerCameraOption;
        SetScreen(640, 480);
        world_.ped = &ped_;
        ped_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        car_.SetPosition(CVector(0.0f, 0.0f, 1.0f));
        CameraServices_Set(&world_);
        CCam_RegisterBuiltInProcessors();
        // Runs once the ped, the services and the processors are in place, so the camera starts
        // out with a player to follow.
        gCamera.Init();
    }
    void TearDown() override
    {
        *CPad::GetPad(0) = pad_;
        gbPlayerCameraOption = option_;
        // The bodies are members that die with the fixture, so the services stop handing them out
        // before the base class cleans up.
        world_.ped = world_.vehicle = nullptr;
        CameraStateGuard::TearDown();
    }
    // Puts the player in the car and initialises the camera again, so that the test starts in the
    // vehicle and not with a change over from the view on foot.
    void Drive()
    {
        world_.vehicle = &car_;
        gCamera.Init();
    }
    // One frame with a key pressed on it (channel 22 zooms out, 13 in).
    void FrameWithKey(int32_t channel)
    {
        CPad* pad = CPad::GetPad(0);
        // A new press is a channel that was 0 in the previous state and is 255 in the current one.
        // Both are written here because nothing else in the frame moves the pad on, and the
        // channel is cleared afterwards so that a later plain Update does not see the key again.
        pad->previousState.channels[channel] = 0;
        pad->currentState.channels[channel] = 255;
        gCamera.Update();
        pad->currentState.channels[channel] = 0;
    }
    Body ped_{ENTITY_TYPE_PED};
    Body car_{ENTITY_TYPE_VEHICLE};
    PlayerWorld world_;
    CPad pad_;
    bool option_ = true;
};

constexpr int32_t kZoomIn = 13;
constexpr int32_t kZoomOut = 22;

TEST_F(ModeSelection, OnFootZoomStopsAtItsEndsAndLevelZeroIsFirstPerson)
{
    struct Press {
        int32_t key;
        bool spectating;
        int32_t level;
        int32_t mode;
    };
    // The rows run in order without a new Init, so each starts from the level the row before it
    // left. Zooming in at level 0 stays at 0, and zooming out at level 3 stays at 3. The last row
    // returns to 0 although its key zooms out, because the end of spectating brings the stored
    // level back.
    const Press presses[] = {
        {kZoomOut, false, 3, 4}, {kZoomOut, false, 3, 4}, {kZoomOut, false, 3, 4}, {kZoomIn, false, 2, 4},
        {kZoomIn, false, 1, 4},  {kZoomIn, false, 0, 16}, {kZoomIn, false, 0, 16},
        // Spectating forbids first person; the level comes back to it afterwards.
        {kZoomIn, true, 3, 4},   {kZoomOut, true, 3, 4},  {kZoomOut, false, 0, 16},
    };
    int i = 0;
    for (const Press& p : presses) {
        world_.spectating = p.spectating;
        FrameWithKey(p.key);
        EXPECT_EQ(gCamera.pedZoomLevel, p.level) << i;
        EXPECT_EQ(gCamera.ActiveMode(), p.mode) << i;
        EXPECT_EQ(gCamera.firstPersonOnFoot, p.mode == 16) << i;
        ++i;
    }
    // The zoom eases to the level's offset by 0.12 a time step.
    gCamera.pedZoomLevel = 3;
    // Starting from 0 with a target of 2.9 leaves the target far out of reach of one frame, so the
    // value afterwards is exactly one step.
    gCamera.pedZoom = 0.0f;
    gCamera.Update();
    EXPECT_FLOAT_EQ(gCamera.pedZoomTarget, 2.9f);
    EXPECT_FLOAT_EQ(gCamera.pedZoom, 0.12f);
}

TEST_F(ModeSelection, EachVehicleHasItsViewAndZoomOutFromFarIsFirstPerson)
{
    Drive();
    struct Case {
        int32_t type, model, kind;
        int32_t mode;
        float zoomAtLevel2;
    };
    // The zoom target at the same level differs by vehicle: 1.0 for type 0, 1.4 for type 5, 1.9
    // for model 460. Model 453 shares type 1 with model 460 but gets mode 22 and 6.49, so the type
    // alone does not decide the view.
    const Case cases[] = {
        {0, 400, 1, 18, 1.0f}, {5, 461, 2, 18, 1.4f}, {6, 444, 1, 18, 1.0f}, {8, 471, 1, 18, 1.0f},
        {1, 460, 5, 18, 1.9f}, {1, 453, 4, 22, 6.49f},
    };
    for (const Case& c : cases) {
        world_.vehicleType = c.type;
        world_.model = c.model;
        world_.vehicleKind = c.kind;
        gCamera.carZoomLevel = 2;
        gCamera.Update();
        EXPECT_EQ(gCamera.ActiveMode(), c.mode) << c.type << "/" << c.model;
        EXPECT_FLOAT_EQ(gCamera.carZoomTarget, c.zoomAtLevel2) << c.type << "/" << c.model;
    }
    // Type 0 and kind 1 again, as in the first row, so that the view outside is mode 18 and not
    // the 22 of the last row.
    world_.vehicleType = 0;
    world_.vehicleKind = 1;
    // In a vehicle the levels wrap round: zooming out goes from 3 to 0, which is first person, and
    // then from 0 to 1.
    gCamera.carZoomLevel = 3;
    FrameWithKey(kZoomOut);
    EXPECT_EQ(gCamera.carZoomLevel, 0);
    EXPECT_EQ(gCamera.ActiveMode(), 16);
    FrameWithKey(kZoomOut);
    EXPECT_EQ(gCamera.carZoomLevel, 1);
    // Coming out of first person the on-foot level is put back first, the table next frame.
    EXPECT_EQ(gCamera.pedZoomLevel, 2);
    gCamera.Update();
    EXPECT_FLOAT_EQ(gCamera.carZoomTarget, -1.0f);
    EXPECT_EQ(gCamera.ActiveMode(), 18);
}

TEST_F(ModeSelection, TallVehiclesInMarkedZonesAreSeenFromTheSeat)
{
    Drive();
    struct Case {
        float height;
        uint32_t zone;
        int32_t mode;
        bool tall;
    };
    // Both the height and the zone flag are needed. The limit lies between 3.0 and 3.026, and 3.5
    // without the flag stays outside. The second row also shows that the seat view is left again,
    // since there is no Init between rows.
    const Case cases[] = {{3.026f, 4, 16, true}, {3.0f, 4, 18, false}, {3.5f, 0, 18, false}};
    for (const Case& c : cases) {
        world_.boxHeight = c.height;
        world_.zoneFlags = c.zone;
        gCamera.Update();
        EXPECT_EQ(gCamera.ActiveMode(), c.mode) << c.height << " " << c.zone;
        EXPECT_EQ(gCamera.tallVehicleFirstPerson, c.tall) << c.height << " " << c.zone;
    }
}

TEST_F(ModeSelection, TheLandmarkViewTakesOverNearItsPoint)
{
    gbPlayerCameraOption = false;  // the player-steered view is never taken over
    struct Case {
        float dx, z;
        int32_t mode;
    };
    // The y is the point's own, so dx is the whole horizontal distance. The reach grows with
    // height: at z = 10 a distance of 5 is too far, while at z = 60 it is within reach and 7 is
    // not.
    const Case cases[] = {{3.0f, 10.0f, 38}, {5.0f, 10.0f, 4}, {5.0f, 60.0f, 38}, {7.0f, 60.0f, 4}};
    for (const Case& c : cases) {
        // A new start for each row, so that a landmark view chosen in one does not carry over into
        // the next.
        gCamera.Init();
        ped_.SetPosition(CVector(474.3f + c.dx, -1717.6f, c.z));
        gCamera.Update();
        EXPECT_EQ(gCamera.ActiveMode(), c.mode) << c.dx << " " << c.z;
    }
}

// State 55 is the dead player and state 62 the arrested one. The arrested player gets mode 32 even
// with the cop 100 away, while the dead one gets it only when a cop in state 49 is near.
TEST_F(ModeSelection, DeathAndArrestHaveTheirViews)
{
    Body cop(ENTITY_TYPE_PED);
    struct Case {
        int32_t state;
        float copDistance;
        int32_t mode;
    };
    // Dead with an arresting cop close by: the arrest view; alone: the death view.
    const Case cases[] = {{55, 100.0f, 29}, {55, 3.0f, 32}, {62, 100.0f, 32}};
    for (const Case& c : cases) {
        gCamera.Init();
        CameraSelection_ResetState();
        world_.pedState = c.state;
        world_.nearby = {&cop};
        world_.nearbyStates = {49};
        // The player stands at (0, 0, 1), so the offset along x is exactly the distance from the
        // cop.
        cop.SetPosition(CVector(c.copDistance, 0.0f, 1.0f));
        gCamera.Update();
        EXPECT_EQ(gCamera.ActiveMode(), c.mode) << c.state << " " << c.copDistance;
    }
}

TEST_F(ModeSelection, TheWeaponsSightHidesThePlayersPedUntilItEnds)
{
    gCamera.Update();
    EXPECT_TRUE(ped_.m_flags.isVisible);
    // The photo camera's mode (44) is not ended by a released aim channel.
    gCamera.SetPlayerWeaponMode(44, -1, 1);
    // The request is only recorded by the call; the mode and the ped's visibility change in the
    // Update that follows.
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 44);
    EXPECT_FALSE(ped_.m_flags.isVisible);
    gCamera.SetPlayerWeaponMode(0, -1, 1);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    EXPECT_TRUE(ped_.m_flags.isVisible);
}

TEST_F(ModeSelection, UnarmedLockOnGoesCloseOnTheCamerasSideAndFixedOverADownedPed)
{
    Body foe(ENTITY_TYPE_PED);
    world_.lockedOn = &foe;
    struct Case {
        CVector subject;
        int32_t foeState;
        int32_t mode;
    };
    // The follow view stands south of the ped (it faces north).
    const Case cases[] = {
        {{0.5f, -2.0f, 1.0f}, 0, 28},   // on the camera's side, near
        {{0.0f, 2.0f, 1.0f}, 0, 11},    // beyond the ped
        {{0.5f, -3.0f, -0.5f}, 0, 11},  // far below
        {{0.0f, -2.0f, 1.0f}, 55, 35},  // down and within reach
    };
    for (const Case& c : cases) {
        // All three resets are needed for each row: the camera, the mode selection and the follow
        // view each start afresh, so the lock-on of one row leaves nothing behind for the next.
        gCamera.Init();
        CameraSelection_ResetState();
        CCam_ResetFollowPedState();
        world_.lockedOnState = c.foeState;
        for (int i = 0; i < 100; ++i)
            gCamera.Update();
        // The rows are laid out for a camera south of the ped. If it has not settled there, the
        // sides are meaningless, so the test stops here.
        ASSERT_LT(gCamera.ActiveCam().source.y, -1.0f);
        // Held only for the frame under test: mode 11 needs the aim channel down to last, and the
        // 100 settling frames of the next row must run without it.
        CPad::GetPad(0)->currentState.channels[6] = 255;  // the aim channel held
        gCamera.SetPlayerWeaponMode(11, -1, 1);
        gCamera.SetSubjectPoint(c.subject);
        gCamera.Update();
        EXPECT_EQ(gCamera.ActiveMode(), c.mode) << c.subject.x << " " << c.subject.y;
        CPad::GetPad(0)->currentState.channels[6] = 0;
    }
    // The close fixed view stands 5 back on the camera's side, 1.15 up.
    EXPECT_NEAR(gCamera.fixedPosition.z, 1.0f + 1.15f, 1e-4f);
    // These values come from the last row, the downed ped, where the player and the subject are
    // both at z = 1.
    const float dx = gCamera.fixedPosition.x, dy = gCamera.fixedPosition.y;
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 5.0f, 1e-3f);
    // With a length of 5, a y below -4 keeps the camera within about 37 degrees of due south, the
    // side it was already on.
    EXPECT_LT(dy, -4.0f);
}

TEST_F(ModeSelection, SwitchTimingsFollowTheModesLeftAndEntered)
{
    struct Case {
        uint16_t from;
        int16_t to;
        bool bike;
        uint32_t duration;
        float carry;
        uint32_t targetDuration;
    };
    // Both ends of the switch count. Entering 18 takes 750 from mode 4 but 1350 from mode 3, and
    // leaving 4 takes 350 towards 28 but 250 towards 46. A bike has its own time when leaving 18
    // for 4, and leaving 40 for 18 lasts 1, which is practically a cut.
    const Case cases[] = {
        {28, 11, false, 1800, 0.25f, 350}, {36, 4, false, 750, 0.25f, 600}, {4, 18, false, 750, 0.1f, 600},
        {15, 4, false, 1350, 0.05f, 600},  {35, 4, false, 600, 0.0f, 350},  {18, 4, true, 800, 0.25f, 600},
        {40, 18, false, 1, 0.0f, 600},     {4, 28, false, 350, 0.5f, 350},  {4, 46, false, 250, 0.0f, 250},
        {3, 18, false, 1350, 0.25f, 600},
    };
    for (const Case& c : cases) {
        gCamera.Init();
        gCamera.targetIsBike = c.bike;
        // The mode being left is written straight into the active camera, so a row needs no world
        // that would lead to it.
        gCamera.ActiveCam().mode = c.from;
        gCamera.StartTransition(c.to);
        EXPECT_EQ(gCamera.ActiveMode(), c.to) << c.from << "->" << c.to;
        EXPECT_TRUE(gCamera.transitionActive);
        EXPECT_EQ(gCamera.transitionDuration, c.duration) << c.from << "->" << c.to;
        EXPECT_FLOAT_EQ(gCamera.sourceCarryFraction, c.carry) << c.from << "->" << c.to;
        EXPECT_EQ(gCamera.transitionTargetDuration, c.targetDuration) << c.from << "->" << c.to;
    }
    // The re-initialised record keeps the follow tuning the follow view reads.
    EXPECT_FLOAT_EQ(gCamera.ActiveCam().followTuning[9], 1.0f);
}

TEST_F(ModeSelection, TheServersFixedViewCutsAndTheRestoreComesBackAtOnce)
{
    // Lets the follow view run first, so that the fixed view replaces a camera already in use.
    for (int i = 0; i < 3; ++i)
        gCamera.Update();
    // Only stores the placement; the switch on the next line puts it to use.
    gCamera.SetFixedCamPosition(CVector(0.0f, -20.0f, 10.0f), CVector(0.0f, 0.0f, 0.0f));
    gCamera.SwitchToFixedMode(CVector(0.0f, 0.0f, 0.0f), 2, 1);
    // The cinematic camera's requests wait while the server's placement runs.
    gCamera.SwitchToFixedMode(CVector(50.0f, 50.0f, 50.0f), 2, 2);
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 15);
    EXPECT_EQ(gCamera.serverControl, 1);
    EXPECT_FALSE(gCamera.transitionActive);
    EXPECT_NEAR((gCamera.matrix.position - CVector(0.0f, -20.0f, 10.0f)).Magnitude(), 0.0f, 1e-4f);
    // The view has to point at the origin, the server's target. Had the second request got
    // through, it would look towards (50, 50, 50).
    CVector toTarget = CVector(0.0f, 0.0f, 0.0f) - gCamera.matrix.position;
    toTarget.Normalise();
    EXPECT_NEAR(DotProduct(gCamera.GetForward(), toTarget), 1.0f, 1e-5f);
    // Restored smoothly: a blend from the fixed view.
    gCamera.RestoreBehindPlayerSmooth();
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    EXPECT_TRUE(gCamera.transitionActive);
    // The same time as the 15 to 4 row of the switch timings test.
    EXPECT_EQ(gCamera.transitionDuration, 1350u);
    // Restored at once: a cut, even while the blend runs.
    gCamera.SwitchToFixedMode(CVector(0.0f, 0.0f, 0.0f), 2, 1);
    // No new placement is given, and this switch arrives while the smooth restore is still
    // blending.
    gCamera.Update();
    gCamera.RestoreBehindPlayer();
    gCamera.Update();
    EXPECT_EQ(gCamera.ActiveMode(), 4);
    EXPECT_FALSE(gCamera.transitionActive);
    EXPECT_TRUE(gCamera.followsPlayer);
    EXPECT_EQ(gCamera.serverControl, 0);
}

TEST_F(ModeSelection, SetTargetEntityWithoutAnEntityKeepsTheGivenMode)
{
    gCamera.SetTargetEntity(nullptr, 0, 2, 1);
    // Without an entity the target stays on the player's ped and mode 0 is stored as given.
    EXPECT_EQ(gCamera.serverMode, 0);
    EXPECT_EQ(gCamera.targetEntity, &ped_);
    // With an entity and mode 0 the mode comes from the current target's kind.
    gCamera.SetTargetEntity(&car_, 0, 2, 1);
    // The current target is still the ped when the mode is worked out, so the result is the
    // on-foot mode 4 although the new target is a car.
    EXPECT_EQ(gCamera.serverMode, 4);
    EXPECT_EQ(gCamera.targetEntity, &car_);
    // No Update has run, so the switch is still waiting to be carried out.
    EXPECT_TRUE(gCamera.switchPending);
    EXPECT_FALSE(gCamera.followsPlayer);
}

}  // namespace
