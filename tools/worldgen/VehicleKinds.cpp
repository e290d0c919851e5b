// The sample world's motorbike, trailer, tractor, quad bike and craft.
//   1. The motorbike
//   2. The trailer
//   3. The tractor, 3a. the ice-cream van, 3b. the quad bike
//   4. The boat
//   5. The helicopter and the plane
//   6. Plain vehicles made to a size, and trains

#include "tools/worldgen/VehicleKinds.h"

#include <algorithm>
#include <cmath>

namespace {

// Builds the model files of the sample world's vehicles other than the car, as hand-placed numbers
// in a space with +y ahead and z up. Each model function brings together a table of named frames,
// the boxes that hang on those frames by name, and a collision shape, and returns what
// Worldgen_VehicleModelFile makes of them. Several kinds begin with the car's frames, parts or
// collision and change only what differs. The drawn boxes and the collision are separate sets of
// numbers, so a change of size has to be made in both. The only state kept is constant frame
// tables, built on first use.
enum : uint8_t { kKindSurfaceMetal = 9 };

}  // namespace

// ---- 1. The motorbike ---------------------------------------------------------------

const std::vector<WorldgenCarFrame>& Worldgen_BikeFrames()
{
    // Wheels of scale 0.6 at z -0.2: with the sample bike's springs it stands 0.6 above
    // the road.
    static const std::vector<WorldgenCarFrame> frames = {
        {"chassis_dummy", {0.0f, 0.0f, 0.0f}},  {"forks_front", {0.0f, 0.55f, 0.25f}},
        {"forks_rear", {0.0f, -0.15f, 0.0f}},   {"wheel_front", {0.0f, 0.75f, -0.2f}},
        {"wheel_rear", {0.0f, -0.7f, -0.2f}},   {"mudguard", {0.0f, 0.75f, -0.2f}},
        {"handlebars", {0.0f, 0.5f, 0.45f}},    {"ped_frontseat", {0.0f, 0.0f, 0.3f}},
        {"ped_backseat", {0.0f, -0.45f, 0.35f}}, {"headlights", {0.0f, 0.85f, 0.2f}},
        {"taillights", {0.0f, -0.9f, 0.15f}},   {"exhaust", {0.15f, -0.8f, -0.15f}},
        {"engine", {0.0f, 0.2f, 0.0f}},       {"chassis_vlo", {0.0f, 0.0f, 0.0f}},
    };
    // The table is built on the first call and lives until the program ends, so the reference
    // stays valid for a caller that keeps it.
    return frames;
}

// The spheres reach down to 0.1 - 0.25 = -0.15, while the tyres reach -0.2 - 0.3 = -0.5, so on
// flat ground the tyres hold the bike clear of its spheres. Lowering the spheres or shrinking the
// wheels eats into that gap of 0.35.
WorldgenColShape Worldgen_BikeCollision()
{
    WorldgenColShape shape;
    shape.boxes = {{{-0.3f, -0.95f, -0.25f}, {0.3f, 0.95f, 0.55f}, kKindSurfaceMetal, 0}};
    // It meets the world with two spheres inside the box, well above the road at rest.
    shape.spheres = {{{0.0f, 0.5f, 0.1f}, 0.25f, kKindSurfaceMetal, 0},
                     {{0.0f, -0.5f, 0.1f}, 0.25f, kKindSurfaceMetal, 0}};
    shape.boxMin = {-0.3f, -0.95f, -0.25f};
    shape.boxMax = {0.3f, 0.95f, 0.55f};
    // The bounding sphere is centred at the box's mid height, (-0.25 + 0.55) / 2 = 0.15. The box's
    // corners lie sqrt(0.3² + 0.95² + 0.4²), about 1.07, from there, so 1.15 encloses them; a
    // bigger box needs a bigger radius.
    shape.sphereCenter = {0.0f, 0.0f, 0.15f};
    shape.sphereRadius = 1.15f;
    return shape;
}

std::string Worldgen_BikeModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // Each box is measured from its own frame, not from the bike's centre. The mudguard's frame
    // sits at the front wheel's centre, so its box starts at z 0.3, exactly the top of the tyre.
    // The far form reaches down to -0.5, the bottom of the tyres, so the bike keeps its height on
    // the road when the forms change over. The two wheels have boxes of their own because the rear
    // one is wider.
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis_dummy",
         {Worldgen_VehicleBox(-0.15f, -0.6f, -0.1f, 0.15f, 0.4f, 0.3f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-0.12f, -0.5f, 0.3f, 0.12f, 0.1f, 0.38f, kWorldgenTrim, kWorldgenTrim)}},
        {"wheel_front", {Worldgen_VehicleBox(-0.06f, -0.3f, -0.3f, 0.06f, 0.3f, 0.3f, kWorldgenRubber, kWorldgenRubber)}},
        {"wheel_rear", {Worldgen_VehicleBox(-0.07f, -0.3f, -0.3f, 0.07f, 0.3f, 0.3f, kWorldgenRubber, kWorldgenRubber)}},
        {"forks_front", {Worldgen_VehicleBox(-0.1f, -0.05f, -0.4f, 0.1f, 0.05f, 0.1f, kWorldgenTrim, kWorldgenTrim)}},
        {"handlebars", {Worldgen_VehicleBox(-0.35f, -0.03f, -0.03f, 0.35f, 0.03f, 0.03f, kWorldgenTrim, kWorldgenTrim)}},
        {"mudguard", {Worldgen_VehicleBox(-0.08f, -0.2f, 0.3f, 0.08f, 0.2f, 0.34f, kWorldgenPaint2, kWorldgenPaint2)}},
        // The far form, drawn instead of the parts above far from the camera.
        {"chassis_vlo", {Worldgen_VehicleBox(-0.15f, -0.9f, -0.5f, 0.15f, 0.95f, 0.45f, kWorldgenPaint, kWorldgenPaint)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_BikeFrames(), parts,
                                     Worldgen_BikeCollision());
}

