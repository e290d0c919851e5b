// The sample world's content.
//   1. Models: shapes, materials and collision
//   2. Placement: the town and the hamlet
//   3. Textures
//   4. Data files (level list, object types, instances, tables, touch layout)
//   5. Building and writing

#include "tools/worldgen/SampleWorld.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <numbers>
#include <tuple>

#include "tools/animgen/AnimPackageWriter.h"
#include "tools/worldgen/SamplePaths.h"
#include "tools/worldgen/SampleRoutes.h"
#include "tools/worldgen/CarModel.h"
#include "tools/worldgen/MarkerModels.h"
#include "tools/worldgen/WeaponModels.h"
#include "tools/worldgen/VehicleFleet.h"
#include "tools/worldgen/VehicleKinds.h"
#include "tools/worldgen/PedFigure.h"
#include "tools/worldgen/PropModels.h"
#include "tools/worldgen/SampleMoves.h"
#include "tools/worldgen/SampleSounds.h"
#include "tools/datazip/DataZipWriter.h"
#include "tools/worldgen/SampleTimeCycle.h"
#include "tools/fontatlas/FontAtlas.h"
#include "tools/worldgen/HudTextures.h"
#include "tools/worldgen/SampleEffects.h"
#include "tools/worldgen/TouchTextures.h"

// ---- 1. Models: shapes, materials and collision -------------------------------------

namespace {

// Surface types of the collision volumes (the surface table groups them).
enum : uint8_t { kSurfaceRoad = 1, kSurfaceWall = 4, kSurfaceMetal = 9 };
// How far the ground's walls reach below its top: past the swim's floor of -69.
constexpr float kGroundDepth = 100.0f;

enum : int32_t {
    kGroundId = 2000,
    kLowId = 2002,
    kMidId = kSampleWorldGlassBlockId,
    kTallId = kSampleWorldTallBlockId,
    kLampId = 2005,
    kLowWallId = kSampleWorldLowWallId,
    kGlassPaneId = kSampleWorldGlassPaneId,
    kTallLodId = kSampleWorldTallLodId,
    kSkyDomeId = kSampleWorldSkyDomeId,
    kPickupId = kSampleWorldPickupId,
    kSpoilerId = kSampleWorldSpoilerId,
    kGrenadeId = kSampleWorldGrenadeId,
    kMissileId = kSampleWorldMissileId,
    kMarkerArrowId = kSampleWorldMarkerArrowId,
    kMarkerRingId = kSampleWorldMarkerRingId,
    kPlateModelId = kSampleWorldPlateModelId,
    kParcelId = kSampleWorldParcelId,
    kCashMachineId = kSampleWorldCashMachineId,
    kBuoyId = kSampleWorldBuoyId,
};

const std::vector<SampleWorldModel> kBaseModels = {
    {kGroundId, "vx_ground", 600, "", false, 0},
    {kLowId, "vx_block_low", 300, "vx_blocks", false, 0},
    {kMidId, "vx_block_mid", 350, "vx_blocks", true, 0},
    {kTallId, "vx_block_tall", 400, "vx_blocks", false, 0},
    {kLampId, "vx_lamp", 150, "vx_street", true, 0},
    {kLowWallId, "vx_wall_low", 150, "vx_blocks", false, 0},
    {kGlassPaneId, "vx_glass_pane", 150, "vx_blocks", false, kSampleWorldGlassFlag},
    {kTallLodId, "vx_block_tall_lod", 1200, "vx_blocks", false, 0},
    {kSkyDomeId, "vx_skydome", 3000, "vx_blocks", false, 0},
    {kPickupId, "vx_pickup", 100, "vx_street", false, 0},
    {kSpoilerId, kSampleWorldSpoilerName, 100, "vx_street", false, 0},
    {kGrenadeId, "grenade", 100, "vx_street", false, 0},
    {kMissileId, "missile", 150, "vx_street", false, 0},
    {kMarkerArrowId, kSampleWorldMarkerArrowName, 100, "vx_street", false, 0},
    {kMarkerRingId, kSampleWorldMarkerRingName, 100, "vx_street", false, 0},
    {kPlateModelId, "vx_plate", 100, "vx_street", false, 0},
    {kParcelId, "vx_parcel", 100, "vx_street", false, 0},
    {kCashMachineId, "vx_cashpoint", 150, "vx_street", false, 0},
    {kBuoyId, "buoy", 150, "vx_street", false, 0},
};

WorldgenBox Box(float x0, float y0, float z0, float x1, float y1, float z1, int side, int top, float texel)
{
    WorldgenBox b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    b.sideMaterial = side;
    b.topMaterial = top;
    b.texelUnits = texel;
    return b;
}

WorldgenMaterial Textured(const char* texture) { return {texture, {255, 255, 255, 255}}; }

}  // namespace

// The street lamp's light under its head: lit at night, a warm corona and a pool of light
// on the pavement below.
WorldgenLight SampleWorld_StreetLight()
{
    WorldgenLight light;
    light.position = {0.0f, 1.6f, 5.2f};
    light.colour = {255, 225, 160, 255};
    light.coronaFarDistance = 60.0f;
    light.pointLightRange = 12.0f;
    light.coronaSize = 3.0f;
    light.shadowSize = 4.0f;
    light.flashType = 1;
    light.shadowIntensity = 160;
    light.coronaTexture = "coronastar";
    light.shadowTexture = "lamppool_64";
    return light;
}

WorldgenEffect SampleWorld_RoofSmoke()
{
    // Emitter type 0: thin smoke rising from the top of the roof hut.
    WorldgenEffect smoke;
    smoke.kind = WorldgenEffect::Particle;
    smoke.position = {0.0f, 0.0f, 54.5f};
    smoke.type = 0;
    smoke.direction = {0.0f, 0.0f, 0.04f};
    smoke.strength = 1.0f;
    return smoke;
}

std::vector<WorldgenEffect> SampleWorld_GlassGlints()
{
    // Two opposite top corners: each glint is a corona, and the table holds 56.
    std::vector<WorldgenEffect> glints;
    for (const float side : {-1.0f, 1.0f}) {
        WorldgenEffect glint;
        glint.kind = WorldgenEffect::SunGlint;
        glint.position = {12.0f * side, 8.0f * side, 22.0f};
        glints.push_back(glint);
    }
    return glints;
}

WorldgenEffect SampleWorld_CashMachineUsePoint()
{
    // The machine faces +y in its model; its user stands in front, facing -y.
    WorldgenEffect point;
    point.kind = WorldgenEffect::UsePoint;
    point.position = {0.0f, 0.9f, 0.0f};
    point.type = 0;
    point.direction = {0.0f, -1.0f, 0.0f};
    return point;
}

WorldgenEffect SampleWorld_LowWallPedEffect()
{
    // On the wall's north side: a passer-by stops there and looks south over it.
    WorldgenEffect spot;
    spot.kind = WorldgenEffect::PedEffect;
    spot.position = {0.0f, 0.8f, 0.0f};
    spot.direction = {0.0f, -1.0f, 0.0f};
    spot.behaviour = 0;
    spot.probability = 255;
    return spot;
}

