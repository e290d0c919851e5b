// The custom pipelines without a device: the day/night balance over the day, the
// choice of building pipeline, the lists the render callbacks fill and their limits,
// and the vehicle draw's texture and reflection choices.

#include "src/renderer/CustomPipelines.h"

#include "gl3/Pipeline.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/core/Clock.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/renderer/CustomPipelineServices.h"
#include "src/rw/CustomBuildingDNPipeline.h"
#include "src/vehicles/Automobile.h"
#include "tests/rw/RwFixture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// ---- Day/night balance ----

struct BalanceCase {
    // Wide enough for times that no clock shows, such as the 0xFFFFFFFF hours of the last row.
    uint32_t hours, minutes;
    // Expected share of night: 1 is full night, 0 is full day.
    float balance;
};

// The balance moves in two hours only, by 1/60 a minute. It falls from 6:00, so 6:59 still has
// 1/60 of night left, and it rises from 20:00, so 20:59 has 59/60. Outside those hours it holds at
// 0 or 1.
TEST(DayNightBalance, FollowsTheHourAndStaysBetweenZeroAndOne)
{
    const BalanceCase cases[] = {
        {0, 0, 1.0f},      {5, 59, 1.0f},       {6, 0, 1.0f},      {6, 30, 0.5f},   {6, 59, 1.0f / 60.0f},
        {7, 0, 0.0f},      {12, 0, 0.0f},       {19, 59, 0.0f},    {20, 0, 0.0f},   {20, 30, 0.5f},
        {20, 59, 59.0f / 60.0f}, {21, 0, 1.0f}, {23, 0, 1.0f},     {23, 59, 1.0f},
        // Past the day's end the night goes on; nothing leaves [0, 1].
        {24, 0, 1.0f},     {255, 255, 1.0f},    {0xFFFFFFFF, 0xFFFFFFFF, 1.0f},
    };
    for (const BalanceCase& c : cases) {
        const float balance = CustomPipelines_BalanceForTime(c.hours, c.minutes);
        EXPECT_FLOAT_EQ(balance, c.balance) << c.hours << ":" << c.minutes;
        // The float comparison above accepts a value a few rounding steps off, so 1.0000001 would
        // pass for 1. These two bounds do not allow that.
        EXPECT_GE(balance, 0.0f);
        EXPECT_LE(balance, 1.0f);
    }
}

TEST(DayNightBalance, TheFrameUpdateReadsTheGameClock)
{
    // The game clock is global, so its time is kept here and put back after the last case.
    const uint8_t hours = CClock::GetHours(), minutes = CClock::GetMinutes();
    struct ClockCase {
        uint8_t hours, minutes;
        float balance;
    };
    // The clock rolls minutes into hours and wraps hours at 24.
    const ClockCase cases[] = {{12, 0, 0.0f}, {23, 0, 1.0f}, {6, 30, 0.5f}, {6, 90, 0.0f}, {44, 30, 0.5f}};
    // Minutes 90 at hour 6 roll over to 7:30, which is day and gives 0. Hour 44 wraps to 20, so
    // 44:30 reads as 20:30 and gives 0.5.
    for (const ClockCase& c : cases) {
        CClock::SetTime(c.hours, c.minutes);
        CustomPipelines_UpdateDayNightBalance();
        // The casts make a failure print the hour as a number; a uint8_t would be streamed as a
        // character.
        EXPECT_FLOAT_EQ(CustomPipelines_GetDayNightBalance(), c.balance) << int(c.hours) << ":" << int(c.minutes);
    }
    CClock::SetTime(hours, minutes);
    // The balance is stored by the update, so putting back the clock alone would leave the last
    // case's 0.5 in place.
    CustomPipelines_UpdateDayNightBalance();
}

// ---- Pipelines and lists ----

class CustomPipelines : public rwtest::EngineTest {
protected:
    // Night colours live in plugin data that is part of a geometry's allocation, so the plugin has
    // to be registered before the first geometry is created.
    void attachPlugins() override { ASSERT_TRUE(ExtraVertColour_PluginAttach()); }

    // The engine comes up first because the pipelines are built on it. The lists outlive a single
    // test, so they are emptied here as well as in TearDown and every count starts from 0.
    void SetUp() override
    {
        rwtest::EngineTest::SetUp();
        ASSERT_TRUE(CustomPipelines_Create());
        ASSERT_TRUE(VehiclePipeline_Create());
        CustomPipelines_ResetQueues();
        VehiclePipeline_ResetQueues();
    }

