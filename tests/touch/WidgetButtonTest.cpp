// Touch buttons: held colour and one-frame presses, the icon kinds that follow the
// situation, and the hydraulics stick.

#include <memory>

#include "src/touch/WidgetButton.h"
#include "tests/touch/TouchTestSupport.h"

namespace {

// Runs touch buttons one frame at a time against a scripted world and checks their input, press,
// colour, icon and enabled state. A test sets the world's fields, posts a finger if it needs one,
// and calls Frame, which applies the touch and updates the widgets; only then are the results
// read. The buttons ask the world during that update, so a changed field shows after the next
// frame and not at once. Taps need several frames, because the press is reported when the finger
// lifts and a lock follows one frame later.
struct ScriptedWorld : TouchTestWorld {
    bool inVehicle = false, swimming = false, canFire = true, allowed = true;
    int32_t weapon = 0, nearType = -1, vehicleModel = -1, driveMode = 0;
    bool PedExists() override { return true; }
    bool PedInVehicle() override { return inVehicle; }
    bool PedSwimming() override { return swimming; }
    bool PedCanFireNow() override { return canFire; }
    int32_t PedWeaponType() override { return weapon; }
    int32_t NearestEnterableVehicleType() override { return nearType; }
    int32_t LocalVehicleModel() override { return vehicleModel; }
    int32_t SpeedometerDriveMode() override { return driveMode; }
    int32_t PedState() override { return allowed ? 0 : 55; }
};

class Buttons : public TouchFixture {
protected:
    void SetUp() override
    {
        TouchFixture::SetUp();
        // The world is a member of the fixture. The base TearDown uninstalls it before the fixture
        // is destroyed, so no widget is left asking a dead object.
        TouchWorld_Set(&world);
    }
    ScriptedWorld world;
    // The widget covers 100 to 200 on both axes, so a finger at (150, 150) is on its centre.
    const CVector2D at{100, 100}, size{100, 100};
};

bool SameColour(Sprite2dColour a, Sprite2dColour b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

TEST_F(Buttons, PressedColourWhileHeldAndAPressForTheReleaseFrameOnly)
{
    CWidgetButton button(nullptr, at, size, gTouchPressedColour, 1.0f);
    const Sprite2dColour white = {255, 255, 255, 255};
    // A press is reported in the one frame where the hold ends, whether the finger lifts or slides
    // off. The tint follows the hold and not the press.
    struct Step {
        const char* what;
        int action;  // -1: no change
        int x, y;
        bool held, pressed;
        bool tinted;
    } steps[] = {
        {"down", kTouchPressed, 150, 150, true, false, true},
        {"still down", -1, 0, 0, true, false, true},
        {"lifted", kTouchNotTouching, 150, 150, false, true, false},
        {"next frame", -1, 0, 0, false, false, false},
        {"down again", kTouchPressed, 150, 150, true, false, true},
        {"slid off", kTouchMoved, 400, 400, false, true, false},
        {"after", -1, 0, 0, false, false, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.what);
        if (s.action >= 0)
            Finger(s.action, 0, s.x, s.y);
        Frame({&button});
        // Starts at a value other than zero, so the check below proves that GetInput writes zeros,
        // even when it returns false.
        CVector2D out(5, 5);
        EXPECT_EQ(button.GetInput(&out), s.held);
        EXPECT_EQ(out, CVector2D(0, 0));
        EXPECT_EQ(button.WasPressed(), s.pressed);
        EXPECT_TRUE(SameColour(button.colour, s.tinted ? gTouchPressedColour : white));
    }
}

TEST_F(Buttons, EnterButtonsFollowTheVehicleNear)
{
    struct Case {
        const char* name;
        int32_t nearType;
        bool inVehicle;
        int32_t driveMode;
        bool enterCar, passenger;
        // -1 means no vehicle icon. It does not follow the button's state: with a trailer near
        // while driving, the enter button is on as the way out, yet its icon stays -1.
        int32_t icon;
    } cases[] = {
        {"nothing near, on foot", -1, false, 0, false, false, -1},
        {"a car near", 0, false, 0, true, true, 0},
        {"a bike near", 5, false, 0, true, true, 5},
        {"a trailer near, on foot", 7, false, 0, false, false, -1},
        {"a trailer near, driving", 7, true, 0, true, false, -1},
        {"driving, nothing near: the way out", -1, true, 0, true, false, -1},
        {"launch mode", 0, false, 1, false, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        world.nearType = c.nearType;
        world.inVehicle = c.inVehicle;
        world.driveMode = c.driveMode;
        // New buttons for each case, so an icon or enabled state from the row before cannot carry
        // over.
        CWidgetButtonEnterCar enter(at, size, gTouchPressedColour, 1.0f);
        CWidgetButtonEnterPassenger passenger(nullptr, at, size, gTouchPressedColour, 1.0f);
        Frame({&enter, &passenger});
        EXPECT_EQ(enter.IsEnabled(), c.enterCar);
        EXPECT_EQ(passenger.IsEnabled(), c.passenger);
        EXPECT_EQ(enter.iconIndex, c.icon);
    }
}

TEST_F(Buttons, IconKindsFollowThePedAndItsWeapon)
{
    // These three are kept through all the cases, so each row also checks that one frame is enough
    // to replace the icons of the row before.
    CWidgetButtonAccelerate accelerate(at, size, gTouchPressedColour, 1.0f);
    CWidgetButtonGun gun("shoot", at, size, gTouchPressedColour, 1.0f);
    CWidgetButtonMeleeAimGun aim(at, size, gTouchPressedColour, 1.0f);
    struct Case {
        bool inVehicle, swimming;
        int32_t weapon, vehicleModel;
        // As the rows show, sprint is 0 on foot, 1 in a vehicle and 2 when swimming. The aim icon
        // depends on the weapon alone: 42 gives 2 in the water and in the truck, where the button
        // itself is off.
        int32_t sprint, gunIcon, aimIcon;
        bool aimEnabled;
    } cases[] = {
        {false, false, 15, -1, 0, 0, 1, true},  // on foot, a melee weapon: punch
        {false, false, 16, -1, 0, 0, 0, true},  // a firearm: lock-on
        {false, true, 42, -1, 2, 0, 2, true},   // swimming, extinguisher
        {true, false, 42, 407, 1, 1, 2, false}, // the fire truck: its cannon
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "weapon " << c.weapon << " model " << c.vehicleModel);
        world.inVehicle = c.inVehicle;
        world.swimming = c.swimming;
        world.weapon = c.weapon;
        world.vehicleModel = c.vehicleModel;
        Frame({&accelerate, &gun, &aim});
        EXPECT_EQ(accelerate.spriteMode, c.sprint);
        EXPECT_EQ(gun.iconIndex, c.gunIcon);
        EXPECT_EQ(aim.iconIndex, c.aimIcon);
        EXPECT_EQ(aim.IsEnabled(), c.aimEnabled);
    }
}

TEST_F(Buttons, AimToggleFlipsOnTapsWithAFirearmAndIsLostForAMeleeWeapon)
{
    CWidgetButtonMeleeAimGun aim(at, size, gTouchPressedColour, 1.0f);
    world.weapon = 30;
    // One frame with the finger down, one for the lift, and one more with nothing touching, so a
    // toggle that follows the release by a frame has settled before the check.
    auto tap = [&] {
        Down(0, 150, 150);
        Frame({&aim});
        Up(0);
        Frame({&aim});
        Frame({&aim});
    };
    CVector2D out;
    Frame({&aim});
    EXPECT_FALSE(aim.GetInput(&out));
    tap();
    EXPECT_TRUE(aim.GetInput(&out)) << "toggled on";
    tap();
    EXPECT_FALSE(aim.GetInput(&out)) << "toggled off";
    // Leaves the toggle on, so that the change of weapon below has something to lose.
    tap();
    EXPECT_TRUE(aim.GetInput(&out));
    world.weapon = 5;
    // No finger is down here: the weapon change alone must clear the toggle.
    Frame({&aim});
    EXPECT_FALSE(aim.altActive);
    EXPECT_FALSE(aim.GetInput(&out)) << "a melee weapon acts while held";
    Down(0, 150, 150);
    Frame({&aim});
    EXPECT_TRUE(aim.GetInput(&out));
}

TEST_F(Buttons, HydraulicStickOutputAgainstTheFingerAndATapLocksIt)
{
    // Centre (150, 150), width 100.
    struct Case {
        // Output is the offset times -128 / width, limited to 128 either way. With a width of 100,
        // 50 gives -64 and -100 gives 128, while 300 would give -384 and is cut to -128. The (4,
        // -4) case would give about -5 and 5 but counts as centred.
        int dx, dy;
        float outX, outY;
    } cases[] = {{4, -4, 0, 0}, {50, 0, -64, 0}, {-100, 0, 128, 0}, {0, 300, 0, -128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.dx << "," << c.dy);
        // A new stick each time, so a lock from one case cannot reach the next.
        CWidgetButtonHydraulic stick(at, size, gTouchPressedColour, 1.0f);
        // The finger comes down on the centre first, because targets such as (150, 450) lie
        // outside the widget and could not start a touch on it.
        Down(0, 150, 150);
        Frame({&stick});
        Move(0, 150 + c.dx, 150 + c.dy);  // it keeps a finger that leaves it
        Frame({&stick});
        CVector2D out;
        EXPECT_TRUE(stick.GetInput(&out));
        EXPECT_FLOAT_EQ(out.x, c.outX);
        EXPECT_FLOAT_EQ(out.y, c.outY);
        Up(0);
        Frame({&stick});
        Frame({&stick});
    }

    CWidgetButtonHydraulic stick(at, size, gTouchPressedColour, 1.0f);
    // 25 right of and 25 above the centre, which gives (-32, 32). The locked stick must still
    // return that value after the finger has gone.
    Down(0, 175, 125);
    Frame({&stick});
    CVector2D held;
    ASSERT_TRUE(stick.GetInput(&held));  // the pad reads it every frame
    Up(0);
    Frame({&stick});
    EXPECT_TRUE(stick.WasPressed()) << "a tap reports a press on its release frame";
    EXPECT_FALSE(stick.altActive);
    Frame({&stick});
    EXPECT_TRUE(stick.altActive) << "and locks one frame later";
    CVector2D out;
    EXPECT_TRUE(stick.GetInput(&out));
    EXPECT_EQ(out, CVector2D(-32, 32));

    // A drag of more than 5 px on both axes is no tap: the lock stays.
    Down(0, 150, 150);
    Frame({&stick});
    // 10 px on both axes, past the tap limit.
    Move(0, 160, 160);
    Frame({&stick});
    Up(0);
    Frame({&stick});
    EXPECT_FALSE(stick.WasPressed());
    // A lock changes one frame after the release, so checking any earlier would not show that this
    // drag left it alone.
    Frame({&stick});
    EXPECT_TRUE(stick.altActive);
}

}  // namespace