namespace {

// The town's grey surfaces by day, and at night (blended in from 20:00 to 21:00 and out
// from 06:00 to 07:00): dim and a little blue, so that the night's ambient light and the
// lamps' pools make the difference.
constexpr WorldgenRgba kTownDayPrelit = {200, 200, 200, 255};
constexpr WorldgenRgba kTownNightPrelit = {46, 48, 62, 255};

WorldgenModel DayShape(int32_t id)
{
    WorldgenModel m;
    m.prelit = kTownDayPrelit;
    switch (id) {
    case kGroundId:
        m.materials = {Textured("vx_asphalt")};
        m.boxes = {Box(-50, -50, 0, 50, 50, 0, 0, 0, 10)};
        m.boxes[0].sides = false;
        break;
    case kLowId:
        m.materials = {Textured("vx_brick"), Textured("vx_roof")};
        m.boxes = {Box(-10, -10, 0, 10, 10, 10, 0, 1, 4)};
        break;
    case kMidId:
        m.materials = {Textured("vx_glass"), Textured("vx_roof")};
        m.boxes = {Box(-12, -8, 0, 12, 8, 22, 0, 1, 6)};
        break;
    case kTallId:
        m.materials = {Textured("vx_glass"), Textured("vx_roof")};
        m.boxes = {Box(-9, -9, 0, 9, 9, 48, 0, 1, 6), Box(-6, -6, 48, 6, 6, 54, 1, 1, 8)};
        break;
    case kLampId:
        m.materials = {Textured("vx_metal"), {"", {255, 236, 170, 255}}};
        m.boxes = {Box(-0.15f, -0.15f, 0, 0.15f, 0.15f, 6, 0, 0, 2),
                   Box(-0.1f, 0, 5.6f, 0.1f, 1.6f, 5.8f, 0, 0, 2),
                   Box(-0.35f, 1.2f, 5.3f, 0.35f, 2.0f, 5.6f, 1, 1, 2)};
        break;
    case kLowWallId:
        m.materials = {Textured("vx_brick"), Textured("vx_roof")};
        m.boxes = {Box(-4, -0.15f, 0, 4, 0.15f, 1.2f, 0, 1, 2)};
        break;
    case kGlassPaneId:
        // A thin sheet of the blocks' glass, its collision the front face's two triangles.
        m.materials = {Textured("vx_glass")};
        m.boxes = {Box(-1.5f, -0.02f, 0, 1.5f, 0.02f, 2, 0, 0, 3)};
        break;
    case kBuoyId:
        // Orange, a colour nothing else in the town or the sea has.
        m.prelit = {255, 100, 0, 255};
        m.materials = {{"", {255, 100, 0, 255}}};
        m.boxes = {Box(-0.5f, -0.5f, -0.75f, 0.5f, 0.5f, 0.75f, 0, 0, 1)};
        break;
    case kPickupId:
        // A magenta box at the pickup's point, a colour nothing else in the town has (the
        // world's pipeline draws the prelit colour).
        m.prelit = {255, 0, 255, 255};
        m.materials = {{"", {255, 0, 255, 255}}};
        m.boxes = {Box(-0.5f, -0.5f, -0.5f, 0.5f, 0.5f, 0.5f, 0, 0, 1)};
        break;
    case kSpoilerId:
        // A wing on two posts over the boot lid, in the boot frame's space.
        m.prelit = {250, 210, 0, 255};
        m.materials = {{"", {250, 210, 0, 255}}};
        m.boxes = {Box(-0.8f, -0.85f, 0.3f, 0.8f, -0.5f, 0.38f, 0, 0, 1),
                   Box(-0.62f, -0.72f, 0.03f, -0.56f, -0.64f, 0.3f, 0, 0, 1),
                   Box(0.56f, -0.72f, 0.03f, 0.62f, -0.64f, 0.3f, 0, 0, 1)};
        break;
    case kGrenadeId:
        m.prelit = {40, 70, 30, 255};
        m.materials = {{"", {40, 70, 30, 255}}};
        m.boxes = {Box(-0.08f, -0.08f, -0.1f, 0.08f, 0.08f, 0.1f, 0, 0, 1)};
        break;
    case kMissileId:
        m.prelit = {90, 90, 90, 255};
        m.materials = {{"", {90, 90, 90, 255}}};
        m.boxes = {Box(-0.08f, -0.45f, -0.08f, 0.08f, 0.45f, 0.08f, 0, 0, 1)};
        break;
    case kMarkerArrowId:
        // Only the bounds: the file is the arrow of MarkerModels.h.
        m.materials = {{"", {255, 255, 255, 255}}};
        m.boxes = {Box(-0.45f, -0.45f, 0, 0.45f, 0.45f, 1.4f, 0, 0, 1)};
        break;
    case kMarkerRingId:
        m.materials = {{"", {255, 255, 255, 255}}};
        m.boxes = {Box(-1, -1, 0, 1, 1, 1, 0, 0, 1)};
        break;
    case kPlateModelId: {
        // Seen from +y the plate's left is +x: the texture runs from +x to -x, top down.
        m.prelit = {255, 255, 255, 255};
        m.materials = {Textured("plate_remap")};
        WorldgenBox face = Box(-0.26f, -0.01f, -0.065f, 0.26f, 0.01f, 0.065f, 0, 0, -0.52f);
        face.texelUnitsV = 0.13f;
        face.texelOriginU = 0.26f;
        face.texelOriginV = 0.065f;
        m.boxes = {face};
        break;
    }
    case kParcelId:
        // Orange, a colour nothing else in the town has.
        m.prelit = {255, 120, 0, 255};
        m.materials = {{"", {255, 120, 0, 255}}};
        m.boxes = {Box(-0.15f, -0.15f, -0.15f, 0.15f, 0.15f, 0.15f, 0, 0, 1)};
        break;
    case kCashMachineId:
        // A grey cabinet with its lit screen toward +y.
        m.materials = {Textured("vx_metal"), {"", {90, 200, 255, 255}}};
        m.boxes = {Box(-0.4f, -0.25f, 0, 0.4f, 0.25f, 1.8f, 0, 0, 1),
                   Box(-0.3f, 0.25f, 1.1f, 0.3f, 0.27f, 1.5f, 1, 1, 1)};
        break;
    case kTallLodId:
        m.materials = {{"", {150, 158, 170, 255}}};
        m.boxes = {Box(-9, -9, 0, 9, 9, 54, 0, 0, 8)};
        break;
    case kSkyDomeId:
        // Four walls and a roof around the camera: the sky's shader colours each point by
        // its direction from the eye, so any shell that encloses the view serves. Sized so
        // that, scaled to the far clip / 1.25 and raised by a third of that, every corner
        // stays within the far clip.
        m.materials = {{"", {255, 255, 255, 255}}};
        m.boxes = {Box(-0.6f, -0.6f, -0.6f, 0.6f, 0.6f, 0.5f, 0, 0, 1)};
        break;
    default:
        if (const SampleWorldProp* prop = SampleWorld_FindProp(id))
            return SampleWorld_PropShape(*prop);
        break;
    }
    return m;
}

// The model with its night colours: the town's grey ones and the buoy dim at night; the
// other coloured ones (pickups, props, parts) and the sky's shell keep their colour.
WorldgenModel ModelShape(int32_t id)
{
    WorldgenModel m = DayShape(id);
    const bool grey = m.prelit.r == kTownDayPrelit.r && m.prelit.g == kTownDayPrelit.g &&
                      m.prelit.b == kTownDayPrelit.b &&
                      std::none_of(m.boxes.begin(), m.boxes.end(), [](const WorldgenBox& b) { return b.ownPrelit; });
    if (grey && id != kSkyDomeId) {
        m.night = true;
        m.nightPrelit = kTownNightPrelit;
    }
    // The buoy out in the sea dims as the town does (a quarter of its orange): drawn by the
    // same day/night pipeline, without night colours it kept its full orange by night.
    if (id == kBuoyId) {
        m.night = true;
        m.nightPrelit = {64, 26, 0, 255};
    }
    return m;
}

// The bounding box of the model's boxes and a sphere around it.
void ShapeBounds(const WorldgenModel& m, WorldgenColShape* shape)
{
    WorldgenVec lo = m.boxes[0].min, hi = m.boxes[0].max;
    for (const WorldgenBox& b : m.boxes) {
        lo = {std::min(lo.x, b.min.x), std::min(lo.y, b.min.y), std::min(lo.z, b.min.z)};
        hi = {std::max(hi.x, b.max.x), std::max(hi.y, b.max.y), std::max(hi.z, b.max.z)};
    }
    shape->boxMin = lo;
    shape->boxMax = hi;
    shape->sphereCenter = {(lo.x + hi.x) / 2, (lo.y + hi.y) / 2, (lo.z + hi.z) / 2};
    const float dx = hi.x - lo.x, dy = hi.y - lo.y, dz = hi.z - lo.z;
    shape->sphereRadius = std::sqrt(dx * dx + dy * dy + dz * dz) / 2;
}

WorldgenColShape ModelCollision(int32_t id)
{
    const WorldgenModel m = ModelShape(id);
    WorldgenColShape shape;
    ShapeBounds(m, &shape);
    switch (id) {
    case kGroundId:
        // A closed slab: the road on top, walls down the four sides and a floor, each
        // triangle facing out (a triangle's normal is (c - a) x (b - a), so seen from
        // outside its corners run clockwise). A sphere meets a triangle from whichever
        // side it comes and is pushed away from it, so the top alone would push a swimmer
        // or a boat under the tile's edge down; the walls hold them at the quay, and reach
        // below the deepest a swimmer goes.
        shape.vertices = {{-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}};
        for (int32_t i = 0; i < 4; ++i)
            shape.vertices.push_back({shape.vertices[size_t(i)].x, shape.vertices[size_t(i)].y, -kGroundDepth});
        shape.triangles = {{0, 2, 1, kSurfaceRoad}, {0, 3, 2, kSurfaceRoad}, {4, 5, 6, kSurfaceWall},
                           {4, 6, 7, kSurfaceWall}};
        for (uint32_t i = 0; i < 4; ++i) {
            const uint32_t j = (i + 1) % 4;  // the next corner anticlockwise from above
            shape.triangles.push_back({i, j, j + 4, kSurfaceWall});
            shape.triangles.push_back({i, j + 4, i + 4, kSurfaceWall});
        }
        // Bounds half a unit past the tile: the bounds test is strict, so a line down
        // exactly on the seam of two tiles would miss both, and a ped standing there
        // would fall through.
        shape.boxMin = {-50.5f, -50.5f, -kGroundDepth - 0.5f};
        shape.boxMax = {50.5f, 50.5f, 0.5f};
        shape.sphereCenter = {0, 0, -kGroundDepth / 2};
        shape.sphereRadius = std::sqrt(2 * 50.5f * 50.5f + (kGroundDepth / 2 + 0.5f) * (kGroundDepth / 2 + 0.5f));
        break;
    case kLowId:
    case kMidId:
    case kTallId:
    case kLowWallId:
        for (const WorldgenBox& b : m.boxes)
            shape.boxes.push_back({b.min, b.max, kSurfaceWall, 0});
        break;
    case kPickupId:
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        break;
    case kGrenadeId:
        // A moving model meets the world with its spheres: one round the grenade.
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        shape.spheres = {{{0, 0, 0}, 0.12f, kSurfaceMetal, 0}};
        break;
    case kMissileId:
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        shape.spheres = {{{0, 0.3f, 0}, 0.1f, kSurfaceMetal, 0}, {{0, -0.3f, 0}, 0.1f, kSurfaceMetal, 0}};
        break;
    case kGlassPaneId:
        // A pane is a model of exactly two triangles: the glass breaks along them.
        shape.vertices = {{-1.5f, 0, 0}, {1.5f, 0, 0}, {1.5f, 0, 2}, {-1.5f, 0, 2}};
        shape.triangles = {{0, 1, 2, kSurfaceWall}, {0, 2, 3, kSurfaceWall}};
        break;
    case kLampId:
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        shape.spheres = {{{0, 1.6f, 5.5f}, 0.45f, kSurfaceMetal, 0}};
        break;
    case kCashMachineId:
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        break;
    case kBuoyId:
        shape.boxes = {{m.boxes[0].min, m.boxes[0].max, kSurfaceMetal, 0}};
        shape.spheres = {{{0, 0, -0.25f}, 0.5f, kSurfaceMetal, 0}, {{0, 0, 0.25f}, 0.5f, kSurfaceMetal, 0}};
        break;
    default:
        // The distant stand-in and the sky collide with nothing: bounds only.
        break;
    }
    return shape;
}

}  // namespace

const std::vector<SampleWorldModel>& SampleWorld_Models()
{
    // The town's own models, then the props the web catalogues name.
    static const std::vector<SampleWorldModel> models = [] {
        std::vector<SampleWorldModel> all = kBaseModels;
        for (const SampleWorldProp& prop : SampleWorld_Props())
            all.push_back({prop.id, prop.name, 100, "vx_street", false, 0});
        return all;
    }();
    return models;
}

const std::vector<SampleWorldCatalogueVehicle>& SampleWorld_CatalogueVehicles()
{
    // The store's and the reward pass's cars that the town's own rows do not cover.
    static const std::vector<SampleWorldCatalogueVehicle> vehicles = {
        {401, "vx_hatch", SampleWorldCatalogueVehicle::Kind::Car},
        {402, "vx_saloon", SampleWorldCatalogueVehicle::Kind::Car},
        {411, "vx_sport", SampleWorldCatalogueVehicle::Kind::Car},
        {522, "vx_superbike", SampleWorldCatalogueVehicle::Kind::Bike},
        {454, "vx_yacht", SampleWorldCatalogueVehicle::Kind::Boat},
        {kSampleWorldMonsterTruckId, kSampleWorldMonsterTruckName, SampleWorldCatalogueVehicle::Kind::MonsterTruck},
    };
    return vehicles;
}

const std::vector<SampleWorldColour>& SampleWorld_CarColours()
{
    static const std::vector<SampleWorldColour> colours = {
        {0, 0, 0},     {245, 245, 245}, {40, 80, 200},  {200, 30, 30},
        {30, 160, 60}, {120, 60, 180},  {90, 90, 96},   {20, 170, 190},
    };
    return colours;
}

const std::vector<SampleWorldPedModel>& SampleWorld_PedModels()
{
    // 0 is the player's model and 25 the one the animation groups are bound to.
    // The rest are the skins the store and the reward pass sell, each in its own colours
    // (torso, right arm, head, left arm, legs).
    constexpr rw::RGBA kFace = {225, 180, 140, 255};
    static const std::vector<SampleWorldPedModel> peds = [&kFace] {
        std::vector<SampleWorldPedModel> all = {
            {0, "player", "PLAYER1", "PLAYER", "player"},
            {20, "vx_walker", "CIVMALE", "STD_MALE", "man"},
            {25, "vx_figure", "CIVMALE", "STD_MALE", "man"},
            {21, "vx_woman", "CIVFEMALE", "STD_FEMALE", "man"},
            {17, "vx_business", "CIVMALE", "STD_MALE", "man",
             {{{45, 50, 65, 255}, {45, 50, 65, 255}, kFace, {45, 50, 65, 255}, {35, 35, 45, 255}}}},
            {100, "vx_biker", "CIVMALE", "STD_MALE", "man",
             {{{235, 185, 20, 255}, {30, 30, 30, 255}, kFace, {30, 30, 30, 255}, {50, 70, 120, 255}}}},
            {280, "vx_police", "CIVMALE", "STD_MALE", "man",
             {{{30, 60, 150, 255}, {30, 60, 150, 255}, kFace, {30, 60, 150, 255}, {20, 25, 50, 255}}}},
        };
        // Every other skin a server may set (0 to 311): the figure in colours of its own, a
        // shirt, trousers and sleeves or bare arms picked by the id; the women among the
        // skins the registration offers are women.
        static const rw::RGBA kShirts[] = {{200, 40, 40, 255},  {40, 110, 200, 255},  {230, 200, 60, 255},
                                           {60, 150, 70, 255},  {240, 240, 240, 255}, {30, 30, 35, 255},
                                           {150, 80, 170, 255}, {230, 120, 40, 255},  {90, 160, 190, 255},
                                           {140, 100, 70, 255}, {200, 90, 140, 255},  {110, 110, 115, 255}};
        static const rw::RGBA kTrousers[] = {{40, 50, 90, 255}, {30, 30, 30, 255},   {110, 90, 60, 255},
                                             {70, 70, 75, 255}, {150, 140, 110, 255}, {50, 70, 40, 255},
                                             {90, 30, 30, 255}, {200, 200, 205, 255}};
        // Kept for the rows' names (a deque never moves what it holds).
        static std::deque<std::string> names;
        for (int32_t id = 0; id <= 311; ++id) {
            if (std::any_of(all.begin(), all.end(), [id](const SampleWorldPedModel& p) { return p.id == id; }))
                continue;
            const uint32_t h = uint32_t(id) * 2654435761u;
            const rw::RGBA shirt = kShirts[(h >> 4) % std::size(kShirts)];
            const rw::RGBA trousers = kTrousers[(h >> 12) % std::size(kTrousers)];
            const rw::RGBA arms = (h >> 20) & 1 ? shirt : kFace;
            const bool woman = id == 77 || id == 135 || id == 137 || id == 212 || id == 218 || id == 239;
            names.push_back("vx_skin" + std::to_string(id));
            all.push_back({id, names.back().c_str(), woman ? "CIVFEMALE" : "CIVMALE", woman ? "STD_FEMALE" : "STD_MALE",
                           "man", {{shirt, arms, kFace, arms, trousers}}});
        }
        return all;
    }();
    return peds;
}