    // The lists are emptied before the atomics and materials queued in them are destroyed, and the
    // engine goes last because destroying those objects still needs it.
    void TearDown() override
    {
        CustomPipelines_ResetQueues();
        VehiclePipeline_ResetQueues();
        for (rw::Atomic* atomic : atomics)
            atomic->destroy();
        for (rw::Material* material : materials)
            material->destroy();
        // The pipelines stay for the run, as in the game; the model infos' step and the
        // boats' mask hook go.
        ModelInfoServices_SetPipelineSetup(nullptr);
        gAutomobileEffectServices.queueHullWaterMask = nullptr;
        rwtest::EngineTest::TearDown();
    }

    // The fixture owns the atomic and destroys it in TearDown, so a test must not destroy it or
    // hand it to a clump.
    rw::Atomic* NewAtomic()
    {
        rw::Atomic* atomic = rw::Atomic::create();
        atomics.push_back(atomic);
        return atomic;
    }

    // An instance header of one mesh, as the instance step leaves it; the render
    // callbacks read only the meshes.
    rw::gl3::InstanceDataHeader MeshHeader(rw::gl3::InstanceData* mesh, bool vertexAlpha, uint8_t materialAlpha)
    {
        rw::Material* material = rw::Material::create();
        material->color.alpha = materialAlpha;
        materials.push_back(material);
        *mesh = {6, 0, 4, material, vertexAlpha, 0};
        rw::gl3::InstanceDataHeader header{};
        header.numMeshes = 1;
        // The header points at the caller's mesh and holds no copy, so the mesh must live as long
        // as the header is rendered.
        header.inst = mesh;
        return header;
    }

    // Calls the pipeline's render callback directly, which skips instancing and lets the atomic go
    // without a geometry. The cast holds only for a GL3 pipeline. With one mesh in the header, the
    // number of calls is the number of meshes offered to the lists.
    static void Render(rw::ObjPipeline* pipeline, rw::Atomic* atomic, rw::gl3::InstanceDataHeader* header,
                       int times)
    {
        auto* pipe = static_cast<rw::gl3::ObjPipeline*>(pipeline);
        for (int i = 0; i < times; ++i)
            pipe->renderCB(atomic, header);
    }

    std::vector<rw::Atomic*> atomics;
    std::vector<rw::Material*> materials;
};

TEST_F(CustomPipelines, EachListTakesItsOwnCapacityAndDropsTheRest)
{
    rw::gl3::InstanceData opaqueMesh{}, alphaMesh{};
    rw::gl3::InstanceDataHeader opaque = MeshHeader(&opaqueMesh, false, 255);
    // Differs from the opaque header in the vertex alpha alone; both materials have alpha 255.
    rw::gl3::InstanceDataHeader alpha = MeshHeader(&alphaMesh, true, 255);
    rw::Atomic* atomic = NewAtomic();
    struct ListCase {
        rw::ObjPipeline* pipeline;
        PipelineQueue opaque, alpha;
        int32_t capacity;
    };
    const ListCase cases[] = {
        {BuildingDNPipeline_Get(), PipelineQueue::BuildingDNOpaque, PipelineQueue::BuildingDNAlpha,
         kBuildingQueueCapacity},
        {BuildingPipeline_Get(), PipelineQueue::BuildingOpaque, PipelineQueue::BuildingAlpha, kBuildingQueueCapacity},
        {VehiclePipeline_Get(), PipelineQueue::VehicleOpaque, PipelineQueue::VehicleAlpha, kVehicleQueueCapacity},
    };
    for (const ListCase& c : cases) {
        // One mesh more than fits, for instance 4001 for 4000 places. The count must stop at the
        // capacity, with the extra mesh dropped.
        Render(c.pipeline, atomic, &opaque, c.capacity + 1);
        EXPECT_EQ(CustomPipelines_QueuedCount(c.opaque), c.capacity);
        EXPECT_EQ(CustomPipelines_QueuedCount(c.alpha), 0);
        Render(c.pipeline, atomic, &alpha, c.capacity + 1);
        EXPECT_EQ(CustomPipelines_QueuedCount(c.alpha), c.capacity);
        // Overfilling the alpha list must leave its opaque neighbour's count as it was.
        EXPECT_EQ(CustomPipelines_QueuedCount(c.opaque), c.capacity);
    }
    // The loop compares against the constants themselves and would follow a change to them, so
    // their values are pinned here.
    EXPECT_EQ(kBuildingQueueCapacity, 4000);
    EXPECT_EQ(kVehicleQueueCapacity, 2000);

    // Each reset empties its own lists.
    BuildingPipeline_ResetQueues();
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingOpaque), 0);
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingAlpha), 0);
    // The plain building reset leaves the day/night lists full, which shows that the two pairs are
    // stored apart.
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingDNOpaque), kBuildingQueueCapacity);
    CustomPipelines_ResetQueues();
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingDNOpaque), 0);
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingDNAlpha), 0);
    // The wider reset empties the building lists of both kinds but not the vehicle ones, which is
    // why SetUp and TearDown call two resets.
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleOpaque), kVehicleQueueCapacity);
    VehiclePipeline_ResetQueues();
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleOpaque), 0);
    EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::VehicleAlpha), 0);
}

