// The sample world's car.
//   1. Parts and frames
//   2. Collision
//   3. The clump and its collision extension

#include "tools/worldgen/CarModel.h"

#include <algorithm>
#include <cstring>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Stream.h"
#include "src/rw/ClumpCollision.h"
#include "src/rw/NodeName.h"

// ---- 1. Parts and frames ------------------------------------------------------------

namespace {

enum : uint8_t { kCarSurfaceGlass = 7, kCarSurfaceMetal = 9 };

// Paint in the primary key colour, trim paint (bonnet and boot) in the secondary one.
enum { kCarPaint = kWorldgenPaint, kCarGlass = kWorldgenGlass, kCarRubber = kWorldgenRubber,
       kCarTrim = kWorldgenTrim, kCarPaint2 = kWorldgenPaint2 };
using CarPart = WorldgenVehiclePart;

WorldgenBox CarBox(float x0, float y0, float z0, float x1, float y1, float z1, int side, int top)
{
    return Worldgen_VehicleBox(x0, y0, z0, x1, y1, z1, side, top);
}

// The rear plate, 0.52 x 0.13 just behind the bumper: its texture spans it once, the
// top-left corner at the plate's top left as seen from behind.
WorldgenBox CarPlate()
{
    WorldgenBox b = CarBox(-0.26f, -0.135f, -0.08f, 0.26f, -0.12f, 0.05f, kWorldgenPlate, kCarTrim);
    b.texelUnits = 0.52f;
    b.texelUnitsV = 0.13f;
    b.texelOriginU = -0.26f;
    b.texelOriginV = 0.05f;
    return b;
}

// The windscreen, 1.56 x 0.52: the tint texture spans its faces once, its top-left corner
// at the pane's top left as the driver sees it (the car's left, -x).
WorldgenBox CarWindscreen()
{
    WorldgenBox b = CarBox(-0.78f, -0.03f, 0.0f, 0.78f, 0.03f, 0.52f, kWorldgenScreen, kWorldgenScreen);
    b.texelUnits = 1.56f;
    b.texelUnitsV = 0.52f;
    b.texelOriginU = -0.78f;
    b.texelOriginV = 0.52f;
    return b;
}

// The windscreen once a shot has cracked it: the same pane, opaque and frosted pale cyan.
WorldgenBox CarCrackedWindscreen()
{
    WorldgenBox b = CarWindscreen();
    b.sideMaterial = b.topMaterial = kWorldgenCrackedScreen;
    return b;
}

// Doors hinge at their front edge and bonnet and boot at the edge by the cabin, so each
// part's frame sits on its hinge and its boxes reach away from it.
const std::vector<CarPart>& CarParts()
{
    static const std::vector<CarPart> parts = {
        {"chassis",
         {CarBox(-0.88f, -2.1f, -0.35f, 0.88f, 2.1f, 0.15f, kCarPaint, kCarPaint),
          CarBox(-0.8f, -0.9f, 0.15f, 0.8f, 0.8f, 0.7f, kCarGlass, kCarPaint)}},
        // The other wheels take copies of this one.
        {"wheel_rf_dummy", {CarBox(-0.12f, -0.35f, -0.35f, 0.12f, 0.35f, 0.35f, kCarRubber, kCarRubber)}},
        {"door_lf_dummy", {CarBox(-0.04f, -1.0f, -0.3f, 0.0f, 0.0f, 0.15f, kCarPaint, kCarPaint)}},
        {"door_rf_dummy", {CarBox(0.0f, -1.0f, -0.3f, 0.04f, 0.0f, 0.15f, kCarPaint, kCarPaint)}},
        {"door_lr_dummy", {CarBox(-0.04f, -0.9f, -0.3f, 0.0f, 0.0f, 0.15f, kCarPaint, kCarPaint)}},
        {"door_rr_dummy", {CarBox(0.0f, -0.9f, -0.3f, 0.04f, 0.0f, 0.15f, kCarPaint, kCarPaint)}},
        {"bonnet_dummy", {CarBox(-0.84f, 0.0f, 0.0f, 0.84f, 1.2f, 0.03f, kCarPaint2, kCarPaint2)}},
        {"boot_dummy", {CarBox(-0.84f, -0.9f, 0.0f, 0.84f, 0.0f, 0.03f, kCarPaint2, kCarPaint2)}},
        {"bump_front_dummy", {CarBox(-0.9f, 0.0f, -0.15f, 0.9f, 0.12f, 0.1f, kCarTrim, kCarTrim)}},
        {"bump_rear_dummy", {CarBox(-0.9f, -0.12f, -0.15f, 0.9f, 0.0f, 0.1f, kCarTrim, kCarTrim), CarPlate()}},
        {"windscreen_ok", {CarWindscreen()}},
        {"windscreen_dam", {CarCrackedWindscreen()}},
        // The far form: one painted block over body and cabin, drawn instead of the parts
        // above once the car is far from the camera.
        {"chassis_vlo", {CarBox(-0.88f, -2.1f, -0.35f, 0.88f, 2.1f, 0.7f, kCarPaint, kCarPaint)}},
    };
    return parts;
}

}  // namespace