// ---- 2. The trailer -----------------------------------------------------------------

const std::vector<WorldgenCarFrame>& Worldgen_TrailerFrames()
{
    // Four wheels under its rear half; the hookup ahead of its box, at the tow bar's height.
    static const std::vector<WorldgenCarFrame> frames = {
        {"wheel_rf_dummy", {0.95f, -1.3f, -0.4f}},  {"wheel_rb_dummy", {0.95f, -2.5f, -0.4f}},
        {"wheel_lf_dummy", {-0.95f, -1.3f, -0.4f}}, {"wheel_lb_dummy", {-0.95f, -2.5f, -0.4f}},
        {"chassis", {0.0f, 0.0f, 0.0f}},            {"hookup", {0.0f, 3.3f, -0.1f}},
        {"taillights", {0.9f, -3.4f, 0.0f}},        {"chassis_vlo", {0.0f, 0.0f, 0.0f}},
    };
    return frames;
}

// With the hookup (y 3.3) brought onto the tractor's tow bar (y -2.45) and both level, the
// trailer's centre lies 5.75 behind the tractor's. The nose's tip is then at -1.75 and the last
// sphere's centre at -2.05 in the tractor's space. Moving the hookup, the tow bar or the nose
// shifts this overlap.
WorldgenColShape Worldgen_TrailerCollision()
{
    WorldgenColShape shape;
    // A semi-trailer: its nose reaches over the hookup and, hitched, rests on the tractor's
    // rear deck (its last sphere sits inside the tractor's body), as a towed pair's bodies
    // overlap.
    shape.boxes = {{{-1.1f, -3.5f, -0.2f}, {1.1f, 3.0f, 1.6f}, kKindSurfaceMetal, 0},
                   {{-1.1f, 3.0f, 0.3f}, {1.1f, 4.0f, 1.6f}, kKindSurfaceMetal, 0}};
    for (const float y : {-2.8f, -0.25f, 2.3f})
        shape.spheres.push_back({{0.0f, y, 0.5f}, 0.6f, kKindSurfaceMetal, 0});
    shape.spheres.push_back({{0.0f, 3.7f, 0.5f}, 0.6f, kKindSurfaceMetal, 0});
    shape.boxMin = {-1.1f, -3.5f, -0.2f};
    shape.boxMax = {1.1f, 4.0f, 1.6f};
    // Centre of the two boxes taken together: y (-3.5 + 4.0) / 2 = 0.25 and z (-0.2 + 1.6) / 2 =
    // 0.7. The farthest corner is about 4.01 away, so the radius of 4.05 leaves little to spare if
    // the nose grows.
    shape.sphereCenter = {0.0f, 0.25f, 0.7f};
    shape.sphereRadius = 4.05f;
    return shape;
}

std::string Worldgen_TrailerModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // The thin third box is the coupling under the nose: it is centred at z -0.1 and ends at y
    // 3.35, so it covers the hookup frame. The wheel's outer face, 0.95 + 0.15, is flush with the
    // box's side at 1.1, and the far form's bottom of -0.8 is the tyres' bottom, -0.4 - 0.4.
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis",
         {Worldgen_VehicleBox(-1.1f, -3.5f, -0.2f, 1.1f, 3.0f, 1.6f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-1.1f, 3.0f, 0.3f, 1.1f, 4.0f, 1.6f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-0.08f, 3.0f, -0.15f, 0.08f, 3.35f, -0.05f, kWorldgenTrim, kWorldgenTrim)}},
        {"wheel_rf_dummy", {Worldgen_VehicleBox(-0.15f, -0.4f, -0.4f, 0.15f, 0.4f, 0.4f, kWorldgenRubber, kWorldgenRubber)}},
        {"chassis_vlo", {Worldgen_VehicleBox(-1.1f, -3.5f, -0.8f, 1.1f, 4.0f, 1.6f, kWorldgenPaint, kWorldgenPaint)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_TrailerFrames(), parts,
                                     Worldgen_TrailerCollision());
}

// ---- 3. The tractor -----------------------------------------------------------------

std::string Worldgen_TractorModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // A copy, so that the added frame stays out of the frames the other car-based vehicles use.
    std::vector<WorldgenCarFrame> frames = Worldgen_CarFrames();
    // The tow bar is a bare frame with no box of its own. Its height of -0.1 is the trailer's
    // hookup height, which is what lets a hitched pair stand level; the two values have to change
    // together.
    frames.push_back({"misc_a", kWorldgenTractorTowBar});
    // The car's own body and wheels: the parts hang on the car's frame names.
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, frames, Worldgen_CarParts(), Worldgen_CarCollision());
}