TEST_F(CustomPipelines, VertexAlphaOrATranslucentMaterialSendsAMeshToTheAlphaList)
{
    struct RouteCase {
        bool vertexAlpha;
        uint8_t materialAlpha;
        bool alpha;
    };
    // Any material alpha below 255 counts as translucent, so 254 is enough. A material with alpha
    // 0 is still queued and not skipped.
    const RouteCase cases[] = {{false, 255, false}, {true, 255, true}, {false, 254, true}, {false, 0, true}};
    rw::Atomic* atomic = NewAtomic();
    for (const RouteCase& c : cases) {
        rw::gl3::InstanceData mesh{};
        rw::gl3::InstanceDataHeader header = MeshHeader(&mesh, c.vertexAlpha, c.materialAlpha);
        // Without this the counts would add up over the rows, and the checks for 0 and 1 would
        // fail from the second row on.
        CustomPipelines_ResetQueues();
        Render(BuildingPipeline_Get(), atomic, &header, 1);
        EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingAlpha), c.alpha ? 1 : 0);
        EXPECT_EQ(CustomPipelines_QueuedCount(PipelineQueue::BuildingOpaque), c.alpha ? 0 : 1);
    }
}

TEST_F(CustomPipelines, OnlyAPrelitGeometryWithNightColoursGetsTheDayNightPipeline)
{
    struct ChoiceCase {
        const char* name;
        uint32_t flags;
        bool nightColours;
        bool dayNight;
    };
    const ChoiceCase cases[] = {
        {"prelit with night colours", rw::Geometry::PRELIT, true, true},
        {"prelit without night colours", rw::Geometry::PRELIT, false, false},
        {"night colours but not prelit", 0, true, false},
    };
    for (const ChoiceCase& c : cases) {
        // Three vertices and one triangle, the smallest geometry that can carry the colours below.
        rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS | c.flags, 0);
        ASSERT_NE(geometry, nullptr);
        if (c.nightColours) {
            ExtraVertColourData* extra = ExtraVertColour_Get(geometry);
            ASSERT_NE(extra, nullptr);
            // One colour for each of the three vertices. They are all zero, so the choice rests on
            // the array being there and not on what it holds.
            extra->nightColours = static_cast<rw::RGBA*>(rw::engineCalloc(3, sizeof(rw::RGBA), rw::MEMHINT_EVENT));
        }
        rw::Atomic* atomic = NewAtomic();
        atomic->setGeometry(geometry, 0);
        // The atomic took its own reference in setGeometry. This drops the creator's, so the
        // geometry goes when the atomic does.
        geometry->destroy();
        // The model infos' pipeline step reaches the choice.
        ModelInfoServices_SetupAtomicPipeline(atomic);
        EXPECT_EQ(atomic->pipeline, c.dayNight ? BuildingDNPipeline_Get() : BuildingPipeline_Get()) << c.name;
    }
}