WorldgenBox Worldgen_VehicleBox(float x0, float y0, float z0, float x1, float y1, float z1, int side, int top)
{
    WorldgenBox b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    b.sideMaterial = side;
    b.topMaterial = top;
    b.texelUnits = 2;
    return b;
}

const std::vector<WorldgenVehiclePart>& Worldgen_CarParts() { return CarParts(); }

const std::vector<WorldgenCarFrame>& Worldgen_CarFrames()
{
    static const std::vector<WorldgenCarFrame> frames = {
        {"wheel_rf_dummy", {0.8f, 1.35f, -0.35f}},
        {"wheel_rb_dummy", {0.8f, -1.35f, -0.35f}},
        {"wheel_lf_dummy", {-0.8f, 1.35f, -0.35f}},
        {"wheel_lb_dummy", {-0.8f, -1.35f, -0.35f}},
        {"chassis", {0.0f, 0.0f, 0.0f}},
        {"door_lf_dummy", {-0.89f, 1.0f, 0.0f}},
        {"door_rf_dummy", {0.89f, 1.0f, 0.0f}},
        {"door_lr_dummy", {-0.89f, 0.0f, 0.0f}},
        {"door_rr_dummy", {0.89f, 0.0f, 0.0f}},
        {"bonnet_dummy", {0.0f, 0.85f, 0.15f}},
        {"boot_dummy", {0.0f, -1.15f, 0.15f}},
        {"bump_front_dummy", {0.0f, 2.1f, -0.2f}},
        {"bump_rear_dummy", {0.0f, -2.1f, -0.2f}},
        {"windscreen_dummy", {0.0f, 0.85f, 0.15f}},
        {"windscreen_ok", {0.0f, 0.0f, 0.0f}, "windscreen_dummy"},
        {"windscreen_dam", {0.0f, 0.0f, 0.0f}, "windscreen_dummy"},
        {"chassis_vlo", {0.0f, 0.0f, 0.0f}},
        // Positions only: the passenger's seat (the driver's is its mirror), the lights
        // of the right side, the exhaust and the engine.
        {"ped_frontseat", {0.4f, 0.1f, -0.05f}},
        {"ped_backseat", {0.4f, -0.8f, -0.05f}},
        {"headlights", {0.65f, 2.15f, 0.0f}},
        {"taillights", {0.65f, -2.15f, 0.0f}},
        {"exhaust", {0.5f, -2.2f, -0.3f}},
        {"engine", {0.0f, 1.5f, 0.0f}},
    };
    return frames;
}

// ---- 2. Collision -------------------------------------------------------------------