// ---- 3a. The ice-cream van ---------------------------------------------------------

std::string Worldgen_IceCreamVanModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    WorldgenEffect hatch;
    hatch.kind = WorldgenEffect::UsePoint;
    hatch.type = 5;
    hatch.position = kWorldgenIceCreamVanHatch;
    // The point stands at x 1.4, to the right of the van, so facing -x looks back at the van's
    // side. Moving the hatch to the left side would need this sign turned as well.
    hatch.direction = {-1.0f, 0.0f, 0.0f};
    // A copy again, so the effect lands on this model alone and the plain car keeps none.
    std::vector<WorldgenVehiclePart> parts = Worldgen_CarParts();
    // The effect goes on the chassis part because its position is given in that frame's space. The
    // name is turned into a string so that the text is compared; if no part had this name, the
    // model would be written without the use point.
    for (WorldgenVehiclePart& part : parts)
        if (std::string(part.frame) == "chassis")
            part.effects.push_back(hatch);
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_CarFrames(), parts, Worldgen_CarCollision());
}

// ---- 3b. The quad bike --------------------------------------------------------------

const std::vector<WorldgenCarFrame>& Worldgen_QuadFrames()
{
    // Wheels of scale 0.6 at z -0.25, a hand closer together than the car's.
    static const std::vector<WorldgenCarFrame> frames = {
        {"wheel_rf_dummy", {0.55f, 0.7f, -0.25f}},   {"wheel_rb_dummy", {0.55f, -0.7f, -0.25f}},
        {"wheel_lf_dummy", {-0.55f, 0.7f, -0.25f}},  {"wheel_lb_dummy", {-0.55f, -0.7f, -0.25f}},
        {"chassis", {0.0f, 0.0f, 0.0f}},             {"wing_lf_dummy", {-0.15f, 0.7f, -0.05f}},
        {"wing_rf_dummy", {0.15f, 0.7f, -0.05f}},    {"ped_frontseat", {0.0f, -0.1f, 0.35f}},
        {"headlights", {0.3f, 1.0f, 0.15f}},         {"taillights", {0.3f, -1.0f, 0.1f}},
        {"exhaust", {0.2f, -1.0f, -0.1f}},           {"engine", {0.0f, 0.2f, 0.0f}},
        {"chassis_vlo", {0.0f, 0.0f, 0.0f}},
    };
    return frames;
}

// The spheres' lowest point is 0.1 - 0.25 = -0.15 and the tyres' is -0.25 - 0.3 = -0.55, which
// leaves 0.4 of clearance on flat ground. Sideways the spheres end at 0.35 + 0.25 = 0.6, within
// the box's 0.7.
WorldgenColShape Worldgen_QuadCollision()
{
    WorldgenColShape shape;
    shape.boxes = {{{-0.7f, -1.05f, -0.25f}, {0.7f, 1.05f, 0.5f}, kKindSurfaceMetal, 0}};
    // Four spheres inside the box, above the road at rest, for the world to meet.
    for (const float x : {-0.35f, 0.35f})
        for (const float y : {-0.7f, 0.7f})
            shape.spheres.push_back({{x, y, 0.1f}, 0.25f, kKindSurfaceMetal, 0});
    shape.boxMin = {-0.7f, -1.05f, -0.25f};
    shape.boxMax = {0.7f, 1.05f, 0.5f};
    shape.sphereCenter = {0.0f, 0.0f, 0.1f};
    // The farthest corners are the upper ones, sqrt(0.7² + 1.05² + 0.4²), about 1.32 from the
    // centre, so 1.4 takes in the whole box.
    shape.sphereRadius = 1.4f;
    return shape;
}

std::string Worldgen_QuadModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // The left arm runs from x -0.15, inside the body's half width of 0.3, to -0.15 - 0.3 = -0.45,
    // just past the wheel's inner face at -0.55 + 0.12 = -0.43. It therefore shows no gap at
    // either end; the right arm mirrors it. A change to the wheel frames' x or the tyre's width
    // has to be followed by the arms' length.
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis",
         {Worldgen_VehicleBox(-0.3f, -0.8f, -0.1f, 0.3f, 0.8f, 0.25f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-0.2f, -0.5f, 0.25f, 0.2f, 0.1f, 0.35f, kWorldgenTrim, kWorldgenTrim),
          Worldgen_VehicleBox(-0.35f, 0.55f, 0.4f, 0.35f, 0.6f, 0.45f, kWorldgenTrim, kWorldgenTrim)}},
        {"wheel_rf_dummy", {Worldgen_VehicleBox(-0.12f, -0.3f, -0.3f, 0.12f, 0.3f, 0.3f, kWorldgenRubber, kWorldgenRubber)}},
        // An arm reaches from the body out to its wheel along its own x.
        {"wing_lf_dummy", {Worldgen_VehicleBox(-0.3f, -0.04f, -0.03f, 0.0f, 0.04f, 0.03f, kWorldgenTrim, kWorldgenTrim)}},
        {"wing_rf_dummy", {Worldgen_VehicleBox(0.0f, -0.04f, -0.03f, 0.3f, 0.04f, 0.03f, kWorldgenTrim, kWorldgenTrim)}},
        {"chassis_vlo", {Worldgen_VehicleBox(-0.6f, -1.0f, -0.55f, 0.6f, 1.0f, 0.45f, kWorldgenPaint, kWorldgenPaint)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_QuadFrames(), parts,
                                     Worldgen_QuadCollision());
}

