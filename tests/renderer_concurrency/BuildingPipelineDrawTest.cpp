// Buildings drawn on the headless GL3 device by the day/night pipeline: rendering an
// atomic only queues its meshes, the first pass draws them with the day colours by day,
// the night colours by night and a blend of both at dusk, and each list draws at most
// its capacity.

#include "src/core/Clock.h"
#include "src/core/GameSettings.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/renderer/CustomPipelines.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/vehicles/Automobile.h"
#include "gl3/Pipeline.h"
#include "platform/rw/Geometry.h"
#include "tests/gl3_concurrency/DeviceTestSupport.h"
#include "tests/renderer_concurrency/WallScene.h"

namespace {

using namespace devicetest;
using rw::Geometry;

// Red and blue change places while green stays equal, so an even blend is (100, 40, 100) and
// differs clearly from either colour.
constexpr rw::RGBA kDay = {200, 40, 0, 255};
constexpr rw::RGBA kNight = {0, 40, 200, 255};

// Keeps the buildings a test makes, and the queue lengths seen in its last DrawAt, so that tests
// can build and draw inside Frame and check the results afterwards.
class BuildingPipelineDraw : public Gl3DeviceTest {
protected:
    // The extra colours are a plugin on the geometry, so it has to be attached before any geometry
    // is created; MakeBuilding fetches its data straight after creating one.
    void AttachPlugins() override
    {
        ASSERT_TRUE(ExtraVertColour_PluginAttach());
        ASSERT_TRUE(CustomPipelines_Create());
    }

    void SetUp() override
    {
        // The game clock is global and DrawAt changes it, so its time is saved here and put back
        // in TearDown.
        hours = CClock::GetHours();
        minutes = CClock::GetMinutes();
        Gl3DeviceTest::SetUp();
    }

    void TearDown() override
    {
        Frame([&] {
            // Some tests queue meshes and never run the passes. The lists are emptied before the
            // atomics go, so no entry is left for a destroyed building.
            CustomPipelines_ResetQueues();
            for (rw::Atomic* atomic : atomics)
                wallscene::DestroyAtomicAndFrame(atomic);
        });
        Gl3DeviceTest::TearDown();
        CClock::SetTime(hours, minutes);
        // The balance is worked out from the clock on request and does not follow it by itself, so
        // it is refreshed after the time is restored.
        CustomPipelines_UpdateDayNightBalance();
    }

    // A square of side 2 at z = 5 facing the camera (counter-clockwise on screen), prelit
    // with the day colour and carrying the night colour, one texture-coordinate set, no
    // normals; given its pipeline as the model infos give it.
    rw::Atomic* MakeBuilding(rw::RGBA day, rw::RGBA night, bool prelit = true)
    {
        // Four vertices and two triangles. Normals are left out on purpose: the instancing test
        // checks that the pipeline adds them.
        Geometry* g = Geometry::create(4, 2, Geometry::POSITIONS | (prelit ? uint32_t(Geometry::PRELIT) : 0u), 1);
        const rw::V3d corners[4] = {{-1, -1, 5}, {1, -1, 5}, {-1, 1, 5}, {1, 1, 5}};
        ExtraVertColourData* extra = ExtraVertColour_Get(g);
        extra->nightColours = static_cast<rw::RGBA*>(rw::engineCalloc(4, sizeof(rw::RGBA), rw::MEMHINT_EVENT));
        for (int i = 0; i < 4; ++i) {
            g->morphTargets[0].vertices[i] = corners[i];
            // A geometry has a prelight colour array only if it was created with the PRELIT flag,
            // so writing without this test would go through a null pointer.
            if (prelit)
                g->colors[i] = day;
            extra->nightColours[i] = night;
        }
        // The two triangles share the edge between vertices 1 and 2 and wind the same way, so both
        // face the camera. The trailing 0 is the material index.
        g->triangles[0] = {{0, 2, 1}, 0};
        g->triangles[1] = {{2, 3, 1}, 0};
        rw::Atomic* atomic = wallscene::AtomicOfGeometry(g);
        // Remembered so that TearDown can destroy it; tests do not destroy buildings themselves.
        atomics.push_back(atomic);
        return atomic;
    }