// ---- 2. Placement: the town and the hamlet ------------------------------------------

bool SampleWorld_ModelFootprint(int32_t id, SampleWorldFootprint* out)
{
    const WorldgenModel m = ModelShape(id);
    if (m.boxes.empty())
        return false;
    WorldgenColShape shape;
    ShapeBounds(m, &shape);
    *out = {shape.boxMin.x, shape.boxMin.y, shape.boxMax.x, shape.boxMax.y, shape.boxMax.z - shape.boxMin.z};
    return true;
}

std::vector<SampleWorldInstance> SampleWorld_Instances(const std::string& place)
{
    std::vector<SampleWorldInstance> out;
    if (place == "town") {
        // Ground: 4 x 4 tiles of 100 units over -200..200.
        for (int i = 0; i < 4; ++i)
            for (int j = 0; j < 4; ++j)
                out.push_back({kGroundId, -150.0f + 100 * i, -150.0f + 100 * j, 0, 0});
        // Blocks of 70 x 70 centred on -100, 0, 100 with streets of 30 between them; the
        // middle block is a square. Each block has four lots.
        static const int32_t kLotModels[6] = {kLowId, kMidId, kLowId, kTallId, kMidId, kLowId};
        for (int bx = 0; bx < 3; ++bx)
            for (int by = 0; by < 3; ++by) {
                if (bx == 1 && by == 1)
                    continue;
                for (int lot = 0; lot < 4; ++lot) {
                    const float x = -100.0f + 100 * bx + (lot & 1 ? 17.5f : -17.5f);
                    const float y = -100.0f + 100 * by + (lot & 2 ? 17.5f : -17.5f);
                    const int32_t model = kLotModels[(bx * 7 + by * 3 + lot * 5) % 6];
                    out.push_back({model, x, y, 0, float(((bx + by + lot) % 2) * 90)});
                }
            }
        // Lamps on both pavements of the four inner streets, arms over the road.
        for (const float street : {-50.0f, 50.0f})
            for (const float t : {-125.0f, -75.0f, -25.0f, 25.0f, 75.0f, 125.0f}) {
                out.push_back({kLampId, street - 13, t, 0, 270});
                out.push_back({kLampId, street + 13, t, 0, 90});
                out.push_back({kLampId, t, street - 13, 0, 0});
                out.push_back({kLampId, t, street + 13, 0, 180});
            }
        for (const float x : {-20.0f, 20.0f})
            for (const float y : {-20.0f, 20.0f})
                out.push_back({kLampId, x, y, 0, 45});
        // A garden wall low enough to climb, in the square's south-west corner.
        out.push_back({kLowWallId, kSampleWorldLowWallX, kSampleWorldLowWallY, 0, 0});
        // A cash machine beside the east street's eastern footpath, facing the street.
        out.push_back({kCashMachineId, kSampleWorldCashMachineX, kSampleWorldCashMachineY, 0, 90});
        // A buoy afloat in the sea east of the town.
        out.push_back({kBuoyId, kSampleWorldBuoyX, kSampleWorldBuoyY, kSampleWaterLevel, 0});
        // A seafront north of the sea, in the view the game holds while the player is not
        // in the game (from 427.6, 242.1, 12.9 towards the north-west).
        out.push_back({kGroundId, 380, 290, 0, 0});
        out.push_back({kTallId, 385, 285, 0, 0});
        out.push_back({kMidId, 360, 262, 0, 45});
        out.push_back({kLowId, 396, 318, 0, 0});
        out.push_back({kMidId, 352, 312, 0, 90});
    } else if (place == "hamlet") {
        for (const float x : {1550.0f, 1650.0f})
            for (const float y : {1550.0f, 1650.0f})
                out.push_back({kGroundId, x, y, 0, 0});
        out.push_back({kLowId, 1570, 1570, 0, 0});
        out.push_back({kMidId, 1630, 1570, 0, 90});
        out.push_back({kLowId, 1570, 1630, 0, 90});
        out.push_back({kTallId, 1630, 1630, 0, 0});
        out.push_back({kLampId, 1592, 1560, 0, 270});
        out.push_back({kLampId, 1608, 1640, 0, 90});
        out.push_back({kLampId, 1560, 1608, 0, 180});
        out.push_back({kLampId, 1640, 1592, 0, 0});
        out.push_back({kGlassPaneId, kSampleWorldGlassPaneX, kSampleWorldGlassPaneY, 0, 0});
    }
    return out;
}

// ---- 3. Textures --------------------------------------------------------------------

namespace {

enum { kTextureSize = 64 };
// Database record flags: alpha (bit 1), uncompressed (bit 3).
constexpr uint32_t kTexDbAlpha = 1u << 1;
constexpr uint32_t kTexDbUncompressed = 1u << 3;

uint32_t TexelHash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 0x8DA6B343u ^ y * 0xD8163841u ^ seed * 0xCB1AB31Fu;
    h ^= h >> 13;
    h *= 0x5BD1E995u;
    h ^= h >> 15;
    return h;
}

// A texture whose texel (x, y) comes from shade(x, y) as 0xRRGGBB.
template <class Shade>
WorldgenTexture MakeTexture(const char* name, Shade shade)
{
    WorldgenTexture t;
    t.name = name;
    t.width = t.height = kTextureSize;
    t.rgba.reserve(kTextureSize * kTextureSize * 4);
    for (int y = 0; y < kTextureSize; ++y)
        for (int x = 0; x < kTextureSize; ++x) {
            const uint32_t c = shade(x, y);
            t.rgba.push_back(uint8_t(c >> 16));
            t.rgba.push_back(uint8_t(c >> 8));
            t.rgba.push_back(uint8_t(c));
            t.rgba.push_back(255);
        }
    return t;
}

uint32_t Grey(int level)
{
    const uint32_t v = uint32_t(std::clamp(level, 0, 255));
    return v << 16 | v << 8 | v;
}

uint32_t Tint(int r, int g, int b, int noise)
{
    auto c = [noise](int v) { return uint32_t(std::clamp(v + noise, 0, 255)); };
    return c(r) << 16 | c(g) << 8 | c(b);
}

std::vector<WorldgenTexture> SampleTextures()
{
    std::vector<WorldgenTexture> out;
    out.push_back(MakeTexture("vx_asphalt", [](int x, int y) {
        return Grey(70 + int(TexelHash(x, y, 1) % 24));
    }));
    out.push_back(MakeTexture("vx_brick", [](int x, int y) {
        // Courses of 8 texels, every other one shifted by half a brick of 16.
        const int course = y / 8;
        const bool mortar = y % 8 == 7 || (x + (course % 2) * 8) % 16 == 15;
        const int noise = int(TexelHash(x, y, 2) % 20) - 10;
        return mortar ? Grey(180 + noise / 2) : Tint(150, 72, 52, noise);
    }));
    out.push_back(MakeTexture("vx_glass", [](int x, int y) {
        // Four by four windows in a concrete frame.
        const bool frame = x % 16 < 3 || y % 16 < 4;
        const int noise = int(TexelHash(x, y, 3) % 12);
        return frame ? Grey(160 + noise) : Tint(60, 96, 128 + (y % 16) * 3, noise);
    }));
    out.push_back(MakeTexture("vx_roof", [](int x, int y) {
        return Grey(92 + int(TexelHash(x, y, 4) % 30));
    }));
    out.push_back(MakeTexture("vx_metal", [](int x, int y) {
        const int streak = int(TexelHash(x, 0, 5) % 16);
        return Tint(64, 78, 70, streak + int(TexelHash(x, y, 6) % 6));
    }));
    out.push_back(MakeTexture(kSampleWorldCarTexture, [](int x, int y) {
        // Light panels with a dark seam every 32 texels; the material colour paints them.
        const bool seam = x % 32 == 0 || y % 32 == 0;
        return seam ? Grey(90) : Grey(225 + int(TexelHash(x, y, 7) % 12));
    }));
    // The licence plate's material: plain white; the game puts each vehicle's own plate on it.
    out.push_back(MakeTexture("plate_remap", [](int, int) { return Grey(245); }));
    // The windscreen's material: plain white; the game puts each vehicle's tint texture on it.
    out.push_back(MakeTexture("remaptoner", [](int, int) { return Grey(255); }));
    for (WorldgenTexture& t : SampleWorld_WeaponTextures())
        out.push_back(std::move(t));
    return out;
}

// ---- 4. Data files (level list, object types, instances, tables) --------------------

std::string LevelFile()
{
    // Keyword arguments start at fixed columns; the archive comes before the instances,
    // and the collision file after the object types (it fills only models that exist).
    return "# Sample world level list (written by make_sample_world)\n"
           "TEXDICTION models\\vx_town.txd\n"
           "IDE DATA\\MAPS\\vx_town.ide\n"
           "COLFILE 0 models\\coll\\vx_ground.col\n"
           "CDIMAGE models\\vornix.img\n"
           "IPL DATA\\MAPS\\vx_town.ipl\n"
           "IPL DATA\\MAPS\\vx_hamlet.ipl\n"
           "EXIT\n";
}

// A catalogue vehicle's object-type line: the handling, animation block and wheels of its
// kind's row.
std::string CatalogueVehicleLine(const SampleWorldCatalogueVehicle& v)
{
    using Kind = SampleWorldCatalogueVehicle::Kind;
    const std::string head = std::to_string(v.id) + ", " + v.name + ", " + kSampleWorldTxd + ", ";
    switch (v.kind) {
    case Kind::Bike:
        return head + "bike, " + kSampleWorldBikeHandling + ", VXBIKE, " + kSampleWorldBikeBlock +
               ", motorbike, 10, 0, 0, 25, 0.6, 0.6, 0\n";
    case Kind::Boat:
        return head + "boat, " + kSampleWorldBoatHandling + ", VXBOAT, null, normal, 10, 0, 0, -1, 1.0, 1.0, 0\n";
    case Kind::MonsterTruck:
        // The sedan's body on wheels half again as big.
        return head + "mtruck, " + kSampleWorldCarHandling + ", VXMONST, null, normal, 10, 7, 0, -1, 1.05, 1.05, 0\n";
    case Kind::Car:
        break;
    }
    return head + "car, " + kSampleWorldCarHandling + ", VXSEDAN, null, normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
}

// Its model file, by the maker of its kind.
std::string CatalogueVehicleFile(const SampleWorldCatalogueVehicle& v)
{
    using Kind = SampleWorldCatalogueVehicle::Kind;
    switch (v.kind) {
    case Kind::Bike:
        return Worldgen_BikeModelFile(v.name, uint16_t(v.id), kSampleWorldCarTexture);
    case Kind::Boat:
        return Worldgen_BoatModelFile(v.name, uint16_t(v.id), kSampleWorldCarTexture);
    case Kind::Car:
    case Kind::MonsterTruck:
        break;
    }
    return Worldgen_CarModelFile(v.name, uint16_t(v.id), kSampleWorldCarTexture);
}