TEST_F(CustomPipelines, AttachingAVehicleClumpGivesEveryAtomicTheVehiclePipeline)
{
    rw::Clump* clump = rw::Clump::create();
    // Created directly and not through NewAtomic, because the clump owns its atomics and destroys
    // them with itself; the fixture would destroy them a second time.
    rw::Atomic* first = rw::Atomic::create();
    rw::Atomic* second = rw::Atomic::create();
    clump->addAtomic(first);
    clump->addAtomic(second);
    VehiclePipeline_AttachToClump(clump);
    EXPECT_EQ(first->pipeline, VehiclePipeline_Get());
    EXPECT_EQ(second->pipeline, VehiclePipeline_Get());
    // The building choice replaces a pipeline already set. These atomics have no geometry, and so
    // no night colours, and get the plain building pipeline.
    SetupClumpPipelines(clump);
    EXPECT_EQ(first->pipeline, BuildingPipeline_Get());
    clump->destroy();
}

// ---- Vehicle mesh choices ----

class ReflectionServices : public CustomPipelineServices {
public:
    bool present = true;
    uint8_t intensity = 255;
    float coefficient = 0.8f;
    // Fills in both values even when it reports no reflection data. The row without extensions
    // therefore still carries 255 and 0.8, and its expected 0 can come only from the return value.
    bool MaterialReflection(rw::Material*, uint8_t& i, float& c) override
    {
        i = intensity;
        c = coefficient;
        return present;
    }
};

TEST(VehiclePipelineChoices, PureYellowMaterialsDrawUntextured)
{
    // Only the address is compared, so the texture needs no contents.
    rw::Texture texture{};
    struct TextureCase {
        rw::RGBA colour;
        bool textured;
    };
    // The match is exact in red, green and blue: one step off in any of them keeps the texture.
    // Alpha plays no part, as the second row with alpha 0 shows.
    const TextureCase cases[] = {
        {{255, 255, 0, 255}, false}, {{255, 255, 0, 0}, false}, {{255, 255, 1, 255}, true},
        {{254, 255, 0, 255}, true},  {{255, 254, 0, 255}, true}, {{0, 0, 0, 255}, true},
    };
    for (const TextureCase& c : cases)
        EXPECT_EQ(VehiclePipeline_MeshTexture(c.colour, &texture), c.textured ? &texture : nullptr)
            << int(c.colour.red) << " " << int(c.colour.green) << " " << int(c.colour.blue);
}

TEST(VehiclePipelineChoices, TheReflectionCoefficientIsOneOrZero)
{
    ReflectionServices services;
    // The services are a local object, so the pointer has to be cleared before this test returns.
    CustomPipelines_SetServices(&services);
    struct CoefficientCase {
        const char* textureName;  // null: no texture
        bool extensions;
        uint8_t intensity;
        float value;
        float expected;
    };
    // Intensity and value act as switches and do not scale the result: 1 and 0.3 give the same 1.0
    // as 255 and 0.8, while a zero in either gives 0. With equal numbers the texture name alone
    // can turn the reflection off, and having no texture does not.
    const CoefficientCase cases[] = {
        {"body", true, 255, 0.8f, 1.0f},
        {"body_int", true, 255, 0.8f, 0.0f},
        {"vehiclelights128", true, 255, 0.8f, 0.0f},
        {"grille_a", true, 255, 0.8f, 0.0f},
        {"body", true, 0, 0.8f, 0.0f},
        {"body", false, 255, 0.8f, 0.0f},
        {"body", true, 255, 0.0f, 0.0f},
        {nullptr, true, 1, 0.3f, 1.0f},
    };
    rw::Material material{};
    for (const CoefficientCase& c : cases) {
        services.present = c.extensions;
        services.intensity = c.intensity;
        services.coefficient = c.value;
        // Zeroed for each row, and the copy stops one short of the array, so the name stays
        // terminated.
        rw::Texture texture{};
        if (c.textureName)
            std::strncpy(texture.name, c.textureName, sizeof texture.name - 1);
        EXPECT_FLOAT_EQ(VehiclePipeline_ReflectionCoefficient(&material, c.textureName ? &texture : nullptr),
                        c.expected)
            << (c.textureName ? c.textureName : "(none)") << " " << int(c.intensity) << " " << c.value;
    }
    CustomPipelines_SetServices(nullptr);
    // Without services the result is 0, although the last row reflected with no texture too.
    EXPECT_FLOAT_EQ(VehiclePipeline_ReflectionCoefficient(&material, nullptr), 0.0f);
}

}  // namespace