    // One frame at the given time: the atomic rendered `times` times, then the passes
    // when asked.
    void DrawAt(uint8_t h, uint8_t m, rw::Atomic* atomic, int times, bool passes)
    {
        Frame([&] {
            CClock::SetTime(h, m);
            // Has to follow SetTime, or the frame would be drawn with the balance of the previous
            // hour.
            CustomPipelines_UpdateDayNightBalance();
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            // Fog would tint the square and break the comparison with exact colours.
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            CustomPipelines_ResetQueues();
            for (int i = 0; i < times; ++i)
                atomic->render();
            // Read before the passes because drawing a list also empties it.
            queuedOpaque = CustomPipelines_QueuedCount(PipelineQueue::BuildingDNOpaque);
            queuedAlpha = CustomPipelines_QueuedCount(PipelineQueue::BuildingDNAlpha);
            if (passes) {
                CustomPipelines_RenderFirstPass();
                CustomPipelines_RenderSecondPass();
            }
            camera->endUpdate();
        });
    }

    std::vector<rw::Atomic*> atomics;
    uint8_t hours = 0, minutes = 0;
    int32_t queuedOpaque = 0, queuedAlpha = 0;
};

struct TimeCase {
    const char* name;
    uint8_t hours, minutes;
    Pixel expected;
};

// Adds a time parameter to the building fixture, so each hour runs as its own test with a fresh
// device set-up.
class BuildingAtTime : public BuildingPipelineDraw, public ::testing::WithParamInterface<TimeCase> {};

TEST_P(BuildingAtTime, TheFirstPassDrawsTheColoursOfTheHour)
{
    const TimeCase& c = GetParam();
    rw::Atomic* building = nullptr;
    Frame([&] { building = MakeBuilding(kDay, kNight); });
    // The helper attaches no pipeline of its own here, so this confirms that the usual route
    // picked the day/night one before any colour is judged.
    ASSERT_EQ(building->pipeline, BuildingDNPipeline_Get());
    DrawAt(c.hours, c.minutes, building, 1, true);
    EXPECT_EQ(queuedOpaque, 1);
    EXPECT_EQ(CustomPipelines_GetOpaqueDrawCount(), 1);
    // The count of 1 above was taken before the passes; this one shows that the first pass
    // consumed the list.
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingDNOpaque), 0);
    const std::vector<uint8_t> pixels = Pixels();
    EXPECT_TRUE(Near(PixelAt(pixels, kSize / 2, kSize / 2), c.expected));
    // The square spans a fifth of the view around its centre.
    EXPECT_TRUE(Near(PixelAt(pixels, 4, 4), {0, 0, 0, 255}));
}

// At 6:30 and 20:30 the balance is one half, so red is (200 + 0) / 2 = 100 and blue (0 + 200) / 2
// = 100. The 3:00 case covers the hours after midnight, which still count as full night.
INSTANTIATE_TEST_SUITE_P(
    Hours, BuildingAtTime,
    ::testing::Values(TimeCase{"Noon", 12, 0, {200, 40, 0, 255}}, TimeCase{"Night", 23, 0, {0, 40, 200, 255}},
                      TimeCase{"Dawn", 6, 30, {100, 40, 100, 255}}, TimeCase{"Dusk", 20, 30, {100, 40, 100, 255}},
                      TimeCase{"EarlyMorning", 3, 0, {0, 40, 200, 255}}),
    [](const ::testing::TestParamInfo<TimeCase>& info) { return info.param.name; });

TEST_F(BuildingPipelineDraw, AGeometryWithoutPrelightIsWhiteByDayAndByNight)
{
    // The model infos never give it this pipeline; a caller that does gets the opaque
    // white of both colours, not a black day.
    rw::Atomic* building = nullptr;
    Frame([&] {
        building = MakeBuilding(kDay, kNight, false);
        // Attached by hand, since a geometry without prelight does not get this pipeline the usual
        // way.
        BuildingDNPipeline_Attach(building);
    });
    // The extra data still holds the blue night colour, so white at 23:00 shows that it is not
    // used when there is no prelight.
    for (uint8_t hour : {12, 23}) {
        DrawAt(hour, 0, building, 1, true);
        EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {255, 255, 255, 255})) << int(hour);
    }
}

