// The scene lights: creation order and colours, time-of-day colours with the lightning
// flash and the sun's frame, the per-draw colour settings, and the extra directional
// lights' slot choice.

#include "src/rw/Lights.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "src/renderer/Weather.h"
#include "src/rw/RenderServices.h"
#include "tests/rw/RwFixture.h"

#include <cmath>

namespace {

class FixedTimeCycle : public RenderServices {
public:
    RenderColour ambient{0.2f, 0.3f, 0.4f};
    RenderColour objectAmbient{0.1f, 0.2f, 0.3f};
    float directional = 0.8f;
    // A unit vector (0.36 + 0.64 = 1), so the rows of the sun's matrix can be compared with its
    // plain components.
    CVector sun{0.0f, 0.6f, 0.8f};
    bool sheltered = false;

    RenderColour TimeCycleAmbient() override { return ambient; }
    RenderColour TimeCycleObjectAmbient() override { return objectAmbient; }
    float TimeCycleDirectionalIntensity() override { return directional; }
    CVector TimeCycleSunDirection() override { return sun; }
    bool CameraInShelteredZone() override { return sheltered; }
};

void ExpectColour(const RpLight* light, float r, float g, float b)
{
    // A failed ASSERT returns from this helper only: a null light is reported without being read
    // here, but the calling test carries on.
    ASSERT_NE(light, nullptr);
    EXPECT_NEAR(light->color.red, r, 1e-6f);
    EXPECT_NEAR(light->color.green, g, 1e-6f);
    EXPECT_NEAR(light->color.blue, b, 1e-6f);
}

class Lights : public rwtest::EngineTest {
protected:
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        // The stub is a member of the fixture, so the registered pointer must not outlive the
        // test; TearDown sets it back to null.
        RenderServices_Set(&timeCycle);
        world = RpWorldCreate();
        // Success is reported by handing back the world that was passed in, and a null world gives
        // null.
        ASSERT_EQ(Lights_Create(world), world);
    }
    void TearDown() override
    {
        // The lights leave the world before the world itself is destroyed. One test has already
        // destroyed them by now, so this call must also cope with there being none.
        Lights_Destroy(world);
        RpWorldDestroy(world);
        RenderServices_Set(nullptr);
        // The multiplier, the stored colours and the flash are global and outlive the world. The
        // last time-of-day case, for one, leaves the flash on, which would whiten the ambient of a
        // later test.
        Lights_SetMultiplier(1.0f);
        Lights_GetColours() = {};
        CWeather::LightningFlash = 0;
        rwtest::EngineTest::TearDown();
    }
    void attachPlugins() override { RpWorldPluginAttach(); }

    FixedTimeCycle timeCycle;
    RpWorld* world = nullptr;
};

TEST_F(Lights, CreateAddsAmbientSunAndFourDarkExtrasToTheWorld)
{
    EXPECT_EQ(Lights_Create(nullptr), nullptr);
    RpLight* ambient = Lights_GetAmbient();
    RpLight* sun = Lights_GetDirectional();
    ExpectColour(ambient, 0.25f, 0.25f, 0.2f);
    EXPECT_EQ(ambient->type, rw::Light::AMBIENT);
    EXPECT_EQ(ambient->getFlags(), 1);
    ExpectColour(sun, 1.0f, 0.85f, 0.45f);
    EXPECT_EQ(sun->type, rw::Light::DIRECTIONAL);
    EXPECT_EQ(sun->getFlags(), 1);
    EXPECT_FLOAT_EQ(sun->radius, 2.0f);
    ASSERT_NE(sun->getFrame(), nullptr);
    // 160 degrees about (1, 1, 0): the at row points nearly straight down.
    EXPECT_NEAR(sun->getFrame()->getMatrix()->at.z, std::cos(160.0f * 3.14159265f / 180.0f), 1e-5f);
    for (int i = 0; i < 4; i++) {
        RpLight* extra = Lights_GetExtraDirectional(i);
        ExpectColour(extra, 1.0f, 0.5f, 0.0f);
        // Flags of 0 leave an extra attached to the world but unlit; it changes to 1 once a light
        // is put in the slot.
        EXPECT_EQ(extra->getFlags(), 0);
        EXPECT_NE(extra->getFrame(), nullptr);
        EXPECT_EQ(extra->world, world);
    }
    EXPECT_EQ(ambient->world, world);
    EXPECT_EQ(sun->world, world);
    // There are four slots, 0 to 3; the first index past them gives null.
    EXPECT_EQ(Lights_GetExtraDirectional(4), nullptr);
}