std::string ObjectTypesFile()
{
    std::string s = "# Sample world object types: id, model, texture dictionary, draw distance, flags\nobjs\n";
    for (const SampleWorldModel& m : SampleWorld_Models())
        s += std::to_string(m.id) + ", " + m.name + ", " + kSampleWorldTxd + ", " + std::to_string(m.drawDistance) +
             ", " + std::to_string(m.flags) + "\n";
    s += "end\n# Pedestrians: id, model, texture dictionary, type, stats, animation group, car classes, unused,\n"
         "# animation block, two radio stations\npeds\n";
    for (const SampleWorldPedModel& p : SampleWorld_PedModels())
        s += std::to_string(p.id) + ", " + p.name + ", " + kSampleWorldTxd + ", " + p.pedType + ", " + p.pedStats +
             ", " + p.animGroup + ", 0, 0, null, 0, 0\n";
    s += "end\n# Vehicles: id, model, texture dictionary, type, handling, game name, animation block, class,\n"
         "# frequency, level, extras rules, wheel model, front and rear wheel scales, unused\ncars\n";
    s += std::to_string(kSampleWorldCarId) + ", " + kSampleWorldCarName + ", " + kSampleWorldTxd + ", car, " +
         kSampleWorldCarHandling + ", VXSEDAN, null, normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
    // A bike's wheel model column is its fork angle in degrees.
    s += std::to_string(kSampleWorldBikeId) + ", " + kSampleWorldBikeName + ", " + kSampleWorldTxd + ", bike, " +
         kSampleWorldBikeHandling + ", VXBIKE, " + kSampleWorldBikeBlock + ", motorbike, 10, 0, 0, 25, 0.6, 0.6, 0\n";
    s += std::to_string(kSampleWorldTrailerId) + ", " + kSampleWorldTrailerName + ", " + kSampleWorldTxd +
         ", trailer, " + kSampleWorldTrailerHandling + ", VXTRAIL, null, normal, 10, 7, 0, -1, 0.8, 0.8, 0\n";
    s += std::to_string(kSampleWorldTractorId) + ", " + kSampleWorldTractorName + ", " + kSampleWorldTxd + ", car, " +
         kSampleWorldCarHandling + ", VXTRACT, null, normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
    s += std::to_string(kSampleWorldIceCreamVanId) + ", " + kSampleWorldIceCreamVanName + ", " + kSampleWorldTxd +
         ", car, " + kSampleWorldCarHandling + ", VXICE, null, normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
    s += std::to_string(kSampleWorldCoachId) + ", " + kSampleWorldCoachName + ", " + kSampleWorldTxd + ", car, " +
         kSampleWorldCoachHandling + ", VXCOACH, " + kSampleWorldCoachBlock + ", normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
    s += std::to_string(kSampleWorldWhipCarId) + ", " + kSampleWorldWhipCarName + ", " + kSampleWorldTxd +
         ", car, " + kSampleWorldCarHandling + ", VXWHIP, null, normal, 10, 7, 0, -1, 0.7, 0.7, 0\n";
    s += std::to_string(kSampleWorldQuadId) + ", " + kSampleWorldQuadName + ", " + kSampleWorldTxd + ", quad, " +
         kSampleWorldQuadHandling + ", VXQUAD, null, normal, 10, 7, 0, -1, 0.6, 0.6, 0\n";
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{kSampleWorldBoatId, kSampleWorldBoatName},
                                   {kSampleWorldGunBoatId, kSampleWorldGunBoatName}})
        s += std::to_string(id) + ", " + name + ", " + kSampleWorldTxd + ", boat, " + kSampleWorldBoatHandling +
             ", VXBOAT, null, normal, 10, 0, 0, -1, 1.0, 1.0, 0\n";
    s += std::to_string(kSampleWorldHeliId) + ", " + kSampleWorldHeliName + ", " + kSampleWorldTxd + ", heli, " +
         kSampleWorldHeliHandling + ", VXHELI, null, normal, 10, 0, 0, -1, 1.0, 1.0, 0\n";
    for (const auto& [id, name] : {std::pair<int32_t, const char*>{kSampleWorldGunHeliId, kSampleWorldGunHeliName},
                                   {kSampleWorldGunshipId, kSampleWorldGunshipName}})
        s += std::to_string(id) + ", " + name + ", " + kSampleWorldTxd + ", heli, " + kSampleWorldHeliHandling +
             ", VXHELI, null, normal, 10, 0, 0, -1, 1.0, 1.0, 0\n";
    s += std::to_string(kSampleWorldPlaneId) + ", " + kSampleWorldPlaneName + ", " + kSampleWorldTxd + ", car, " +
         kSampleWorldPlaneHandling + ", VXPLANE, null, normal, 10, 0, 0, -1, 0.7, 0.7, 0\n";
    for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles())
        s += CatalogueVehicleLine(v);
    // Every other model id a server may create, each of its kind (VehicleFleet.h).
    for (const SampleWorldFleetVehicle& v : SampleWorld_FleetVehicles())
        s += SampleWorld_FleetVehicleLine(v);
    s += "end\n";
    s += SampleWorld_WeaponObjectTypes(kSampleWorldTxd);
    // The town's streets and pavements as the game's path graph.
    return s + WorldgenPaths_Section({SamplePaths_TownRoads(), SamplePaths_TownPavements()});
}

const char* ModelName(int32_t id)
{
    for (const SampleWorldModel& m : SampleWorld_Models())
        if (m.id == id)
            return m.name;
    return "";
}

std::string InstanceFile(const std::string& place)
{
    std::string s = "# Sample world " + place +
                    ": id, model, interior, position, rotation (x y z w), LOD index\ninst\n";
    for (const SampleWorldInstance& i : SampleWorld_Instances(place)) {
        // A heading h about +z is written as the axis (0, 0, -sin(h/2)) and w = cos(h/2):
        // the loader turns by -2 acos(w) about that axis.
        const double half = i.headingDegrees * std::numbers::pi / 360.0;
        const double w = i.headingDegrees == 0 ? 1.0 : std::cos(half);
        const double z = i.headingDegrees == 0 ? 0.0 : -std::sin(half);
        s += std::to_string(i.modelId) + ", " + ModelName(i.modelId) + ", 0, " + Worldgen_Number(i.x) + ", " +
             Worldgen_Number(i.y) + ", " + Worldgen_Number(i.z) + ", 0, 0, " + Worldgen_Number(z, 6) + ", " +
             Worldgen_Number(w, 6) + ", -1\n";
    }
    s += "end\n";
    if (place == "town") {
        // Parked-car generators: x, y, z (-100: on the ground), heading, model, two colours,
        // forced, alarm and lock chances, two unused values.
        s += "cars\n" + Worldgen_Number(kSampleWorldCarGeneratorX) + ", " + Worldgen_Number(kSampleWorldCarGeneratorY) +
             ", -100, " + Worldgen_Number(kSampleWorldCarGeneratorHeading) + ", " + std::to_string(kSampleWorldCarId) +
             ", 3, 1, 1, 0, 0, 0, 0\nend\n";
    }
    return s;
}

std::string LodsFile()
{
    return "# model id, id of its distant stand-in\n" + std::to_string(kTallId) + " " + std::to_string(kTallLodId) +
           "\n";
}

std::string ObjectDataFile()
{
    return "; Sample world dynamic objects\n"
           "# model, mass, turn mass, air resistance, elasticity, percent submerged, uproot limit,\n"
           "# damage multiplier, damage effect, special response, camera avoid\n"
           "vx_lamp, 80.0, 120.0, 0.99, 0.1, 20.0, 250.0, 1.0, 0, 1, 0\n"
           "vx_glass_pane, 50.0, 80.0, 0.99, 0.1, 20.0, 150.0, 1.0, 0, 0, 0\n"
           "buoy, 100.0, 60.0, 0.99, 0.2, 40.0, 0.0, 1.0, 0, 0, 0\n"
           "*\n";
}

// Ped types: each type's numbers, then the types it treats as threats and avoids.
std::string PedTypesFile()
{
    return "# Sample world ped types: name, five numbers; Threat and Avoid name ped flags\n"
           "PLAYER1\t100.0, 50.0, 25.0, 1.0, 1.0\n"
           "Threat\n"
           "Avoid\n"
           "CIVMALE\t60.0, 40.0, 25.0, 1.0, 0.5\n"
           "Threat\tGUN, EXPLOSION, DEADPEDS\n"
           "Avoid\tPLAYER1, COP\n"
           "CIVFEMALE\t60.0, 40.0, 25.0, 1.0, 0.5\n"
           "Threat\tGUN, EXPLOSION, DEADPEDS, CRIMINAL\n"
           "Avoid\tPLAYER1, CIVMALE\n"
           "CRIMINAL\t80.0, 60.0, 25.0, 1.0, 1.0\n"
           "Threat\tPLAYER1, COP\n"
           "Avoid\n";
}

// Ped stats: name, spare value, turn rate, timidity, aggression, composure, appeal,
// melee damage scale, damage taken scale, behaviour flags.
// The ambient peds' groups: one group a line, 16 models; the town's zone names group 0.
std::string PedGroupsFile()
{
    std::string s = "# Sample world ped groups: 16 ped models a line\n";
    for (int i = 0; i < 8; ++i)
        s += i == 0 ? "vx_walker, vx_woman" : ", vx_walker, vx_woman";
    return s + "\n";
}

std::string PedStatsFile()
{
    return "# Sample world ped stats\n"
           "PLAYER\t20.0 15.0 50 50 50 50 1.0 1.0 0\n"
           "STD_MALE\t20.0 15.0 60 30 40 50 1.0 1.0 0\n"
           "STD_FEMALE\t20.0 15.0 70 20 40 60 0.8 1.0 0\n"
           "TOUGH_GUY\t20.0 15.0 20 80 70 40 1.4 0.8 16\n";
}

// Fight moves, overwriting the built-in ones from move 0: name, start, end and follow
// frames, strike radius, reach, hit level letter, animation ("default" keeps the move's
// own), damage, flags, ground-kick loop frames.
std::string MeleeFile()
{
    return "# Sample world fight moves\n"
           "NULL      0  0  0  0.0  1.0 N default 0 0 0 0\n"
           "PUNCH     6  8  0  0.3  1.0 H default 2 0 0 0\n"
           "IDLE      0  0  0  0.0  1.0 N default 0 0 0 0\n"
           "SHUFFLE   0  0  0  0.0  1.0 N default 0 0 0 0\n"
           "COMBO_A1  8 10  0  0.4  1.0 H default 3 0 0 0\n"
           "COMBO_A2  4  6  0  0.7  1.0 H default 3 0 0 0\n"
           "COMBO_A3  4  7 10  0.4  1.0 M default 2 0 0 0\n"
           "GROUND   10 14  0  0.4  1.2 G default 2 0 12 14\n"
           "ENDWEAPONDATA\n";
}

// Fight styles in the order weapons name them (WeaponModels.h): UNARMED, UNARMED_2,
// UNARMED_3, UNARMED_4, BBALLBAT, KNIFE, GOLFCLUB, SWORD, CHAINSAW, DILDO, FLOWERS.
std::string ComboFile()
{
    std::string s = "# Sample world fight styles: one block per style\n";
    for (const char* group : SampleWorld_FightStyleGroups())
        s += std::string("START_COMBO\nANIMGROUP ") + group +
             "\nRANGES 1.2\nATTACK1 0.2 0.3 0.5 A 1 2 0 0.4\nATTACK2 0.2 0.3 0.5 A 1 2 0 0.4\n"
             "AGROUND 0.3 0.5 0.6 A 1 1 0 0.4\nFLAGS 0\nEND_COMBO\n";
    return s;
}

// Vehicle handling: one car, one bike with its bike line, a trailer, one boat with its boat
// line, a helicopter and a plane with their flying lines.
// Columns: name, mass, turn mass, drag, centre of mass (3), percent submerged, traction
// multiplier, loss and bias, gears, top speed (km/h), acceleration, inertia, drive,
// engine, brake, brake bias, ABS, steering lock, suspension force, damping, high-speed
// damping, upper and lower limit, bias, anti-dive, seat offset, damage multiplier,
// value, model flags and handling flags (hex), front and rear lights.
std::string CarColoursFile()
{
    std::string s = "# Sample world car colours: red, green, blue (colour 0 first)\ncol\n";
    for (const SampleWorldColour& c : SampleWorld_CarColours())
        s += std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "\n";
    s += "end\n# Colour pairs per model: primary, secondary\ncar\n";
    return s + kSampleWorldCarName + ", 1,1, 3,1, 2,6, 7,1\nend\n";
}

std::string CarModsFile()
{
    return "# Sample world tuning parts: unique id, value, slot, attach frame, model, hide frame\n" +
           std::to_string(kSampleWorldSpoilerId) + ", 550, " + std::to_string(kSampleWorldSpoilerSlot) + ", " +
           kSampleWorldSpoilerFrame + ", " + std::to_string(kSampleWorldSpoilerId) + "\n";
}