// The mesh is counted as queued while the centre pixel keeps the black of the clear, so render
// itself has drawn nothing.
TEST_F(BuildingPipelineDraw, RenderingAnAtomicOnlyQueuesItsMeshes)
{
    rw::Atomic* building = nullptr;
    Frame([&] { building = MakeBuilding(kDay, kNight); });
    DrawAt(12, 0, building, 1, false);
    EXPECT_EQ(queuedOpaque, 1);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {0, 0, 0, 255}));
}

TEST_F(BuildingPipelineDraw, InstancingWritesBothColoursAndComputesTheNormals)
{
    rw::Atomic* building = nullptr;
    Frame([&] { building = MakeBuilding(kDay, kNight); });
    DrawAt(12, 0, building, 1, true);
    Geometry* g = building->geometry;
    // MakeBuilding asks for no normals, so the flag can only have been set while the geometry was
    // instanced.
    EXPECT_NE(g->flags & Geometry::NORMALS, 0u);
    auto* header = static_cast<rw::gl3::InstanceDataHeader*>(g->instData);
    ASSERT_NE(header, nullptr);
    ASSERT_EQ(header->numAttribs, 5);
    struct AttribCase {
        uint32_t index;
        uint64_t offset;
    };
    // The offsets leave 12 bytes for the first attribute, 4 for each of the next three and 8 for
    // the last, which adds up to the stride of 32. Attribute index 4 is not used.
    const AttribCase layout[] = {{0, 0}, {1, 12}, {2, 16}, {3, 20}, {5, 24}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(header->attribDesc[i].index, layout[i].index) << i;
        EXPECT_EQ(header->attribDesc[i].offset, layout[i].offset) << i;
        EXPECT_EQ(header->attribDesc[i].stride, 32u) << i;
    }
    // The client copy is gone once the data has been uploaded, so anything that later wants to
    // read or repack vertices cannot take them from here.
    EXPECT_EQ(header->vertexBuffer, nullptr);
    // Both colours have alpha 255. A single translucent one is enough to set this flag, as the
    // capacity test shows.
    EXPECT_FALSE(header->inst[0].vertexAlpha);
}

TEST_F(BuildingPipelineDraw, ALockAfterInstancingIsRefusedAndTheBuffersKeepTheirColours)
{
    // The first upload released the client copies a re-instance would pack from.
    rw::Atomic* building = nullptr;
    Frame([&] { building = MakeBuilding(kDay, kNight); });
    DrawAt(12, 0, building, 1, true);
    // Sets the flags directly, as if the colours and positions had been edited since the first
    // draw.
    building->geometry->lockedSinceInst = Geometry::LOCKPRELIGHT | Geometry::LOCKVERTICES;
    DrawAt(12, 0, building, 1, true);
    EXPECT_TRUE(LogHas("its buffers are kept"));
    // The refused request is cleared as well, so it does not come up again on each later draw.
    EXPECT_EQ(building->geometry->lockedSinceInst, 0u);
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {200, 40, 0, 255}));
}

TEST_F(BuildingPipelineDraw, AFadingBuildingIsDrawnWithTheAlphaItWasQueuedWith)
{
    // A fading entity's alpha goes on its materials (and its geometry modulates) only while
    // it is rendered, i.e. queued; the alpha pass draws later, with the materials restored.
    rw::Atomic* building = nullptr;
    Frame([&] { building = MakeBuilding(kDay, kNight); });
    Frame([&] {
        CClock::SetTime(12, 0);
        CustomPipelines_UpdateDayNightBalance();
        camera->beginUpdate();
        rw::RGBA black = {0, 0, 0, 255};
        camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
        rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
        // The state a fading entity is rendered under; the test sets it by hand because it calls
        // render directly.
        rw::gl3::setRenderState(rw::gl3::VERTEXALPHA, StateValue(1));
        CustomPipelines_ResetQueues();
        Geometry* g = building->geometry;
        // The flags and the material alpha are changed just around render and put back before
        // either pass runs. If the alpha pass read the material again it would find 255 and draw
        // the building solid.
        const uint32_t flags = g->flags;
        g->flags |= Geometry::MODULATE;
        g->materials[0]->color.alpha = 128;
        building->render();
        g->flags = flags;
        g->materials[0]->color.alpha = 255;
        // The vertex colours are opaque, so it is the material's alpha of 128 that sends the mesh
        // to the alpha list.
        EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingDNAlpha), 1);
        CustomPipelines_RenderFirstPass();
        CustomPipelines_RenderSecondPass();
        camera->endUpdate();
    });
    // Half the day colour over the black clear.
    EXPECT_TRUE(Near(PixelAt(Pixels(), kSize / 2, kSize / 2), {100, 20, 0, 255}));
}