WorldgenColShape Worldgen_CarCollision()
{
    WorldgenColShape shape;
    shape.boxes = {{{-0.9f, -2.2f, -0.35f}, {0.9f, 2.2f, 0.15f}, kCarSurfaceMetal, 0},
                   {{-0.8f, -0.9f, 0.15f}, {0.8f, 0.8f, 0.7f}, kCarSurfaceMetal, 0}};
    // The car meets the world with spheres (its boxes are what others hit): the four doors,
    // the body's four corners and the cabin, each inside its box. A sphere's piece names
    // the part a knock there damages: 5 to 8 the doors front-left, front-right, rear-left,
    // rear-right, 1 bonnet, 2 boot. A collision's first contact takes the hardest knock, so
    // the doors come first and reach a little further out: a knock on the side finds them.
    for (const float y : {0.5f, -0.45f})
        for (const float x : {-0.68f, 0.68f})
            shape.spheres.push_back(
                {{x, y, -0.1f}, 0.25f, kCarSurfaceMetal, uint8_t((y > 0.0f ? 5 : 7) + (x > 0.0f ? 1 : 0))});
    for (const float x : {-0.65f, 0.65f})
        for (const float y : {-1.95f, 1.95f})
            shape.spheres.push_back({{x, y, -0.1f}, 0.25f, kCarSurfaceMetal, uint8_t(y > 0.0f ? 1 : 2)});
    shape.spheres.push_back({{0.0f, 0.35f, 0.4f}, 0.3f, kCarSurfaceMetal, 0});
    shape.spheres.push_back({{0.0f, -0.45f, 0.4f}, 0.3f, kCarSurfaceMetal, 0});
    // The windscreen's pane as two glass triangles, where the drawn one stands: shots from
    // ahead that cross it damage it.
    shape.vertices = {{-0.78f, 0.85f, 0.15f}, {0.78f, 0.85f, 0.15f}, {0.78f, 0.85f, 0.67f}, {-0.78f, 0.85f, 0.67f}};
    shape.triangles = {{0, 1, 2, kCarSurfaceGlass}, {0, 2, 3, kCarSurfaceGlass}};
    shape.boxMin = {-0.9f, -2.2f, -0.35f};
    shape.boxMax = {0.9f, 2.2f, 0.7f};
    shape.sphereCenter = {0.0f, 0.0f, 0.175f};
    shape.sphereRadius = 2.45f;
    return shape;
}

// ---- 3. The clump and its collision extension --------------------------------------

namespace {

uint32_t CarLe32(const std::string& s, size_t at)
{
    uint32_t v;
    std::memcpy(&v, s.data() + at, 4);
    return v;
}

void CarPutLe32(std::string& s, size_t at, uint32_t v) { std::memcpy(&s[at], &v, 4); }

// Appends a plugin chunk to the clump's extension (its last child) and grows both
// sizes. False when the chunk is not laid out as the clump writer lays it out.
bool CarAppendClumpExtension(std::string& clump, uint32_t pluginId, const std::string& body)
{
    if (clump.size() < 12 || CarLe32(clump, 0) != rw::ID_CLUMP || CarLe32(clump, 4) != clump.size() - 12)
        return false;
    const uint32_t library = CarLe32(clump, 8);
    size_t at = 12;
    while (at + 12 <= clump.size()) {
        const uint32_t type = CarLe32(clump, at), size = CarLe32(clump, at + 4);
        if (size > clump.size() - at - 12)
            return false;
        if (type == rw::ID_EXTENSION && at + 12 + size == clump.size()) {
            std::string chunk(12, '\0');
            CarPutLe32(chunk, 0, pluginId);
            CarPutLe32(chunk, 4, uint32_t(body.size()));
            CarPutLe32(chunk, 8, library);
            chunk += body;
            CarPutLe32(clump, at + 4, size + uint32_t(chunk.size()));
            CarPutLe32(clump, 4, CarLe32(clump, 4) + uint32_t(chunk.size()));
            clump += chunk;
            return true;
        }
        at += 12 + size;
    }
    return false;
}

}  // namespace

std::string Worldgen_CarModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_CarFrames(), CarParts(),
                                     Worldgen_CarCollision());
}