std::string HandlingFile()
{
    return "; Sample world vehicle handling\n"
           "VX_SEDAN 1400.0 3400.0 2.0 0.0 0.0 -0.1 75 0.75 0.85 0.5 5 160.0 24.0 10.0 R P 8.0 0.5 0 35.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 20000 0 2 0 1\n"
           "VX_BIKE 500.0 200.0 2.0 0.0 0.05 -0.1 103 1.6 0.9 0.48 5 190.0 24.0 5.0 R P 15.0 0.5 0 35.0 "
           "0.85 0.15 0.0 0.15 -0.2 0.5 0.0 0.6 0.15 10000 1000000 1000000 0 1\n"
           "VX_TRAILER 1800.0 6000.0 2.0 0.0 -0.5 0.0 75 0.75 0.85 0.5 5 160.0 24.0 10.0 R P 8.0 0.5 0 35.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 5000 0 2 0 1\n"
           "VX_QUAD 400.0 450.0 2.5 0.0 0.0 -0.15 70 0.9 0.85 0.5 5 110.0 22.0 8.0 4 P 9.0 0.5 0 35.0 "
           "1.2 0.12 0.0 0.25 -0.14 0.5 0.3 0.2 0.6 8000 0 2 0 1\n"
           "VX_BOAT 2200.0 16000.0 5.0 0.0 0.0 0.0 14 3.5 0.8 0.5 5 190.0 0.5 5.0 R P 0.02 0.5 0 30.0 "
           "0.1 3.0 0.0 1.0 1.0 0.5 0.0 0.3 0.5 25000 8000000 400 0 1\n"
           "VX_HELI 1500.0 4000.0 2.0 0.0 0.0 -0.1 75 0.75 0.85 0.5 5 160.0 1.0 10.0 R P 8.0 0.5 0 35.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 50000 2000000 2 0 1\n"
           "VX_PLANE 900.0 2500.0 2.0 0.0 0.0 -0.1 75 0.75 0.85 0.5 5 200.0 1.0 10.0 R P 2.0 0.5 0 25.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 40000 4000000 2 0 1\n"
           // The sedan's numbers with the bus bit (model flags 2).
           "VX_COACH 1400.0 3400.0 2.0 0.0 0.0 -0.1 75 0.75 0.85 0.5 5 160.0 24.0 10.0 R P 8.0 0.5 0 35.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 30000 2 2 0 1\n"
           // The vans' and the trucks': three times the sedan's mass, slower, a diesel.
           "VX_TRUCK 4500.0 14000.0 3.0 0.0 0.0 -0.2 80 0.75 0.85 0.5 5 120.0 14.0 10.0 R D 6.0 0.5 0 30.0 "
           "1.2 0.12 0.0 0.28 -0.14 0.5 0.3 0.2 0.6 25000 0 2 0 1\n"
           // The bike line's column 11, the centre of mass z of a bike not under control,
           // lies low in its frame: a bike its rider got off stands on its springs.
           "! VX_BIKE 0.15 0.2 0.03 0.05 45.0 38.0 0.93 0.9 0.9 -0.2 20.0 -15.0 0.7 0.8 0.6\n"
           "! VX_QUAD 0.1 0.15 0.02 0.04 30.0 30.0 0.9 0.9 0.9 0.5 15.0 -10.0 0.5 0.6 0.5\n"
           "$ VX_HELI 0.5 10.0 0.002 0.0 0.1 0.002 1.0 0.002 1.0 0.3 0.01 0 0 0 0.995 0.9 0.9 0.9 0.0 0.0 0.0\n"
           "$ VX_PLANE 0.004 1.0 0.0 0.05 0.1 0.001 0.0005 0.001 0.05 0.04 0.02 0 0 0 1.0 0.95 0.95 0.95 0.0 0.0 0.0\n"
           "% VX_BOAT 0.9 0.8 0.0 0.005 0.5 0.0 1.0 0.8 0.985 0.9 0.98 0.95 0.97 0.0\n"
           ";the end\n";
}

std::string SurfaceFile()
{
    // Rows of the lower triangle: the adhesion of each surface group with the groups
    // before it and itself; "-" is none. Group 0 holds the tyre (surface 29): a car's
    // grip at rest is 0.5 x its traction multiplier x the tyre's adhesion of gravity, so
    // tyre on road (2.5) gives the sample sedan (0.75) about 0.94 g.
    return "; Sample world adhesion between surface groups\n"
           "; group   0     1     2     3     4     5\n"
           "RUBBER   1.0\n"
           "HARD     2.2   0.75\n"
           "ROAD     2.5   0.85  1.0\n"
           "LOOSE    1.6   0.55  0.65  0.5\n"
           "SAND     1.0   0.35  0.45  0.4   0.3\n"
           "SLICK    0.6   -     0.35  0.3   0.25  0.2\n";
}

std::string TexDbListFile(bool withFonts)
{
    std::string text = std::string("# Texture databases: the sample world's textures, found by name\nTEXDB ") +
                       kSampleWorldTexDb + "\n";
    if (withFonts)
        text += std::string("TEXDB ") + kSampleWorldFontTexDb + "\n";
    return text + "TEXDB " + kSampleWorldTouchTexDb + "\nTEXDB " + kSampleWorldHudTexDb + "\n";
}

// The font textures as database records (the same 32-bit image in both archives: a
// halved font is unreadable); empty when a font file is missing.
std::vector<TexDbWriterTexture> FontTextures()
{
    std::vector<TexDbWriterTexture> out;
    for (int32_t style = 0; style < 2; ++style) {
        const std::string file = FontAtlas_FindFont(style);
        FontAtlasImage atlas;
        std::string error;
        if (file.empty() || !FontAtlas_Render(file, style, &atlas, &error)) {
            fprintf(stderr, "worldgen: no font textures (%s)\n", file.empty() ? "font file missing" : error.c_str());
            return {};
        }
        TexDbWriterImage image = TexDbWriter_SolidRgba8(uint32_t(atlas.width), uint32_t(atlas.height), 1, 0);
        image.levels[0].assign(atlas.rgba.begin(), atlas.rgba.end());
        const std::string record = TexDbWriter_Record(image);
        out.push_back({FontAtlas_TextureName(style), record, record});
    }
    return out;
}

// A database record of the texture, one level: 24-bit pixels without alpha when the
// texture is opaque, else 32-bit ones; `halve` box-filters it to half its size first (the
// reduced image of the index archive).
std::string TexDbRecord(const WorldgenTexture& t, bool halve)
{
    const int32_t w = halve ? t.width / 2 : t.width, h = halve ? t.height / 2 : t.height;
    const bool opaque = Worldgen_TextureIsOpaque(t);
    const int32_t channels = opaque ? 3 : 4;
    const size_t rowBytes = (size_t(w) * size_t(channels) + 3) / 4 * 4;  // rows padded to 4 bytes
    TexDbWriterImage image = TexDbWriter_SolidRgba8(uint32_t(w), uint32_t(h), 1, 0);
    image.flags = kTexDbUncompressed | (opaque ? 0 : kTexDbAlpha);
    if (opaque) {
        image.glFormat = 0x1907;          // GL_RGB
        image.glInternalFormat = 0x8051;  // GL_RGB8
    }
    std::string& level = image.levels[0];
    level.assign(rowBytes * size_t(h), '\0');
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            for (int32_t c = 0; c < channels; ++c) {
                int sum = 0, n = 0;
                for (int32_t dy = 0; dy <= (halve ? 1 : 0); ++dy)
                    for (int32_t dx = 0; dx <= (halve ? 1 : 0); ++dx, ++n) {
                        const int32_t sx = halve ? 2 * x + dx : x, sy = halve ? 2 * y + dy : y;
                        sum += t.rgba[(size_t(sy) * size_t(t.width) + size_t(sx)) * 4 + size_t(c)];
                    }
                level[size_t(y) * rowBytes + size_t(x) * size_t(channels) + size_t(c)] = char(uint8_t(sum / n));
            }
    return TexDbWriter_Record(image);
}

}  // namespace

std::string SampleWorld_TouchLayoutFile()
{
    struct Control {
        const char* name;
        int x, y, width, height;
        bool right, bottom;
    };
    // Anchored entries give the distance from those edges to the near side. The dashboard
    // at the bottom centre reaches 181 units either side of the middle and 104 up (480-unit
    // frame), which leaves 139 units beside it on a 4:3 screen: below its top the driving
    // buttons stand within that (brake under accelerate, the steering arrows side by side),
    // the others above it. The bottom-left corner holds the server logo (57 units high) and
    // the build line on it: the steering arrows stand above both.
    static const Control kControls[] = {
        {"accelerate", 110, 150, 70, 70, true, true},   {"entercar", 110, 240, 60, 60, true, true},
        {"move", 0, 180, 280, 300, false, false},        {"lookaround", 0, 0, 640, 480, false, false},
        {"chat", 235, 10, 220, 90, false, false},        {"aim_melee_gun", 190, 150, 60, 60, true, true},
        {"gun", 190, 230, 60, 60, true, true},           {"gun_two", 30, 160, 50, 50, false, false},
        {"brake", 110, 78, 70, 60, true, true},          {"handbrake", 180, 168, 60, 60, true, true},
        {"horn", 250, 168, 60, 60, true, true},          {"passengerentercar", 180, 320, 50, 50, true, true},
        {"menu", 60, 10, 50, 40, true, false},           {"voice", 120, 10, 50, 40, true, false},
        {"carcamera", 180, 10, 50, 40, true, false},     {"baton", 290, 180, 60, 60, true, true},
        {"helpin", 290, 250, 60, 60, true, true},        {"move_left", 10, 140, 60, 60, false, true},
        {"move_right", 75, 140, 60, 60, false, true},    {"launch", 200, 190, 80, 60, true, true},
        {"nitro", 380, 170, 60, 60, true, true},         {"hydraulic", 470, 190, 80, 80, true, true},
        {"dive", 190, 150, 60, 60, true, true},          {"hud_plus", 60, 200, 40, 40, true, false},
        {"hud_minus", 60, 250, 40, 40, true, false},
    };
    std::string text = "{\"config\": [\n";
    for (const Control& c : kControls) {
        char line[256];
        snprintf(line, sizeof line,
                 "  {\"name\": \"%s\", \"x\": %d, \"y\": %d, \"width\": %d, \"height\": %d, "
                 "\"anchorX\": \"%s\", \"anchorY\": \"%s\"}%s\n",
                 c.name, c.x, c.y, c.width, c.height, c.right ? "right" : "left", c.bottom ? "bottom" : "top",
                 &c == &kControls[std::size(kControls) - 1] ? "" : ",");
        text += line;
    }
    return text + "]}\n";
}

namespace {

// ---- 5. Building and writing --------------------------------------------------------

bool Fail(const std::string& what)
{
    fprintf(stderr, "worldgen: %s\n", what.c_str());
    return false;
}

bool WritePlainFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::error_code ignored;
    std::filesystem::create_directories(path.parent_path(), ignored);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), std::streamsize(bytes.size()));
    return bool(out);
}

}  // namespace

// A walk cycle of the figures: the stride moves the root bone, whose record is the one a
// ped's movement is taken from (a pelvis stride would only slide the body ahead of a ped
// that stays put); the root rests at the figure's base, so the cycle keeps it at height 0.
static AnimGenAnimation SampleWorldRootWalk(const char* name, float cycle, float stride)
{
    AnimGenAnimation anim = AnimGen_WalkCycle(name, cycle, stride, 0.0f);
    for (AnimGenSequence& sequence : anim.sequences)
        if (sequence.name == "Pelvis")
            sequence.name = "Root";
    return anim;
}

// Where an upper arm points in its parent's frame: outward, ahead, up.
struct SampleWorldArmAim {
    float side, ahead, up;
};

// Keys both upper arms of `anim` through their aims, each list spread evenly from 0 to
// `length` (the figure's arms would otherwise stand out sideways, its bones having no
// rest turn).
static AnimGenAnimation SampleWorldWithArms(AnimGenAnimation anim, float length,
                                            const std::vector<SampleWorldArmAim>& right,
                                            const std::vector<SampleWorldArmAim>& left)
{
    const auto sequence = [length](const char* bone, bool isRight, const std::vector<SampleWorldArmAim>& aims) {
        AnimGenSequence arm;
        arm.name = bone;
        for (size_t i = 0; i < aims.size(); ++i) {
            const float time = aims.size() < 2 ? 0.0f : length * float(i) / float(aims.size() - 1);
            arm.keys.push_back(SampleMoves_ArmKey(isRight, aims[i].side, aims[i].ahead, aims[i].up, time));
        }
        if (aims.size() == 1) {
            arm.keys.push_back(arm.keys.front());
            arm.keys.back().time = length;
        }
        return arm;
    };
    anim.sequences.push_back(sequence("R UpperArm", true, right));
    anim.sequences.push_back(sequence("L UpperArm", false, left));
    return anim;
}