TEST_F(BuildingPipelineDraw, EachListDrawsAtMostItsCapacity)
{
    rw::Atomic* solid = nullptr;
    rw::Atomic* translucent = nullptr;
    Frame([&] {
        solid = MakeBuilding(kDay, kNight);
        // Only the day colour is translucent; the night colour keeps alpha 255, and the mesh still
        // counts as having vertex alpha.
        translucent = MakeBuilding({200, 40, 0, 128}, kNight);
    });
    Frame([&] {
        camera->beginUpdate();
        CustomPipelines_ResetQueues();
        // The bound is inclusive, which gives one render more than fits. The two buildings take
        // turns, so if the lists shared one capacity each would end up with about half of it.
        for (int i = 0; i <= kBuildingQueueCapacity; ++i) {
            solid->render();
            translucent->render();
        }
        CustomPipelines_RenderFirstPass();
        CustomPipelines_RenderSecondPass();
        camera->endUpdate();
    });
    // The 4001st mesh of each list is dropped; the alpha list keeps its own 4000.
    EXPECT_EQ(CustomPipelines_GetOpaqueDrawCount(), kBuildingQueueCapacity);
    EXPECT_EQ(CustomPipelines_GetAlphaDrawCount(), kBuildingQueueCapacity);
    EXPECT_TRUE(static_cast<rw::gl3::InstanceDataHeader*>(translucent->geometry->instData)->inst[0].vertexAlpha);
}

}  // namespace

namespace {

// Vehicles: their lists draw with the vehicle flag word, with and without the
// environment map of the reflections setting.
class VehiclePipelineDraw : public BuildingPipelineDraw {
protected:
    void AttachPlugins() override
    {
        // Vehicles are queued and counted with the same machinery as buildings, so the base class
        // sets that up first.
        BuildingPipelineDraw::AttachPlugins();
        ASSERT_TRUE(VehiclePipeline_Create());
    }
    void TearDown() override
    {
        // The setting is global and the reflection test leaves it at 1, so it is put back for the
        // tests that follow.
        GameSettings::reflectionQuality = 0;
        Frame([&] {
            VehiclePipeline_ResetQueues();
            // Null when a test stops before it creates its light.
            if (light)
                light->destroy();
        });
        gAutomobileEffectServices.queueHullWaterMask = nullptr;
        // Comes last because it destroys the atomics and tears the device down, while the steps
        // above still use the device.
        BuildingPipelineDraw::TearDown();
    }
    // Set by the test that needs it and destroyed in TearDown.
    rw::Light* light = nullptr;
};

TEST_F(VehiclePipelineDraw, TheOpaqueListDrawsWithAndWithoutReflections)
{
    rw::Atomic* car = nullptr;
    Frame([&] {
        light = rw::Light::create(rw::Light::AMBIENT);
        light->setColor(1.0f, 1.0f, 1.0f);
        world->addLight(light);
        // Without prelight the colour comes from the light and the material alone, and the
        // MODULATE flag set below brings the material colour in.
        car = MakeBuilding(kDay, kNight, false);
        car->geometry->flags |= Geometry::LIGHT | Geometry::MODULATE;
        car->geometry->materials[0]->color = {200, 100, 0, 255};
        // Replaces whatever pipeline the atomic was given when it was made, so render queues it in
        // the vehicle lists.
        VehiclePipeline_Attach(car);
    });
    // The same car is drawn with both settings, so the second round also covers a switch made
    // after the geometry was first instanced.
    for (int32_t reflections : {0, 1}) {
        GameSettings::reflectionQuality = reflections;
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            VehiclePipeline_ResetQueues();
            car->render();
            EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleOpaque), 1);
            VehiclePipeline_RenderOpaqueQueue();
            EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleOpaque), 0);
            camera->endUpdate();
        });
        // The material colour under full ambient light, shaded by the sun terms.
        const Pixel centre = PixelAt(Pixels(), kSize / 2, kSize / 2);
        // The exact shade depends on the lighting, so only bounds are checked: red stays above
        // half of the material's 200, and the order red, green, blue of (200, 100, 0) is kept.
        EXPECT_GT(centre.r, 100) << reflections;
        EXPECT_GT(centre.r, centre.g) << reflections;
        EXPECT_GT(centre.g, centre.b) << reflections;
        EXPECT_FALSE(LogHas("Error in")) << reflections;
    }
}

}  // namespace