std::string Worldgen_VehicleModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture,
                                      const std::vector<WorldgenCarFrame>& frames,
                                      const std::vector<WorldgenVehiclePart>& parts, const WorldgenColShape& shape,
                                      bool usedMaterialsOnly)
{
    const std::string collision = Worldgen_CollisionChunkV1(name, modelId, shape);
    if (collision.empty())
        return {};
    std::vector<WorldgenMaterial> materials(8);
    // The key colours the game repaints with the vehicle's own colours.
    // The body's paint reflects its surroundings; the bonnet's and the boot's does not.
    materials[kCarPaint] = {bodyTexture, {60, 255, 0, 255}, 1.0f};
    materials[kCarPaint2] = {bodyTexture, {255, 0, 175, 255}};
    materials[kCarGlass] = {"", {40, 52, 70, 255}};
    materials[kCarRubber] = {"", {28, 28, 28, 255}};
    materials[kCarTrim] = {"", {90, 90, 96, 255}};
    materials[kWorldgenPlate] = {"plate_remap", {255, 255, 255, 255}};
    // The windscreen: the glass's tint, seen through from the driver's seat; the game puts
    // each vehicle's own tint texture in place of "remaptoner".
    materials[kWorldgenScreen] = {"remaptoner", {40, 52, 70, 160}};
    materials[kWorldgenCrackedScreen] = {"", {120, 240, 240, 255}};

    rw::Clump* clump = rw::Clump::create();
    rw::Frame* root = rw::Frame::create();
    NodeName_SetName(root, name.c_str());
    clump->setFrame(root);
    bool ok = true;
    // The geometries are written in the order of their atomics.
    std::vector<std::pair<size_t, const WorldgenVehiclePart*>> withEffects;
    size_t atomics = 0;
    std::vector<rw::Frame*> made;
    for (const WorldgenCarFrame& f : frames) {
        rw::Frame* frame = rw::Frame::create();
        NodeName_SetName(frame, f.name);
        frame->matrix.pos = {f.position.x, f.position.y, f.position.z};
        rw::Frame* parent = root;
        if (f.parent)
            for (size_t i = 0; i < made.size(); ++i)
                if (std::strcmp(frames[i].name, f.parent) == 0)
                    parent = made[i];
        parent->addChild(frame);
        made.push_back(frame);
        for (const WorldgenVehiclePart& part : parts) {
            if (std::strcmp(part.frame, f.name) != 0)
                continue;
            WorldgenModel model;
            model.materials = materials;
            model.boxes = part.boxes;
            if (usedMaterialsOnly) {
                // The materials in the order the boxes first use them, the boxes renumbered.
                std::vector<int> used;
                const auto index = [&used](int m) {
                    const auto at = std::find(used.begin(), used.end(), m);
                    if (at != used.end())
                        return int(at - used.begin());
                    used.push_back(m);
                    return int(used.size()) - 1;
                };
                for (WorldgenBox& box : model.boxes) {
                    box.sideMaterial = index(box.sideMaterial);
                    box.topMaterial = index(box.topMaterial);
                }
                model.materials.clear();
                for (int m : used)
                    model.materials.push_back(materials[size_t(m)]);
            }
            // Dark: the shaders add the material colour (the paint) to the prelit one.
            model.prelit = {32, 32, 32, 255};
            rw::Geometry* geometry = Worldgen_BoxGeometry(model);
            if (!geometry) {
                ok = false;
                continue;
            }
            rw::Atomic* atomic = rw::Atomic::create();
            atomic->setGeometry(geometry, 0);
            geometry->destroy();
            atomic->setFrame(frame);
            atomic->setFlags(rw::Atomic::RENDER);
            clump->addAtomic(atomic);
            if (!part.effects.empty())
                withEffects.emplace_back(atomics, &part);
            ++atomics;
        }
    }
    std::string bytes;
    if (ok) {
        rw::StreamMemory stream;
        stream.open(nullptr, 0, rw::STREAMWRITE);
        if (clump->streamWrite(&stream))
            bytes.assign(reinterpret_cast<const char*>(stream.data()), stream.dataLength());
    }
    clump->destroy();
    for (const auto& [geometry, part] : withEffects)
        if (!bytes.empty() && !Worldgen_AddEffects(bytes, geometry, {}, part->effects))
            bytes.clear();
    if (!bytes.empty() && !CarAppendClumpExtension(bytes, kClumpCollisionPluginId, collision))
        bytes.clear();
    return bytes;
}