// A walk cycle whose arms hang at the sides, swinging `swing` radians ahead and back in
// turn over the cycle's quarters (the right arm ahead as the cycle starts, the left back).
static AnimGenAnimation SampleWorldSwingingWalk(const char* name, float cycle, float stride, float swing = 0.3f)
{
    std::vector<SampleWorldArmAim> right, left;
    for (const float phase : {1.0f, 0.0f, -1.0f, 0.0f, 1.0f}) {
        right.push_back({0.12f, std::sin(swing * phase), -std::cos(swing * phase)});
        left.push_back({0.12f, std::sin(-swing * phase), -std::cos(-swing * phase)});
    }
    return SampleWorldWithArms(SampleWorldRootWalk(name, cycle, stride), cycle, right, left);
}

// A seated pose of the figure: both thighs turned forward about x by a quarter turn
// (the legs' quads then lie flat along the seat) and both upper arms turned forward about
// z by `reach` radians towards the wheel (0 for a passenger, arms at rest).
static AnimGenAnimation SampleWorldSeatPose(const char* name, float reach)
{
    const auto turn = [](const char* bone, float x, float z) {
        AnimGenSequence sequence;
        sequence.name = bone;
        AnimGenKey key;
        // One axis at a time: a quarter turn about x for the thighs, `reach` about z
        // for the arms.
        const float angle = x != 0.0f ? x : z;
        const float s = std::sin(angle / 2.0f);
        key.rot[0] = x != 0.0f ? s : 0.0f;
        key.rot[2] = x != 0.0f ? 0.0f : s;
        key.rot[3] = std::cos(angle / 2.0f);
        sequence.keys = {key, key};
        sequence.keys[1].time = 1.0f;
        return sequence;
    };
    constexpr float kQuarter = 1.57079633f;
    AnimGenAnimation anim;
    anim.name = name;
    anim.sequences = {turn("L Thigh", kQuarter, 0.0f), turn("R Thigh", kQuarter, 0.0f)};
    if (reach != 0.0f) {
        anim.sequences.push_back(turn("R UpperArm", 0.0f, reach));
        anim.sequences.push_back(turn("L UpperArm", 0.0f, -reach));
    }
    return anim;
}

// A punch of the figure: one upper arm turned forward about z by `reach` radians (the
// left arm turns the other way), held for the move's length, so that the fist lies in
// front of the chest while the strike window is open.
static AnimGenAnimation SampleWorldPunchPose(const char* name, bool rightArm, float reach, float length)
{
    AnimGenSequence sequence;
    sequence.name = rightArm ? "R UpperArm" : "L UpperArm";
    const float angle = rightArm ? reach : -reach;
    AnimGenKey key;
    key.rot[2] = std::sin(angle / 2.0f);
    key.rot[3] = std::cos(angle / 2.0f);
    sequence.keys = {key, key};
    sequence.keys[1].time = length;
    AnimGenAnimation anim;
    anim.name = name;
    anim.sequences = {sequence};
    return anim;
}

// A death by a shot or by fire: the body falls backwards about the pelvis (a quarter turn
// about x) while the pelvis sinks from its rest to lie 0.12 above the ground, over `length`;
// held at the end.
static AnimGenAnimation SampleWorldShotDeath(const char* name, float length)
{
    constexpr float kQuarter = 1.57079633f;
    AnimGenSequence pelvis;
    pelvis.name = "Pelvis";
    pelvis.frameType = 2;
    AnimGenKey standing, lying;
    standing.trans[2] = 1.0f + kSampleWorldPedLift;
    lying.time = length;
    lying.rot[0] = std::sin(kQuarter / 2.0f);
    lying.rot[3] = std::cos(kQuarter / 2.0f);
    lying.trans[2] = kSampleWorldPedLift + 0.1f + 0.12f;
    pelvis.keys = {standing, lying};
    AnimGenAnimation anim;
    anim.name = name;
    anim.sequences = {pelvis};
    return anim;
}

// An arm's turn as a key: `angle` radians about the axis (0 x, 1 y, 2 z) at `time`.
static AnimGenKey SampleWorldArmKey(int axis, float angle, float time)
{
    AnimGenKey key;
    key.rot[axis] = std::sin(angle / 2.0f);
    key.rot[3] = std::cos(angle / 2.0f);
    key.time = time;
    return key;
}

// The figure's arms stand out sideways at rest (its bones carry no rest turn): a quarter
// turn about y lets the right arm (along +x) hang, the other way the left (along -x).
constexpr float kSampleWorldArmQuarter = 1.57079633f;

static AnimGenSequence SampleWorldArmSequence(const char* bone, std::vector<AnimGenKey> keys)
{
    AnimGenSequence sequence;
    sequence.name = bone;
    sequence.keys = std::move(keys);
    return sequence;
}

// Standing at ease: pelvis and spine upright, both arms hanging, held for `length`.
static AnimGenAnimation SampleWorldIdlePose(const char* name, float length)
{
    AnimGenAnimation anim = AnimGen_Pose(name, {"Pelvis", "Spine"}, 0.0f, length);
    const float q = kSampleWorldArmQuarter;
    anim.sequences.push_back(
        SampleWorldArmSequence("R UpperArm", {SampleWorldArmKey(1, q, 0.0f), SampleWorldArmKey(1, q, length)}));
    anim.sequences.push_back(
        SampleWorldArmSequence("L UpperArm", {SampleWorldArmKey(1, -q, 0.0f), SampleWorldArmKey(1, -q, length)}));
    return anim;
}

// The right arm held straight ahead (a quarter turn about z), the gun in the hand pointing
// where the ped faces; `lift` raises it at the middle of the move (a shot's kick), over
// `length`.
static AnimGenAnimation SampleWorldGunPose(const char* name, float length, float lift)
{
    AnimGenAnimation anim;
    anim.name = name;
    AnimGenKey middle = SampleWorldArmKey(2, kSampleWorldArmQuarter, length / 2.0f);
    if (lift != 0.0f) {
        // Raised by `lift` about -y, then turned ahead: turn(z, quarter) * turn(y, -lift).
        const float c = std::cos(kSampleWorldArmQuarter / 2.0f), s = std::sin(kSampleWorldArmQuarter / 2.0f);
        const float cl = std::cos(lift / 2.0f), sl = std::sin(lift / 2.0f);
        middle.rot[0] = s * sl;
        middle.rot[1] = -c * sl;
        middle.rot[2] = s * cl;
        middle.rot[3] = c * cl;
    }
    anim.sequences.push_back(SampleWorldArmSequence(
        "R UpperArm", {SampleWorldArmKey(2, kSampleWorldArmQuarter, 0.0f), middle,
                       SampleWorldArmKey(2, kSampleWorldArmQuarter, length)}));
    return anim;
}

// A blow of the right arm: raised over the shoulder (a quarter turn about -y) at the start,
// swung down to straight ahead by `strike`, held there to `length`.
static AnimGenAnimation SampleWorldSwing(const char* name, float strike, float length)
{
    AnimGenAnimation anim;
    anim.name = name;
    anim.sequences.push_back(SampleWorldArmSequence(
        "R UpperArm", {SampleWorldArmKey(1, -kSampleWorldArmQuarter, 0.0f),
                       SampleWorldArmKey(2, kSampleWorldArmQuarter, strike),
                       SampleWorldArmKey(2, kSampleWorldArmQuarter, length)}));
    return anim;
}

// Every animation holds the figure's head at its rest turn (PedFigure.h): the blend leaves a
// bone that none of the running animations keys unturned, which would lay the head, and the
// first-person view that looks along it, on its side.
static AnimGenPackage SampleWorldHeadAtRest(AnimGenPackage package)
{
    for (AnimGenAnimation& anim : package.animations) {
        float length = 0.0f;
        bool keyed = false;
        for (const AnimGenSequence& sequence : anim.sequences) {
            keyed = keyed || sequence.name == "Head";
            for (const AnimGenKey& key : sequence.keys)
                length = std::max(length, key.time);
        }
        if (keyed)
            continue;
        AnimGenSequence head;
        head.name = "Head";
        AnimGenKey start, end;
        std::copy(kWorldgenPedFigureHeadRest, kWorldgenPedFigureHeadRest + 4, start.rot);
        end = start;
        end.time = length;
        head.keys = {start, end};
        anim.sequences.push_back(head);
    }
    return package;
}