namespace {

class LateRoundServices : public CustomPipelineServices {
public:
    rw::Atomic* late = nullptr;
    // With late left null no part is marked, because a rendered atomic is never null.
    bool IsLateRoundPart(rw::Atomic* atomic) override { return atomic == late; }
};

TEST_F(VehiclePipelineDraw, TheAlphaListDrawsMarkedPartsInASecondRound)
{
    // Two half-transparent squares over each other, queued marked blue first, then red;
    // whichever is drawn last dominates the blend.
    LateRoundServices services;
    rw::Atomic* blue = nullptr;
    rw::Atomic* red = nullptr;
    Frame([&] {
        light = rw::Light::create(rw::Light::AMBIENT);
        light->setColor(1.0f, 1.0f, 1.0f);
        world->addLight(light);
        blue = MakeBuilding(kDay, kNight, false);
        red = MakeBuilding(kDay, kNight, false);
        const rw::RGBA colours[2] = {{0, 0, 255, 128}, {255, 0, 0, 128}};
        rw::Atomic* parts[2] = {blue, red};
        for (int i = 0; i < 2; ++i) {
            parts[i]->geometry->flags |= Geometry::LIGHT | Geometry::MODULATE;
            parts[i]->geometry->materials[0]->color = colours[i];
            VehiclePipeline_Attach(parts[i]);
        }
    });
    for (bool marked : {false, true}) {
        services.late = marked ? blue : nullptr;
        // The pointer refers to a local object, so it is reset after the frame and before the test
        // can return.
        CustomPipelines_SetServices(&services);
        Frame([&] {
            camera->beginUpdate();
            rw::RGBA black = {0, 0, 0, 255};
            camera->clear(&black, rw::Camera::CLEARIMAGE | rw::Camera::CLEARZ);
            rw::gl3::setRenderState(rw::gl3::FOGENABLE, StateValue(0));
            rw::gl3::setRenderState(rw::gl3::VERTEXALPHA, StateValue(1));
            // Both squares lie at the same depth. Without depth writes the first one drawn cannot
            // hide the second, so the blend depends on the drawing order alone.
            rw::gl3::setRenderState(rw::gl3::ZWRITEENABLE, StateValue(0));
            VehiclePipeline_ResetQueues();
            // The queueing order is the same in both rounds, so any difference in the picture
            // comes from the mark.
            blue->render();
            red->render();
            EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleAlpha), 2);
            VehiclePipeline_RenderAlphaQueue();
            // Render state outlives the frame, so depth writes are switched on again for whatever
            // draws next.
            rw::gl3::setRenderState(rw::gl3::ZWRITEENABLE, StateValue(1));
            camera->endUpdate();
        });
        CustomPipelines_SetServices(nullptr);
        const Pixel centre = PixelAt(Pixels(), kSize / 2, kSize / 2);
        // Before shading, the first square leaves about 128 over black and the second halves that
        // to 64 while adding 128 of its own. Unmarked, red is drawn last and leads; marked, blue
        // moves to the second round and leads. The margin of 20 allows for shading that darkens
        // both.
        if (marked)
            EXPECT_GT(centre.b, centre.r + 20) << centre.r << " " << centre.b;
        else
            EXPECT_GT(centre.r, centre.b + 20) << centre.r << " " << centre.b;
    }
}

}  // namespace