TEST_F(Lights, TimeOfDayColoursFollowTheTimeCycleAndTheFlash)
{
    struct Case {
        bool flash, sheltered;
        float multiplier;
        RenderColour ambient, objectAmbient;
    };
    // The object ambient comes out as 1.5 times the service's value: 0.1 gives 0.15, and 0.075
    // under a multiplier of 0.5. The flash turns both ambients white, unless the camera is in a
    // sheltered zone, where the ordinary colours stay.
    const Case cases[] = {
        {false, false, 1.0f, {0.2f, 0.3f, 0.4f}, {0.15f, 0.3f, 0.45f}},
        {false, false, 0.5f, {0.1f, 0.15f, 0.2f}, {0.075f, 0.15f, 0.225f}},
        {true, false, 1.0f, {1, 1, 1}, {1, 1, 1}},
        {true, true, 1.0f, {0.2f, 0.3f, 0.4f}, {0.15f, 0.3f, 0.45f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.flash << c.sheltered << c.multiplier);
        CWeather::LightningFlash = c.flash;
        timeCycle.sheltered = c.sheltered;
        Lights_SetMultiplier(c.multiplier);
        Lights_SetTimeOfDayColours(world);
        ExpectColour(Lights_GetAmbient(), c.ambient.red, c.ambient.green, c.ambient.blue);
        // The sun's grey follows the multiplier but not the flash: 0.4 in the second case, 0.8 in
        // the others.
        const float d = 0.8f * c.multiplier;
        ExpectColour(Lights_GetDirectional(), d, d, d);
        // This switches to the object ambient and the default call switches back. Both use what
        // the time-of-day call worked out, so neither needs it repeated.
        Lights_SetAlternateAmbient();
        ExpectColour(Lights_GetAmbient(), c.objectAmbient.red, c.objectAmbient.green, c.objectAmbient.blue);
        Lights_SetDefaultAmbient();
        ExpectColour(Lights_GetAmbient(), c.ambient.red, c.ambient.green, c.ambient.blue);
    }
}

TEST_F(Lights, SunFrameLooksAlongTheSunDirection)
{
    timeCycle.sun = CVector(0.0f, 0.6f, 0.8f);
    Lights_SetTimeOfDayColours(world);
    const rw::Matrix* m = Lights_GetDirectional()->getFrame()->getMatrix();
    // up = normalise((0,0,1) x s) = (-1,0,0); right = up x s = (0, 0.8, -0.6); at = -s.
    EXPECT_NEAR(m->up.x, -1.0f, 1e-6f);
    EXPECT_NEAR(m->right.y, 0.8f, 1e-6f);
    EXPECT_NEAR(m->right.z, -0.6f, 1e-6f);
    EXPECT_NEAR(m->at.y, -0.6f, 1e-6f);
    EXPECT_NEAR(m->at.z, -0.8f, 1e-6f);
}

TEST_F(Lights, PerDrawSettingsMoveBetweenTheStoredColours)
{
    Lights_SetTimeOfDayColours(world);
    // Replaces the stored sun colour with one whose channels differ, so the checks below can tell
    // a colour taken from the store from a plain grey.
    Lights_GetColours().frameDirectional = {0.5f, 0.5f, 0.0f, 1.0f};
    Lights_SetBrightColours();
    ExpectColour(Lights_GetAmbient(), 0.6f, 0.6f, 0.6f);
    // The expected values fit 0.4 + 0.6 times the stored colour: 0.5 gives 0.7 and 0 gives 0.4.
    ExpectColour(Lights_GetDirectional(), 0.7f, 0.7f, 0.4f);

    // Scaling starts from the stored colours and not from the bright ones now set: red ambient is
    // 0.2 * 0.5 = 0.1, where scaling the current 0.6 would give 0.3.
    Lights_ScaleColours(0.5f);
    ExpectColour(Lights_GetAmbient(), 0.1f, 0.15f, 0.2f);
    ExpectColour(Lights_GetDirectional(), 0.25f, 0.25f, 0.0f);

    Lights_SetFullAmbient();
    ExpectColour(Lights_GetAmbient(), 1, 1, 1);
    // Restoring undoes the sun's scaling as well as the full ambient, bringing both lights back to
    // the stored values.
    Lights_RestoreColours();
    ExpectColour(Lights_GetAmbient(), 0.2f, 0.3f, 0.4f);
    ExpectColour(Lights_GetDirectional(), 0.5f, 0.5f, 0.0f);

    Lights_SetAmbientGrey(0.3f);
    ExpectColour(Lights_GetAmbient(), 0.3f, 0.3f, 0.3f);
    // Setting a grey ambient also switches the sun off, so a draw that wants it must enable it
    // again.
    EXPECT_EQ(Lights_GetDirectional()->getFlags(), 0);
    Lights_EnableDirectional();
    EXPECT_EQ(Lights_GetDirectional()->getFlags(), 1);
    Lights_DisableDirectional();
    EXPECT_EQ(Lights_GetDirectional()->getFlags(), 0);
}

TEST_F(Lights, ExtraDirectionalsReplaceTheWeakestWhenFull)
{
    const float strengths[4] = {1.0f, 0.0f, 0.0f, 1.0f};
    // Even the two black lights take a slot while there is room; strengths only decide once all
    // four are in use.
    for (float s : strengths)
        Lights_AddExtraDirectional(world, 0, 0, 1, s, 0, 0);
    ASSERT_EQ(Lights_GetExtraDirectionalCount(), 4);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Lights_GetExtraDirectional(i)->getFlags(), 1);

    Lights_AddExtraDirectional(world, 1, 2, 3, 1.0f, 0.2f, 0.2f);  // strength 1 beats slot 1's 0
    // Slots 1 and 2 tie at strength 0, and the first of them is the one replaced.
    ExpectColour(Lights_GetExtraDirectional(1), 1.0f, 0.2f, 0.2f);
    EXPECT_EQ(Lights_GetExtraDirectionalStrength(1), 1);
    const rw::Matrix* m = Lights_GetExtraDirectional(1)->getFrame()->getMatrix();
    // The at row is the given direction negated and not normalised: (1, 2, 3) becomes (-1, -2,
    // -3).
    EXPECT_FLOAT_EQ(m->at.x, -1.0f);
    EXPECT_FLOAT_EQ(m->at.y, -2.0f);
    EXPECT_FLOAT_EQ(m->at.z, -3.0f);

    Lights_AddExtraDirectional(world, 0, 0, 1, 0.9f, 0.9f, 0.9f);  // strength 0: ignored
    // Slot 2 still holds strength 0, but 0.9 also counts as 0 and an equal strength does not
    // displace a light.
    ExpectColour(Lights_GetExtraDirectional(2), 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(Lights_GetExtraDirectionalCount(), 4);

    // Removal empties the count and switches the lights off, but the light objects stay and can
    // still be fetched.
    Lights_RemoveExtraDirectionals();
    EXPECT_EQ(Lights_GetExtraDirectionalCount(), 0);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Lights_GetExtraDirectional(i)->getFlags(), 0);
}

TEST_F(Lights, DestroyTakesTheLightsOutOfTheWorld)
{
    Lights_Destroy(world);
    EXPECT_EQ(Lights_GetAmbient(), nullptr);
    EXPECT_EQ(Lights_GetDirectional(), nullptr);
    for (int i = 0; i < 4; i++)
        EXPECT_EQ(Lights_GetExtraDirectional(i), nullptr);
    Lights_Destroy(world);  // twice is harmless
}

}  // namespace