// The generator's sample package with its walk cycles moving the figures' root, the
// player's moves (walk, run and sprint cycles, the walk start, the two stops from a sprint
// and the tired idle; the idle is the sample package's), the four seated poses of the
// base group (driver and passenger, each in a normal and a low car), the three punches of
// the unarmed combo, the shot deaths, the car door's steps, the jump and fall, the steering
// poses, the hands raised before a gun, the duck and the crouch; then the generated moves of
// SampleMoves.h for every other name of the block (the knock-downs and the tread among them).
AnimGenPackage SampleWorld_PedAnimations()
{
    AnimGenPackage package = AnimGen_SamplePedPackage();
    for (AnimGenAnimation& anim : package.animations) {
        if (anim.name == "walk_civi")
            anim = SampleWorldSwingingWalk("walk_civi", 1.0f, 1.0f);
        else if (anim.name == "run_civi")
            anim = SampleWorldSwingingWalk("run_civi", 2.0f, 3.0f, 0.5f);
        else if (anim.name == "FightA_1")
            anim = SampleWorldPunchPose("FightA_1", false, 1.5f, 0.5f);
        else if (anim.name == "FightA_3")
            anim = SampleWorldPunchPose("FightA_3", true, 1.5f, 0.5f);
        else if (anim.name == "idle_stance")
            anim = SampleWorldIdlePose("idle_stance", 2.0f);
    }
    // The gun raised ahead while aiming, and lowered again.
    package.animations.push_back(SampleWorldGunPose("Gun_stand", 1.0f, 0.0f));
    {
        AnimGenAnimation lower;
        lower.name = "Gun_2_IDLE";
        lower.sequences.push_back(SampleWorldArmSequence(
            "R UpperArm", {SampleWorldArmKey(2, kSampleWorldArmQuarter, 0.0f),
                           SampleWorldArmKey(1, kSampleWorldArmQuarter, 0.3f)}));
        package.animations.push_back(lower);
    }
    package.animations.push_back(SampleWorldPunchPose("FightA_2", false, 1.5f, 0.4f));
    // Shot dead (by a bullet in the body, face, stomach, an arm or a leg) or burnt: a fall
    // onto the back.
    for (const char* name : {"KO_shot_front", "KO_shot_face", "KO_shot_stom", "KO_shot_arml", "KO_shot_armR",
                             "KO_shot_legl", "KO_shot_legR"})
        package.animations.push_back(SampleWorldShotDeath(name, 0.8f));
    const std::vector<std::string> body = {"Pelvis", "Spine"};
    package.animations.push_back(SampleWorldSwingingWalk("walk_player", 1.0f, 1.4f));
    package.animations.push_back(SampleWorldSwingingWalk("run_player", 0.8f, 4.0f, 0.5f));
    package.animations.push_back(SampleWorldSwingingWalk("sprint_panic", 0.6f, 4.5f, 0.6f));
    package.animations.push_back(SampleWorldSwingingWalk("walk_start", 0.4f, 0.4f, 0.15f));
    // The tired idle and the stops from a sprint, the arms hanging.
    const std::vector<SampleWorldArmAim> hanging = {{0.05f, 0.0f, -1.0f}};
    package.animations.push_back(SampleWorldWithArms(AnimGen_Pose("idle_tired", body, 0.3f, 2.0f), 2.0f, hanging, hanging));
    package.animations.push_back(SampleWorldWithArms(AnimGen_Pose("run_stop", body, 0.2f, 0.5f), 0.5f, hanging, hanging));
    package.animations.push_back(SampleWorldWithArms(AnimGen_Pose("run_stopR", body, -0.2f, 0.5f), 0.5f, hanging, hanging));
    package.animations.push_back(SampleWorldSeatPose("CAR_sit", 1.0f));
    package.animations.push_back(SampleWorldSeatPose("CAR_Lsit", 1.0f));
    package.animations.push_back(SampleWorldSeatPose("CAR_sitp", 0.0f));
    package.animations.push_back(SampleWorldSeatPose("CAR_sitpLO", 0.0f));
    // The way in and out at a car door: poses held for the step's time; getting in carries
    // the root 0.8 sideways, so the door's standing point lies that far out from the seat.
    for (const auto& [name, length] :
         {std::pair<const char*, float>{"CAR_align_LHS", 0.3f}, {"CAR_align_RHS", 0.3f}, {"CAR_open_LHS", 0.6f},
          {"CAR_open_RHS", 0.6f}, {"CAR_closedoor_LHS", 0.5f}, {"CAR_closedoor_RHS", 0.5f}, {"CAR_getout_LHS", 0.7f},
          {"CAR_getout_RHS", 0.7f}, {"CAR_close_LHS", 0.4f}, {"CAR_close_RHS", 0.4f}, {"CAR_shuffle_RHS", 0.6f},
          {"CAR_pullout_LHS", 0.8f}, {"CAR_pullout_RHS", 0.8f}, {"car_jackedLHS", 1.0f}, {"car_jackedRHS", 1.0f},
          {"CAR_Qjack", 1.0f}, {"CAR_Qjacked", 1.0f}})
        package.animations.push_back(AnimGen_Pose(name, body, 0.05f, length));
    for (const char* name : {"CAR_getin_LHS", "CAR_getin_RHS"}) {
        AnimGenAnimation getIn = AnimGen_Pose(name, body, 0.05f, 0.8f);
        AnimGenSequence root;
        root.name = "Root";
        root.frameType = 2;
        AnimGenKey start, end;
        end.time = 0.8f;
        end.trans[0] = 0.8f;
        root.keys = {start, end};
        getIn.sequences.insert(getIn.sequences.begin(), root);
        package.animations.push_back(getIn);
    }
    // Climbing a ledge: poses held for the stage's time.
    for (const auto& [name, length] : {std::pair<const char*, float>{"CLIMB_jump", 0.5f}, {"CLIMB_idle", 1.0f},
                                       {"CLIMB_Pull", 0.6f}, {"CLIMB_Stand", 0.6f}, {"CLIMB_jump_B", 0.5f},
                                       {"CLIMB_Stand_finish", 0.4f}, {"CLIMB_jump2fall", 0.4f}})
        package.animations.push_back(AnimGen_Pose(name, body, 0.1f, length));
    // The jump and the fall with their landings, the wall hit, the evasive step, and the
    // driver's steering and look back.
    for (const auto& [name, lean, length] :
         {std::tuple<const char*, float, float>{"JUMP_launch", 0.3f, 0.3f}, {"JUMP_glide", 0.1f, 1.0f},
          {"JUMP_land", 0.3f, 0.3f}, {"FALL_fall", -0.2f, 1.0f}, {"FALL_glide", -0.1f, 1.0f}, {"FALL_land", 0.4f, 0.5f},
          {"HIT_wall", -0.4f, 0.6f}, {"EV_step", 0.2f, 0.5f}, {"DRIVE_L", 0.1f, 1.0f},
          {"Drive_R", -0.1f, 1.0f}, {"Drive_LO_l", 0.1f, 1.0f}, {"Drive_LO_R", -0.1f, 1.0f}, {"CAR_LB", 0.3f, 1.0f}})
        package.animations.push_back(AnimGen_Pose(name, body, lean, length));
    // A gun pointed at a ped: hands up or cowering; ducking, and the player's crouch.
    for (const auto& [name, lean] : {std::pair<const char*, float>{"handsup", -0.1f}, {"handsCOWER", 0.4f},
                                     {"DUCK_down", 0.6f}, {"WEAPON_crouch", 0.6f}})
        package.animations.push_back(AnimGen_Pose(name, body, lean, 1.0f));
    // Looking at what happened, and using a seat or a cash machine.
    for (const auto& [name, lean] : {std::pair<const char*, float>{"roadcross", 0.05f}, {"XPRESSscratch", 0.1f},
                                     {"idle_chat", 0.05f}, {"SEAT_down", 0.5f}, {"SEAT_up", 0.5f}, {"SEAT_idle", 0.6f},
                                     {"ATM", 0.15f}})
        package.animations.push_back(AnimGen_Pose(name, body, lean, 1.5f));
    SampleMoves_Complete(package);
    return SampleWorldHeadAtRest(package);
}

AnimGenPackage SampleWorld_SwimAnimations()
{
    AnimGenPackage package;
    package.name = kSampleWorldSwimBlock;
    const std::vector<std::string> body = {"Pelvis", "Spine"};
    // The arms reach ahead, sweep out and down and come back ahead: both together in the
    // breast stroke and under water, by turns in the crawl; ahead in the glide and the dive.
    const SampleWorldArmAim ahead{0.15f, 1.0f, -0.2f}, sweep{0.5f, 0.6f, -0.6f}, down{0.1f, 0.15f, -1.0f},
        back{0.1f, -0.45f, -0.9f}, aheadLow{0.2f, 0.9f, -0.45f};
    const std::vector<SampleWorldArmAim> breast = {ahead, sweep, down, ahead};
    package.animations.push_back(SampleWorldWithArms(SampleWorldRootWalk("Swim_Breast", 1.2f, 1.2f), 1.2f, breast, breast));
    package.animations.push_back(SampleWorldWithArms(SampleWorldRootWalk("SWIM_crawl", 0.8f, 1.6f), 0.8f,
                                                     {ahead, aheadLow, down, back, ahead},
                                                     {down, back, ahead, aheadLow, down}));
    package.animations.push_back(
        SampleWorldWithArms(AnimGen_Pose("Swim_Dive_Under", body, -0.3f, 0.8f), 0.8f, {aheadLow}, {aheadLow}));
    package.animations.push_back(SampleWorldWithArms(SampleWorldRootWalk("Swim_Under", 1.0f, 1.0f), 1.0f, breast, breast));
    package.animations.push_back(SampleWorldWithArms(AnimGen_Pose("Swim_Glide", body, -0.2f, 1.0f), 1.0f, {ahead}, {ahead}));
    package.animations.push_back(
        SampleWorldWithArms(AnimGen_Pose("Swim_jumpout", body, 0.3f, 0.8f), 0.8f, {aheadLow}, {aheadLow}));
    return SampleWorldHeadAtRest(package);
}

// The riders of the sample bike: poses held for each step's time, the rider upright on the
// saddle, leaning into turns and forward or back, getting on from either side, kicking a
// rider off, getting off and riding pillion; the hands on the bars (the pillion's on the
// rider before him).
AnimGenPackage SampleWorld_BikeAnimations()
{
    AnimGenPackage package;
    package.name = kSampleWorldBikeBlock;
    const std::vector<std::string> body = {"Pelvis", "Spine"};
    for (const auto& [name, lean, length] :
         {std::tuple<const char*, float, float>{"BIKEs_Ride", 0.2f, 1.0f}, {"BIKEs_Still", 0.1f, 1.0f},
          {"BIKEs_Left", 0.25f, 1.0f}, {"BIKEs_Right", 0.25f, 1.0f}, {"BIKEs_Back", -0.1f, 1.0f},
          {"BIKEs_Fwd", 0.5f, 1.0f}, {"BIKEs_pushes", 0.3f, 1.0f}, {"BIKEs_jumponR", 0.1f, 0.6f},
          {"BIKEs_jumponL", 0.1f, 0.6f}, {"BIKEs_kick", 0.3f, 0.8f}, {"BIKEs_hit", -0.3f, 0.6f},
          {"BIKEs_getoffRHS", 0.1f, 0.6f}, {"BIKEs_getoffLHS", 0.1f, 0.6f}, {"BIKEs_getoffBACK", -0.2f, 0.6f},
          {"BIKEs_drivebyLHS", 0.2f, 1.0f}, {"BIKEs_drivebyRHS", 0.2f, 1.0f}, {"BIKEs_drivebyFT", 0.2f, 1.0f},
          {"BIKEs_passenger", 0.15f, 1.0f}}) {
        // The hands on the bars ahead; the pillion holds on to the rider before him.
        const std::string move = name;
        const SampleWorldArmAim arms = move == "BIKEs_passenger" ? SampleWorldArmAim{0.2f, 0.8f, -0.55f}
                                                                 : SampleWorldArmAim{0.35f, 0.9f, -0.25f};
        package.animations.push_back(SampleWorldWithArms(AnimGen_Pose(name, body, lean, length), length, {arms}, {arms}));
    }
    return SampleWorldHeadAtRest(package);
}

// The coach's passengers: poses held for each step's time at its front doors.
AnimGenPackage SampleWorld_CoachAnimations()
{
    AnimGenPackage package;
    package.name = kSampleWorldCoachBlock;
    const std::vector<std::string> body = {"Pelvis", "Spine"};
    for (const auto& [name, length] : {std::pair<const char*, float>{"COACH_opnL", 0.6f}, {"COACH_inL", 0.8f},
                                       {"COACH_outL", 0.8f}})
        package.animations.push_back(AnimGen_Pose(name, body, 0.05f, length));
    return SampleWorldHeadAtRest(package);
}

// The weapons' animation groups (one package each, named after its block, WeaponModels.h):
// the guns fire with the arm held ahead, kicking up at the shot, and reload with it lowered;
// the melee weapons swing down from over the shoulder, the fist of each move ahead at its
// strike; a throw swings the same way and lets go at 0.4 s.
std::vector<AnimGenPackage> SampleWorld_WeaponAnimations()
{
    std::vector<AnimGenPackage> packages;
    for (const SampleWorldWeaponGroup& group : SampleWorld_WeaponGroups()) {
        AnimGenPackage package;
        package.name = group.block;
        for (const char* name : group.moves)
            switch (group.kind) {
            case SampleWorldWeaponGroup::Kind::Gun:
                package.animations.push_back(SampleWorldGunPose(name, group.length, 0.2f));
                break;
            case SampleWorldWeaponGroup::Kind::Melee:
                package.animations.push_back(SampleWorldSwing(name, 0.2f, group.length));
                break;
            case SampleWorldWeaponGroup::Kind::Throw:
                package.animations.push_back(SampleWorldSwing(name, 0.4f, group.length));
                break;
            }
        for (const char* name : group.reload) {
            AnimGenAnimation anim;
            anim.name = name;
            anim.sequences.push_back(SampleWorldArmSequence(
                "R UpperArm", {SampleWorldArmKey(1, kSampleWorldArmQuarter / 2.0f, 0.0f),
                               SampleWorldArmKey(1, kSampleWorldArmQuarter / 2.0f, 0.8f)}));
            package.animations.push_back(anim);
        }
        // The group's other names (its crouched and first-person moves), generated.
        SampleMoves_Complete(package);
        packages.push_back(SampleWorldHeadAtRest(package));
    }
    return packages;
}

// The resident pedestrian animations, from the animation package generator.
static std::string PedAnimationPackage()
{
    const std::vector<uint8_t> bytes = AnimGen_WritePacked(SampleWorld_PedAnimations(), true);
    return std::string(bytes.begin(), bytes.end());
}

