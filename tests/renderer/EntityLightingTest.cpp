// The lighting a vehicle or a ped is drawn with by the renderer's per-entity draw: the point
// lights' darkness at its position, a darkened one's grey, and the scene lights put
// back after the draw.

#include <gtest/gtest.h>

#include "src/camera/Camera.h"
#include "src/core/Pools.h"
#include "src/peds/Ped.h"
#include "src/peds/PedType.h"
#include "src/renderer/Renderer.h"
#include "src/rw/Lights.h"
#include "src/rw/RenderServices.h"
#include "src/vehicles/Vehicle.h"
#include "tests/rw/RwFixture.h"

namespace {

struct LightingTimeCycle : RenderServices {
    RenderColour TimeCycleAmbient() override { return {0.4f, 0.4f, 0.4f}; }
    RenderColour TimeCycleObjectAmbient() override { return {0.3f, 0.3f, 0.3f}; }
    float TimeCycleDirectionalIntensity() override { return 0.8f; }
    CVector TimeCycleSunDirection() override { return {0.0f, 0.0f, 1.0f}; }
    bool CameraInShelteredZone() override { return false; }
};

// What the scene lights were while the vehicle drew itself.
struct LightsSeen {
    float ambient = -1.0f, directional = -1.0f;
    bool directionalOn = false;
    int extras = -1;
};

// A vehicle or a ped noting the scene lights when it is drawn.
template <class Kind>
class Watched : public Kind
{
public:
    template <class... Args>
    explicit Watched(Args... args) : Kind(args...) {}
    void Render() override
    {
        seen.ambient = Lights_GetAmbient()->color.red;
        seen.directional = Lights_GetDirectional()->color.red;
        seen.directionalOn = Lights_GetDirectional()->getFlags() != 0;
        seen.extras = Lights_GetExtraDirectionalCount();
    }
    LightsSeen seen;
};

class EntityLighting : public rwtest::EngineTest
{
protected:
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        CPools::Initialise();
        RenderServices_Set(&timeCycle);
        world = RpWorldCreate();
        ASSERT_EQ(Lights_Create(world), world);
        Lights_SetTimeOfDayColours(world);
        gCamera.matrix.position = CVector(0, 0, 0);
        PointLights_Reset();
    }
    void TearDown() override
    {
        PointLights_Reset();
        Lights_RemoveExtraDirectionals();
        gCamera.matrix.position = savedCamera;
        Lights_Destroy(world);
        RpWorldDestroy(world);
        RenderServices_Set(nullptr);
        Lights_GetColours() = {};
        rwtest::EngineTest::TearDown();
    }
    void attachPlugins() override { RpWorldPluginAttach(); }

    LightingTimeCycle timeCycle;
    RpWorld* world = nullptr;
    CVector savedCamera = gCamera.matrix.position;
};

// In the open a vehicle or a ped is lit by the object ambient (the time cycle's, half as
// bright again) and the sun; in a darkness light's reach both are scaled by it and a point
// light beside it shines on it; a darkened one gets the grey ambient with the sun off. After each draw the scene is back to the
// frame's ambient, the sun off and no extra light left.
TEST_F(EntityLighting, VehiclesAndPedsAreDrawnInTheLightOfTheirPlaceAndTheSceneIsRestoredAfter)
{
    struct Case {
        const char* name;
        bool darkLight, pointLight, darkened;
        LightsSeen expected;
    } const cases[] = {
        {"in the open", false, false, false, {0.45f, 0.8f, true, 0}},
        {"half in a darkness light", true, false, false, {0.4f * 0.5f, 0.8f * 0.5f, true, 0}},
        {"beside a point light", false, true, false, {0.45f, 0.8f, true, 1}},
        {"darkened", true, true, true, {0.1f, 0.8f, false, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PointLights_Reset();
        if (c.darkLight)
            AddPointLight(2, 0, 0, CVector(0, 2, 0), CVector(0, 0, 0), 2.0f, 0.0f, 0.0f, 0.0f);
        if (c.pointLight)
            AddPointLight(0, 0, 0, CVector(1, 1, 0), CVector(0, 0, 0), 4.0f, 1.0f, 1.0f, 1.0f);
        Watched<CVehicle>* vehicle = new Watched<CVehicle>(uint8_t(1));
        Watched<CPed>* ped = new Watched<CPed>(int32_t(PEDTYPE_CIVMALE));
        ASSERT_NE(vehicle, nullptr);
        ASSERT_NE(ped, nullptr);
        const std::pair<CEntity*, const LightsSeen*> drawn[] = {{vehicle, &vehicle->seen}, {ped, &ped->seen}};
        for (const auto& [entity, seen] : drawn) {
            SCOPED_TRACE(entity->IsPed() ? "ped" : "vehicle");
            entity->m_matrix.position = CVector(0, 1, 0);
            entity->m_flags.bit20 = c.darkened;

            CRenderer::RenderOneEntity(entity);
            EXPECT_NEAR(seen->ambient, c.expected.ambient, 1e-5f);
            EXPECT_NEAR(seen->directional, c.expected.directional, 1e-5f);
            EXPECT_EQ(seen->directionalOn, c.expected.directionalOn);
            EXPECT_EQ(seen->extras, c.expected.extras);

            EXPECT_NEAR(Lights_GetAmbient()->color.red, 0.4f, 1e-5f) << "the frame's ambient after the draw";
            EXPECT_NEAR(Lights_GetDirectional()->color.red, 0.8f, 1e-5f) << "the sun's colour after the draw";
            EXPECT_EQ(Lights_GetDirectional()->getFlags(), 0) << "the sun after the draw";
            EXPECT_EQ(Lights_GetExtraDirectionalCount(), 0) << "extra lights after the draw";
        }
        delete ped;
        delete vehicle;
    }
}

}  // namespace