// ---- 4. The boat --------------------------------------------------------------------

WorldgenColShape Worldgen_BoatCollision()
{
    // The three spheres lie along the keel line, each reaching down to -0.1 - 0.5 = -0.6, exactly
    // the box's bottom, so spheres and box touch a flat bed at the same depth. The bounding radius
    // of 3.3 just covers the corners at about 3.25.
    WorldgenColShape shape;
    shape.boxes = {{{-1.1f, -3.0f, -0.6f}, {1.1f, 3.0f, 0.5f}, kKindSurfaceMetal, 0}};
    for (const float y : {-2.2f, 0.0f, 2.2f})
        shape.spheres.push_back({{0.0f, y, -0.1f}, 0.5f, kKindSurfaceMetal, 0});
    shape.boxMin = {-1.1f, -3.0f, -0.6f};
    shape.boxMax = {1.1f, 3.0f, 0.5f};
    shape.sphereCenter = {0.0f, 0.0f, 0.0f};
    shape.sphereRadius = 3.3f;
    return shape;
}

std::string Worldgen_BoatModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // The boat has its own frame names and no wheel frames, so nothing of the car's table is used
    // here.
    static const std::vector<WorldgenCarFrame> frames = {
        {"boat_hi", {0.0f, 0.0f, 0.0f}},           {"boat_rudder_hi", {0.0f, -3.0f, -0.3f}},
        {"windscreen", {0.0f, 0.6f, 0.5f}},        {"ped_frontseat", {-0.4f, -0.6f, 0.2f}},
        {"boat_vlo", {0.0f, 0.0f, 0.0f}},
    };
    // The hull is two boxes, the full width up to y 2.4 and then a narrower bow to 3.0, where the
    // collision box ends too. The rudder's box starts at its frame and runs 0.3 backwards, so a
    // turn of the frame swings it about its front edge.
    const std::vector<WorldgenVehiclePart> parts = {
        {"boat_hi",
         {Worldgen_VehicleBox(-1.1f, -3.0f, -0.6f, 1.1f, 2.4f, 0.3f, kWorldgenPaint, kWorldgenPaint2),
          Worldgen_VehicleBox(-0.6f, 2.4f, -0.3f, 0.6f, 3.0f, 0.3f, kWorldgenPaint, kWorldgenPaint2),
          Worldgen_VehicleBox(-0.9f, -2.6f, 0.3f, 0.9f, 0.0f, 0.4f, kWorldgenTrim, kWorldgenTrim)}},
        {"windscreen", {Worldgen_VehicleBox(-0.9f, -0.03f, 0.0f, 0.9f, 0.03f, 0.45f, kWorldgenGlass, kWorldgenGlass)}},
        {"boat_rudder_hi", {Worldgen_VehicleBox(-0.03f, -0.3f, -0.5f, 0.03f, 0.0f, 0.0f, kWorldgenTrim, kWorldgenTrim)}},
        {"boat_vlo", {Worldgen_VehicleBox(-1.1f, -3.0f, -0.6f, 1.1f, 3.0f, 0.4f, kWorldgenPaint, kWorldgenPaint)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, frames, parts, Worldgen_BoatCollision());
}

// ---- 5. The helicopter and the plane -------------------------------------------------

namespace {

// The helicopter's cabin, tail boom and fin, mast and rotor blade; the skids' tops at z -0.35.
std::vector<WorldgenBox> HeliBody()
{
    // The glass box is narrower than the cabin and lies mostly inside it; only its front, from y
    // 1.8 to 1.85, stands out and shows as the windscreen. The mast's top at 1.3 is where the
    // rotor blade begins. All of these boxes end up in the one chassis part, so the rotor has no
    // frame to turn on.
    return {Worldgen_VehicleBox(-0.9f, -1.6f, -0.35f, 0.9f, 1.8f, 1.0f, kWorldgenPaint, kWorldgenPaint),
            Worldgen_VehicleBox(-0.8f, 1.0f, 0.1f, 0.8f, 1.85f, 0.9f, kWorldgenGlass, kWorldgenGlass),
            Worldgen_VehicleBox(-0.2f, -5.5f, 0.4f, 0.2f, -1.6f, 0.8f, kWorldgenPaint2, kWorldgenPaint2),
            Worldgen_VehicleBox(-0.05f, -5.6f, 0.6f, 0.05f, -5.0f, 1.6f, kWorldgenPaint2, kWorldgenPaint2),
            Worldgen_VehicleBox(-0.1f, -0.1f, 1.0f, 0.1f, 0.1f, 1.3f, kWorldgenTrim, kWorldgenTrim),
            Worldgen_VehicleBox(-4.5f, -0.15f, 1.3f, 4.5f, 0.15f, 1.35f, kWorldgenTrim, kWorldgenTrim)};
}

// The skids: a rail on each side from top down to top - 0.1.
void AddHeliSkids(std::vector<WorldgenBox>& boxes, float top)
{
    boxes.push_back(Worldgen_VehicleBox(-1.0f, -1.3f, top - 0.1f, -0.9f, 1.3f, top, kWorldgenTrim, kWorldgenTrim));
    boxes.push_back(Worldgen_VehicleBox(0.9f, -1.3f, top - 0.1f, 1.0f, 1.3f, top, kWorldgenTrim, kWorldgenTrim));
}

// The helicopter's collision fits its body: the cabin, the tail boom and its fin, and the
// skids below (the view behind it stands back by its length, over its top); the world
// meets it with the car's spheres in the cabin. `skid` is the skids' bottom.
WorldgenColShape HeliCollision(float skid)
{
    // Starting from the car's shape keeps its spheres; the boxes and bounds are then replaced. The
    // mast and rotor are left out of the boxes, so the blade's span of 4.5 to each side doesn't
    // widen the helicopter for collisions. A part moved in HeliBody has to be moved here by hand.
    WorldgenColShape shape = Worldgen_CarCollision();
    shape.boxes = {{{-0.9f, -1.6f, -0.35f}, {0.9f, 1.85f, 1.0f}, kKindSurfaceMetal, 0},
                   {{-0.2f, -5.5f, 0.4f}, {0.2f, -1.6f, 0.8f}, kKindSurfaceMetal, 0},
                   {{-0.05f, -5.6f, 0.6f}, {0.05f, -5.0f, 1.6f}, kKindSurfaceMetal, 0},
                   {{-1.0f, -1.3f, skid}, {1.0f, 1.3f, -0.35f}, kKindSurfaceMetal, 0}};
    shape.boxMin = {-1.0f, -5.6f, skid};
    shape.boxMax = {1.0f, 1.85f, 1.6f};
    shape.sphereCenter = {0.0f, -1.875f, (skid + 1.6f) / 2.0f};
    // Half the bounds' diagonal: half width 1.0, half length (1.85 + 5.6) / 2 = 3.725, and the
    // squared height over 4, which is the half height squared. For the helicopter's skid of -0.45
    // this gives about 3.99, for the gunship's -1.35 about 4.13.
    shape.sphereRadius = std::sqrt(1.0f + 3.725f * 3.725f + (1.6f - skid) * (1.6f - skid) / 4.0f);
    return shape;
}

// A small block in place of a tyre, hung on the right front wheel frame. Both helicopters use it,
// so it follows whichever wheel frames the model has.
WorldgenVehiclePart HeliWheelMark()
{
    return {"wheel_rf_dummy", {Worldgen_VehicleBox(-0.05f, -0.1f, -0.1f, 0.05f, 0.1f, 0.1f, kWorldgenTrim, kWorldgenTrim)}};
}

}  // namespace

std::string Worldgen_HeliModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // The rails' top of -0.35 is the cabin's underside, so the skids join it without legs.
    // AddHeliSkids takes that top and HeliCollision the bottom, 0.1 lower, hence -0.45 further
    // down.
    std::vector<WorldgenBox> body = HeliBody();
    AddHeliSkids(body, -0.35f);
    const std::vector<WorldgenVehiclePart> parts = {{"chassis", body}, HeliWheelMark()};
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_CarFrames(), parts, HeliCollision(-0.45f));
}

