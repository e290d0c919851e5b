#pragma once
// A small original four-door car for the sample world, in the model format the vehicle
// model info reads: a root frame named after the model, one frame per car part the car
// frame table names (chassis, four wheel frames, four doors, bonnet, boot, bumpers,
// windscreen with its intact and cracked forms), position-only frames (seats, lights, exhaust, engine) and the collision
// model in the clump's collision extension. The car faces +y with z up; its wheel frames
// sit at (+-0.8, +-1.35, -0.35), so with the sample sedan's suspension it stands 0.75 above
// the road (docs/sample-world.md).

#include <string>
#include <vector>

#include "tools/worldgen/WorldgenWriter.h"

struct WorldgenCarFrame {
    const char* name;
    WorldgenVec position;          // relative to its parent
    const char* parent = nullptr;  // a frame made before it; null: the root
};

// A drawn part: boxes in its frame's space, with the seven vehicle materials (paint, glass,
// rubber, trim, second paint, plate, windscreen).
struct WorldgenVehiclePart {
    const char* frame;
    std::vector<WorldgenBox> boxes;
    // 2D effects on the part's geometry, in its frame's space (a van's use point).
    std::vector<WorldgenEffect> effects = {};
};
// The sixth material is the licence plate ("plate_remap"), which the game replaces by the
// vehicle's own plate texture; the seventh the car's see-through windscreen.
// The eighth is the windscreen's cracked form, drawn once a shot has damaged it.
enum { kWorldgenPaint, kWorldgenGlass, kWorldgenRubber, kWorldgenTrim, kWorldgenPaint2, kWorldgenPlate, kWorldgenScreen,
       kWorldgenCrackedScreen };
WorldgenBox Worldgen_VehicleBox(float x0, float y0, float z0, float x1, float y1, float z1, int side, int top);

// Any vehicle's clump chunk: a root frame named after the model, the frames in order,
// each part's boxes on its frame, the collision in the clump's extension; empty on failure.
// With `usedMaterialsOnly` each part's geometry lists only the materials its boxes use
// (a smaller file), else all eight.
std::string Worldgen_VehicleModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture,
                                      const std::vector<WorldgenCarFrame>& frames,
                                      const std::vector<WorldgenVehiclePart>& parts, const WorldgenColShape& collision,
                                      bool usedMaterialsOnly = false);

// The car's drawn parts.
const std::vector<WorldgenVehiclePart>& Worldgen_CarParts();
// The part and position frames in the order they are made (the wheel frames first).
const std::vector<WorldgenCarFrame>& Worldgen_CarFrames();
// The car's collision: its body and cabin boxes, the windscreen's glass and bounds; no
// suspension lines (version 1 readers skip them; the car builds its own four).
WorldgenColShape Worldgen_CarCollision();
// The clump chunk of the car with its collision in the clump's extension; empty on
// failure. `bodyTexture` paints the body panels.
std::string Worldgen_CarModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