bool SampleWorld_Build(const StreamScrambleSettings& scramble, SampleWorld* out)
{
    SampleWorld world;
    const std::vector<WorldgenTexture> textures = SampleTextures();
    const std::string txd = Worldgen_TexDictionaryFile(textures);
    if (txd.empty())
        return Fail("the texture dictionary could not be written");
    world.plainFiles.push_back({std::string("models/") + kSampleWorldTxd + ".txd", txd});
    for (const WorldgenTexture& t : textures)
        world.textureDatabase.push_back({t.name, TexDbRecord(t, true), TexDbRecord(t, false)});
    world.fontDatabase = FontTextures();
    world.touchDatabase = SampleWorld_TouchTextureDatabase();
    world.hudDatabase = SampleWorld_HudTextureDatabase();
    // The particles' and the water's textures travel with the HUD's.
    for (TexDbWriterTexture& t : SampleWorld_ImageRecords(SampleWorld_EffectTextures()))
        world.hudDatabase.push_back(std::move(t));

    // Collision: the level file's own file, then the archive's files in name order.
    std::string levelCol;
    std::map<std::string, std::string> archiveCols;
    for (const SampleWorldModel& m : SampleWorld_Models()) {
        const std::string chunk = Worldgen_CollisionChunkV1(m.name, uint16_t(m.id), ModelCollision(m.id));
        if (chunk.empty())
            return Fail(std::string("the collision of ") + m.name + " could not be written");
        (*m.colFile ? archiveCols[m.colFile] : levelCol) += chunk;
    }
    world.plainFiles.push_back({"models/coll/vx_ground.col", levelCol});
    world.plainFiles.push_back({kSampleTimeCyclePath, SampleTimeCycle_Json()});
    world.plainFiles.push_back({kSampleColourCyclePath, SampleColourCycle_Text()});
    world.plainFiles.push_back({"data/touchscreen.json", SampleWorld_TouchLayoutFile()});
    for (const WorldgenRouteFile& f : WorldgenRoutes_Files(WorldgenRoutes_Nodes(SampleRoutes_Town())))
        world.plainFiles.push_back({f.path, f.bytes});
    world.plainFiles.push_back({"audio/CONFIG/vehicleAudioSettings.cfg", SampleWorld_VehicleAudioSettingsFile()});
    world.plainFiles.push_back({"audio/CONFIG/enginesfx.dat", SampleWorld_EngineSfxFile()});
    world.soundBanks = SampleWorld_SoundBanks();

    for (const SampleWorldModel& m : SampleWorld_Models()) {
        WorldgenModel shape = ModelShape(m.id);
        shape.name = m.name;
        const std::string dff = m.id == kMarkerArrowId ? Worldgen_MarkerArrowFile(m.name)
                                : m.id == kMarkerRingId ? Worldgen_MarkerRingFile(m.name)
                                : m.id == kLampId       ? Worldgen_ModelFileWithLights(shape, {SampleWorld_StreetLight()})
                                : m.id == kTallId       ? Worldgen_ModelFileWithEffects(shape, {}, {SampleWorld_RoofSmoke()})
                                : m.id == kMidId        ? Worldgen_ModelFileWithEffects(shape, {}, SampleWorld_GlassGlints())
                                : m.id == kLowWallId ? Worldgen_ModelFileWithEffects(shape, {}, {SampleWorld_LowWallPedEffect()})
                                : m.id == kCashMachineId
                                    ? Worldgen_ModelFileWithEffects(shape, {}, {SampleWorld_CashMachineUsePoint()})
                                    : Worldgen_ModelFile(shape);
        if (dff.empty())
            return Fail(std::string("the model ") + m.name + " could not be written");
        world.archive.push_back(
            {std::string(m.name) + ".dff", m.scrambled ? Worldgen_ScrambleBuffer(dff, scramble) : dff});
    }
    const std::string car = Worldgen_CarModelFile(kSampleWorldCarName, uint16_t(kSampleWorldCarId), kSampleWorldCarTexture);
    if (car.empty())
        return Fail(std::string("the car ") + kSampleWorldCarName + " could not be written");
    world.archive.push_back({std::string(kSampleWorldCarName) + ".dff", car});
    const std::pair<const char*, std::string> kinds[] = {
        {kSampleWorldBikeName,
         Worldgen_BikeModelFile(kSampleWorldBikeName, uint16_t(kSampleWorldBikeId), kSampleWorldCarTexture)},
        {kSampleWorldTrailerName,
         Worldgen_TrailerModelFile(kSampleWorldTrailerName, uint16_t(kSampleWorldTrailerId), kSampleWorldCarTexture)},
        {kSampleWorldTractorName,
         Worldgen_TractorModelFile(kSampleWorldTractorName, uint16_t(kSampleWorldTractorId), kSampleWorldCarTexture)},
        {kSampleWorldIceCreamVanName,
         Worldgen_IceCreamVanModelFile(kSampleWorldIceCreamVanName, uint16_t(kSampleWorldIceCreamVanId),
                                       kSampleWorldCarTexture)},
        {kSampleWorldCoachName,
         Worldgen_CarModelFile(kSampleWorldCoachName, uint16_t(kSampleWorldCoachId), kSampleWorldCarTexture)},
        {kSampleWorldWhipCarName,
         Worldgen_CarModelFile(kSampleWorldWhipCarName, uint16_t(kSampleWorldWhipCarId), kSampleWorldCarTexture)},
        {kSampleWorldQuadName,
         Worldgen_QuadModelFile(kSampleWorldQuadName, uint16_t(kSampleWorldQuadId), kSampleWorldCarTexture)},
        {kSampleWorldBoatName,
         Worldgen_BoatModelFile(kSampleWorldBoatName, uint16_t(kSampleWorldBoatId), kSampleWorldCarTexture)},
        {kSampleWorldGunBoatName,
         Worldgen_BoatModelFile(kSampleWorldGunBoatName, uint16_t(kSampleWorldGunBoatId), kSampleWorldCarTexture)},
        {kSampleWorldHeliName,
         Worldgen_HeliModelFile(kSampleWorldHeliName, uint16_t(kSampleWorldHeliId), kSampleWorldCarTexture)},
        {kSampleWorldGunHeliName,
         Worldgen_HeliModelFile(kSampleWorldGunHeliName, uint16_t(kSampleWorldGunHeliId), kSampleWorldCarTexture)},
        {kSampleWorldGunshipName,
         Worldgen_GunshipModelFile(kSampleWorldGunshipName, uint16_t(kSampleWorldGunshipId), kSampleWorldCarTexture)},
        {kSampleWorldPlaneName,
         Worldgen_PlaneModelFile(kSampleWorldPlaneName, uint16_t(kSampleWorldPlaneId), kSampleWorldCarTexture)},
    };
    for (const auto& [name, dff] : kinds) {
        if (dff.empty())
            return Fail(std::string("the vehicle ") + name + " could not be written");
        world.archive.push_back({std::string(name) + ".dff", dff});
    }
    for (const SampleWorldCatalogueVehicle& v : SampleWorld_CatalogueVehicles()) {
        const std::string dff = CatalogueVehicleFile(v);
        if (dff.empty())
            return Fail(std::string("the vehicle ") + v.name + " could not be written");
        world.archive.push_back({std::string(v.name) + ".dff", dff});
    }
    for (const SampleWorldFleetVehicle& v : SampleWorld_FleetVehicles()) {
        const std::string dff = SampleWorld_FleetVehicleFile(v);
        if (dff.empty())
            return Fail("the vehicle " + v.name + " could not be written");
        world.archive.push_back({v.name + ".dff", dff});
    }
    for (const SampleWorldWeaponModel& w : SampleWorld_WeaponModels()) {
        const std::string dff = SampleWorld_WeaponModelFile(w.id);
        if (dff.empty())
            return Fail(std::string("the weapon ") + w.name + " could not be written");
        world.archive.push_back({std::string(w.name) + ".dff", dff});
    }
    for (const SampleWorldPedModel& p : SampleWorld_PedModels()) {
        const std::string dff = Worldgen_PedFigureFile(p.name, kSampleWorldPedLift, p.colours);
        if (dff.empty())
            return Fail(std::string("the ped model ") + p.name + " could not be written");
        world.archive.push_back({std::string(p.name) + ".dff", dff});
    }
    {
        // The swim strokes stream in when a ped first swims.
        const std::vector<uint8_t> swim = AnimGen_WritePacked(SampleWorld_SwimAnimations(), true);
        world.archive.push_back({std::string(kSampleWorldSwimBlock) + ".ifp", std::string(swim.begin(), swim.end())});
        // The riders' group streams in before the bike.
        const std::vector<uint8_t> bikes = AnimGen_WritePacked(SampleWorld_BikeAnimations(), true);
        world.archive.push_back({std::string(kSampleWorldBikeBlock) + ".ifp", std::string(bikes.begin(), bikes.end())});
        // Each weapon's group streams in before the weapon's model, whose line names it.
        for (const AnimGenPackage& weapon : SampleWorld_WeaponAnimations()) {
            const std::vector<uint8_t> bytes = AnimGen_WritePacked(weapon, true);
            world.archive.push_back({weapon.name + ".ifp", std::string(bytes.begin(), bytes.end())});
        }
        // The coach's passengers' group streams in before the coach.
        const std::vector<uint8_t> coach = AnimGen_WritePacked(SampleWorld_CoachAnimations(), true);
        world.archive.push_back({std::string(kSampleWorldCoachBlock) + ".ifp", std::string(coach.begin(), coach.end())});
        // The other groups' blocks, for the vehicles and weapons whose lines name them and
        // for the server's animations by block and name.
        for (const AnimGenPackage& other : SampleMoves_OtherBlocks()) {
            const auto& weapons = SampleWorld_WeaponGroups();
            if (std::any_of(weapons.begin(), weapons.end(), [&other](const auto& g) { return other.name == g.block; }))
                continue;
            const std::vector<uint8_t> bytes = AnimGen_WritePacked(SampleWorldHeadAtRest(other), true);
            world.archive.push_back({other.name + ".ifp", std::string(bytes.begin(), bytes.end())});
        }
    }
    for (const auto& [name, bytes] : archiveCols) {
        const bool scrambled = name == kSampleWorldScrambledColFile;
        world.archive.push_back({name + ".col", scrambled ? Worldgen_ScrambleBuffer(bytes, scramble) : bytes});
    }

    world.dataZip = {
        {"DATA/CONFIG.DAT", LevelFile()},
        {"DATA/LODS.INFO", LodsFile()},
        {"DATA/OBJECT.DAT", ObjectDataFile()},
        {"DATA/SURFACE.DAT", SurfaceFile()},
        {"DATA/HANDLING.CFG", HandlingFile()},
        {"DATA/CARCOLS.DAT", CarColoursFile()},
        {"DATA/CARMODS.DAT", CarModsFile()},
        {"DATA/PED.DAT", PedTypesFile()},
        {"DATA/PEDSTATS.DAT", PedStatsFile()},
        {"DATA/PEDGRP.DAT", PedGroupsFile()},
        {"DATA/WEAPON.DAT", SampleWorld_WeaponFile()},
        {"DATA/melee.dat", MeleeFile()},
        {"DATA/combo.dat", ComboFile()},
        {"DATA/PARTICLE.CFG", SampleWorld_ParticleFile()},
        {"DATA/water.dat", SampleWorld_WaterFile()},
        {"DATA/TEXDB.DAT", TexDbListFile(!world.fontDatabase.empty())},
        {"DATA/MAPS/vx_town.ide", ObjectTypesFile()},
        {"DATA/MAPS/vx_town.ipl", InstanceFile("town")},
        {"DATA/MAPS/vx_hamlet.ipl", InstanceFile("hamlet")},
        {"ANIM/PED.IFP", PedAnimationPackage()},
    };
    *out = std::move(world);
    return true;
}

bool SampleWorld_Write(const SampleWorld& world, const std::string& dataFolder)
{
    const std::filesystem::path root(dataFolder);
    for (const SampleWorldFile& f : world.plainFiles)
        if (!WritePlainFile(root / f.path, f.bytes))
            return Fail("cannot write " + (root / f.path).string());
    std::vector<DataZipEntry> data, archive;
    for (const SampleWorldFile& f : world.dataZip)
        data.push_back({f.path, f.bytes, false});
    for (const SampleWorldFile& f : world.archive)
        archive.push_back({f.path, f.bytes, false});
    if (!WriteDataZip((root / "data.zip").string(), data) ||
        !WriteDataZip((root / kSampleWorldArchive).string(), archive))
        return false;
    if (!world.soundBanks.empty() && !SoundBank_Write(dataFolder, world.soundBanks))
        return Fail("cannot write the sound banks under " + dataFolder);
    for (const char* format : kSampleWorldTexDbFormats)
        if (!TexDbWriter_WriteDatabase((root / kSampleWorldTexDb).string(), format, world.textureDatabase) ||
            (!world.fontDatabase.empty() &&
             !TexDbWriter_WriteDatabase((root / kSampleWorldFontTexDb).string(), format, world.fontDatabase)) ||
            !TexDbWriter_WriteDatabase((root / kSampleWorldTouchTexDb).string(), format, world.touchDatabase) ||
            !TexDbWriter_WriteDatabase((root / kSampleWorldHudTexDb).string(), format, world.hudDatabase))
            return false;
    return true;
}