std::string Worldgen_GunshipModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // It must stay constexpr: the lambda below reads it without capturing it, which the language
    // allows only for a constant.
    constexpr float kGear = 0.9f;  // how much lower the wheel frames sit than the helicopter's
    // A changed copy of the car's frames, made once on the first call. The prefix test picks out
    // the wheel frames alone, so the seats and the rest keep their heights while the wheels drop
    // by 0.9.
    static const std::vector<WorldgenCarFrame> frames = [] {
        std::vector<WorldgenCarFrame> f = Worldgen_CarFrames();
        for (WorldgenCarFrame& frame : f)
            if (std::string(frame.name).rfind("wheel_", 0) == 0)
                frame.position.z -= kGear;
        return f;
    }();
    // The top of the lowered rails, -0.35 - 0.9 = -1.25, which is also where the four legs end.
    // The same 0.9 lowers the wheel frames, so gear and wheels stay together when it changes.
    const float skid = -0.35f - kGear;
    std::vector<WorldgenBox> body = HeliBody();
    // The gear: a leg at each corner down to the two skids.
    for (const float x : {-0.95f, 0.85f})
        for (const float y : {0.9f, -1.0f})
            body.push_back(Worldgen_VehicleBox(x, y, skid, x + 0.1f, y + 0.1f, -0.35f, kWorldgenTrim, kWorldgenTrim));
    AddHeliSkids(body, skid);
    // The chin turret and its cannon; the stub wings and their rocket pods.
    for (const WorldgenBox& box :
         {Worldgen_VehicleBox(-0.25f, 1.2f, -1.45f, 0.25f, 1.8f, -0.35f, kWorldgenTrim, kWorldgenTrim),
          Worldgen_VehicleBox(-0.06f, 1.8f, -1.36f, 0.06f, 4.7f, -1.24f, kWorldgenTrim, kWorldgenTrim),
          Worldgen_VehicleBox(-2.3f, 0.8f, -0.45f, 2.3f, 1.2f, -0.4f, kWorldgenPaint2, kWorldgenPaint2),
          Worldgen_VehicleBox(-2.65f, 0.3f, -0.65f, -2.35f, 0.9f, -0.35f, kWorldgenTrim, kWorldgenTrim),
          Worldgen_VehicleBox(2.35f, 0.3f, -0.65f, 2.65f, 0.9f, -0.35f, kWorldgenTrim, kWorldgenTrim)})
        body.push_back(box);
    const std::vector<WorldgenVehiclePart> parts = {{"chassis", body}, HeliWheelMark()};
    // HeliCollision wants the rails' bottom, so their thickness of 0.1 comes off here: -1.25 - 0.1
    // = -1.35.
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, frames, parts, HeliCollision(skid - 0.1f));
}

std::string Worldgen_PlaneModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    // The frames and the collision are the car's unchanged, so a change to the car's reaches the
    // plane as well. The far form's fuselage is one box as long as everything from the tail (-4.6)
    // to the propeller (2.3) and as high as the canopy, and its wing box repeats the near one, so
    // the outline holds when the forms change over.
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis",
         {Worldgen_VehicleBox(-0.6f, -2.2f, -0.2f, 0.6f, 2.2f, 0.6f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-0.5f, 0.2f, 0.6f, 0.5f, 1.2f, 0.95f, kWorldgenGlass, kWorldgenGlass),
          Worldgen_VehicleBox(-5.0f, 0.0f, 0.55f, 5.0f, 1.2f, 0.65f, kWorldgenPaint2, kWorldgenPaint2),
          Worldgen_VehicleBox(-0.25f, -4.6f, 0.1f, 0.25f, -2.2f, 0.5f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-1.8f, -4.6f, 0.35f, 1.8f, -3.9f, 0.42f, kWorldgenPaint2, kWorldgenPaint2),
          Worldgen_VehicleBox(-0.04f, -4.6f, 0.4f, 0.04f, -3.9f, 1.5f, kWorldgenPaint2, kWorldgenPaint2),
          Worldgen_VehicleBox(-0.08f, 2.2f, -0.5f, 0.08f, 2.3f, 1.0f, kWorldgenTrim, kWorldgenTrim)}},
        {"wheel_rf_dummy", {Worldgen_VehicleBox(-0.12f, -0.35f, -0.35f, 0.12f, 0.35f, 0.35f, kWorldgenRubber, kWorldgenRubber)}},
        // The far form: fuselage and wings, drawn instead of the parts above far away.
        {"chassis_vlo",
         {Worldgen_VehicleBox(-0.6f, -4.6f, -0.2f, 0.6f, 2.3f, 0.95f, kWorldgenPaint, kWorldgenPaint),
          Worldgen_VehicleBox(-5.0f, 0.0f, 0.55f, 5.0f, 1.2f, 0.65f, kWorldgenPaint2, kWorldgenPaint2)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_CarFrames(), parts, Worldgen_CarCollision());
}

// ---- 6. Plain vehicles made to a size, and trains ---------------------------------

namespace {

// The wheels' centres lie on the body's bottom edge, so half of each wheel shows below it: with a
// radius of 0.4 the tyres reach -0.75.
constexpr float kPlainBottom = -0.35f;  // the body's bottom, the wheel frames' height

// The frames and the door spheres both take their y from here, so the doors' collision moves with
// their hinges. A cabin from -1.4 to 1.0 puts the front hinges at 1.0 and the rear ones at -0.2.
float PlainDoorY(const WorldgenPlainVehicleSize& s, bool front)
{
    // The front doors hinge near the cabin's front, the rear ones at its middle.
    return front ? s.cabinFront : (s.cabinFront + s.cabinBack) / 2.0f;
}

}  // namespace

std::vector<WorldgenCarFrame> Worldgen_PlainVehicleFrames(const WorldgenPlainVehicleSize& s)
{
    const float wx = s.wheelX, wy = s.wheelY, hw = s.halfWidth, hl = s.halfLength;
    const float seatX = 0.45f * hw, seatZ = s.bodyTop - 0.2f;
    // The seats sit in the cabin's front half (a truck's cab), the driver's mirrored.
    const float seat = s.cabinFront - std::min(0.75f, (s.cabinFront - s.cabinBack) * 0.45f);
    // Left is -x, and the paired doors and wheels mirror each other. The windscreen and bonnet
    // frames share one point at the foot of the cabin's front, and the back seat is a fixed 0.9
    // behind the front one, whatever the cabin's depth.
    std::vector<WorldgenCarFrame> frames = {
        {"wheel_rf_dummy", {wx, wy, kPlainBottom}},
        {"wheel_rb_dummy", {wx, -wy, kPlainBottom}},
        {"wheel_lf_dummy", {-wx, wy, kPlainBottom}},
        {"wheel_lb_dummy", {-wx, -wy, kPlainBottom}},
        {"chassis", {0.0f, 0.0f, 0.0f}},
        {"door_lf_dummy", {-hw, PlainDoorY(s, true), 0.0f}},
        {"door_rf_dummy", {hw, PlainDoorY(s, true), 0.0f}},
        {"door_lr_dummy", {-hw, PlainDoorY(s, false), 0.0f}},
        {"door_rr_dummy", {hw, PlainDoorY(s, false), 0.0f}},
        {"bonnet_dummy", {0.0f, s.cabinFront, s.bodyTop}},
        {"boot_dummy", {0.0f, s.cabinBack, s.bodyTop}},
        {"bump_front_dummy", {0.0f, hl, -0.2f}},
        {"bump_rear_dummy", {0.0f, -hl, -0.2f}},
        {"windscreen_dummy", {0.0f, s.cabinFront, s.bodyTop}},
        {"chassis_vlo", {0.0f, 0.0f, 0.0f}},
        {"ped_frontseat", {seatX, seat, seatZ}},
        {"ped_backseat", {seatX, seat - 0.9f, seatZ}},
        {"headlights", {0.75f * hw, hl + 0.05f, 0.0f}},
        {"taillights", {0.75f * hw, -hl - 0.05f, 0.0f}},
        {"exhaust", {0.55f * hw, -hl - 0.1f, -0.3f}},
        {"engine", {0.0f, hl - 0.6f, 0.0f}},
    };
    // At 0.35 behind the rear, a half length of 2.1 puts the bar at y -2.45, where the tractor has
    // its own, and at the same height of -0.1, so the trailer's hookup meets it level.
    if (s.towBar)
        frames.push_back({"misc_a", {0.0f, -hl - 0.35f, -0.1f}});
    return frames;
}

// Gives boxes that follow the drawn ones, with small margins on the body, then the spheres in a
// fixed order with their piece numbers. The half width must be more than 0.2: below that the left
// and right door spheres change places and take each other's number.
WorldgenColShape Worldgen_PlainVehicleCollision(const WorldgenPlainVehicleSize& s)
{
    const float hw = s.halfWidth, hl = s.halfLength;
    WorldgenColShape shape;
    shape.boxes = {{{-hw - 0.02f, -hl - 0.1f, kPlainBottom}, {hw + 0.02f, hl + 0.1f, s.bodyTop}, kKindSurfaceMetal, 0},
                   {{-hw + 0.08f, s.cabinBack, s.bodyTop}, {hw - 0.08f, s.cabinFront, s.cabinTop}, kKindSurfaceMetal, 0}};
    // Zero stands for no cargo box, so a real one can't end exactly at y 0; a negative front is
    // fine.
    if (s.cargoFront != 0.0f)
        shape.boxes.push_back({{-hw, -hl, s.bodyTop}, {hw, s.cargoFront, s.cargoTop}, kKindSurfaceMetal, 0});
    // As the car's: the doors (pieces 5 to 8) first and a little further out, then the
    // body's corners (1 front, 2 rear), then the cabin, each inside its box.
    for (const bool front : {true, false})
        for (const float x : {-(hw - 0.2f), hw - 0.2f})
            shape.spheres.push_back({{x, PlainDoorY(s, front) - 0.5f, -0.1f}, 0.25f, kKindSurfaceMetal,
                                     uint8_t((front ? 5 : 7) + (x > 0.0f ? 1 : 0))});
    // These spheres reach exactly the body box's sides, hw - 0.23 + 0.25 = hw + 0.02, its ends, hl
    // + 0.1, and its bottom, -0.35. The door spheres reach hw + 0.05, so a wall alongside touches
    // a door before a corner.
    for (const float x : {-(hw - 0.23f), hw - 0.23f})
        for (const float y : {-(hl - 0.15f), hl - 0.15f})
            shape.spheres.push_back({{x, y, -0.1f}, 0.25f, kKindSurfaceMetal, uint8_t(y > 0.0f ? 1 : 2)});
    const float cabinZ = (s.bodyTop + s.cabinTop) / 2.0f;
    // The radius is capped at half the cabin's height so the sphere doesn't stick out above or
    // below it. A cabin from 0.2 to 0.7 gets 0.25 at z 0.45; a van's tall box gets 0.3. Setting
    // the centres one radius in makes the spheres touch the cabin's front and back.
    const float cabinR = std::min(0.3f, (s.cabinTop - s.bodyTop) / 2.0f);
    shape.spheres.push_back({{0.0f, s.cabinFront - cabinR, cabinZ}, cabinR, kKindSurfaceMetal, 0});
    shape.spheres.push_back({{0.0f, s.cabinBack + cabinR, cabinZ}, cabinR, kKindSurfaceMetal, 0});
    // A vehicle without cargo should leave cargoTop at 0. The larger of the two tops is taken
    // without looking at cargoFront, so a leftover value would raise the bounds, and the far form
    // too, over empty space.
    const float top = std::max(s.cabinTop, s.cargoTop);
    shape.boxMin = {-hw - 0.02f, -hl - 0.1f, kPlainBottom};
    shape.boxMax = {hw + 0.02f, hl + 0.1f, top};
    shape.sphereCenter = {0.0f, 0.0f, (kPlainBottom + top) / 2.0f};
    shape.sphereRadius = std::sqrt(hw * hw + (hl + 0.1f) * (hl + 0.1f) + (top - kPlainBottom) * (top - kPlainBottom) / 4.0f);
    return shape;
}

// Everything comes from the one size, which also goes to the frame and collision functions, so the
// three agree as long as the caller hands over the same size wherever it needs them.
std::string Worldgen_PlainVehicleModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture,
                                           const WorldgenPlainVehicleSize& s)
{
    const float hw = s.halfWidth, hl = s.halfLength, r = s.wheelRadius;
    std::vector<WorldgenBox> body = {
        Worldgen_VehicleBox(-hw, -hl, kPlainBottom, hw, hl, s.bodyTop, kWorldgenPaint, kWorldgenPaint),
        Worldgen_VehicleBox(-hw + 0.08f, s.cabinBack, s.bodyTop, hw - 0.08f, s.cabinFront, s.cabinTop,
                            s.glassCabin ? kWorldgenGlass : kWorldgenPaint, kWorldgenPaint2)};
    if (s.cargoFront != 0.0f)
        body.push_back(Worldgen_VehicleBox(-hw, -hl, s.bodyTop, hw, s.cargoFront, s.cargoTop, kWorldgenPaint2, kWorldgenPaint2));
    // The rear plate, 0.52 x 0.13 just behind the body, its texture once across as the car's.
    WorldgenBox plate = Worldgen_VehicleBox(-0.26f, -hl - 0.015f, -0.28f, 0.26f, -hl, -0.15f, kWorldgenPlate, kWorldgenTrim);
    // These spread one copy of the texture over the plate's width of 0.52 and height of 0.13,
    // starting from its own left and top edges. If the plate moves or grows, they must follow or
    // the texture slips or repeats. They are set before push_back because the body keeps a copy.
    plate.texelUnits = 0.52f;
    plate.texelUnitsV = 0.13f;
    plate.texelOriginU = -0.26f;
    plate.texelOriginV = -0.15f;
    body.push_back(plate);
    const float top = std::max(s.cabinTop, s.cargoTop);
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis", body},
        // The other wheels take copies of this one.
        {"wheel_rf_dummy", {Worldgen_VehicleBox(-0.12f, -r, -r, 0.12f, r, r, kWorldgenRubber, kWorldgenRubber)}},
        {"chassis_vlo", {Worldgen_VehicleBox(-hw, -hl, kPlainBottom, hw, hl, top, kWorldgenPaint, kWorldgenPaint)}},
    };
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, Worldgen_PlainVehicleFrames(s), parts,
                                     Worldgen_PlainVehicleCollision(s), true);
}

// A train shares nothing with the car: its frames, boxes and collision are all set here, with no
// wheel frames and no separate far form.
std::string Worldgen_TrainModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture)
{
    constexpr float kHalfWidth = 1.4f, kHalfLength = 8.0f, kBottom = -0.5f, kTop = 3.0f;
    // The side entry points stand 0.6 outside the walls, at x -2.0 and 2.0, level with the long
    // box's bottom, and the middle one is on the centre line. The lights sit right at the ends.
    static const std::vector<WorldgenCarFrame> frames = {
        {"chassis", {0.0f, 0.0f, 0.0f}},
        {"door_lhs_dummy", {-kHalfWidth, 0.0f, 0.0f}},
        {"door_rhs_dummy", {kHalfWidth, 0.0f, 0.0f}},
        {"light_front", {0.0f, kHalfLength, 1.0f}},
        {"light_rear", {0.0f, -kHalfLength, 1.0f}},
        {"ped_left_entry", {-kHalfWidth - 0.6f, 0.0f, kBottom}},
        {"ped_mid_entry", {0.0f, 0.0f, kBottom}},
        {"ped_right_entry", {kHalfWidth + 0.6f, 0.0f, kBottom}},
    };
    const std::vector<WorldgenVehiclePart> parts = {
        {"chassis",
         {Worldgen_VehicleBox(-kHalfWidth, -kHalfLength, kBottom, kHalfWidth, kHalfLength, kTop, kWorldgenPaint, kWorldgenPaint2),
          Worldgen_VehicleBox(-1.0f, -kHalfLength + 0.5f, kBottom - 0.5f, 1.0f, kHalfLength - 0.5f, kBottom, kWorldgenTrim,
                              kWorldgenTrim)}},
    };
    // One box covers both the body and the narrower underframe, so it starts 0.5 below kBottom, at
    // -1.0. The four spheres of radius 1 sit 4 apart and reach y -7 and 7.
    WorldgenColShape shape;
    shape.boxes = {{{-kHalfWidth, -kHalfLength, kBottom - 0.5f}, {kHalfWidth, kHalfLength, kTop}, kKindSurfaceMetal, 0}};
    for (const float y : {-6.0f, -2.0f, 2.0f, 6.0f})
        shape.spheres.push_back({{0.0f, y, 0.5f}, 1.0f, kKindSurfaceMetal, 0});
    shape.boxMin = {-kHalfWidth, -kHalfLength, kBottom - 0.5f};
    shape.boxMax = {kHalfWidth, kHalfLength, kTop};
    // These two are plain numbers that don't follow the constants above. The centre is the middle
    // of -1.0 and 3.0, and the corners lie sqrt(1.4² + 8² + 2²), about 8.36, from it, so a longer
    // or taller train needs both worked out again.
    shape.sphereCenter = {0.0f, 0.0f, 1.0f};
    shape.sphereRadius = 8.4f;
    return Worldgen_VehicleModelFile(name, modelId, bodyTexture, frames, parts, shape, true);
}
