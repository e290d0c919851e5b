#pragma once
// The sample world's other vehicles, in the car's model format (CarModel.h): a motorbike,
// a trailer with its hookup and two legs' room at the front corners of its box, and a
// tractor (the car's body with a "misc_a" tow bar behind its rear bumper) to tow it. Each
// faces +y with z up (docs/sample-world.md).

#include <string>
#include <vector>

#include "tools/worldgen/CarModel.h"

const std::vector<WorldgenCarFrame>& Worldgen_BikeFrames();
WorldgenColShape Worldgen_BikeCollision();
std::string Worldgen_BikeModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

const std::vector<WorldgenCarFrame>& Worldgen_TrailerFrames();
WorldgenColShape Worldgen_TrailerCollision();
std::string Worldgen_TrailerModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// The tow bar: the tractor's "misc_a" frame.
inline constexpr WorldgenVec kWorldgenTractorTowBar = {0.0f, -2.45f, -0.1f};
std::string Worldgen_TractorModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// An ice-cream van: the car with a ped use point of type 5 beside its right side, where a
// customer stands facing the van (in the car's space, on its chassis).
inline constexpr WorldgenVec kWorldgenIceCreamVanHatch = {1.4f, 0.0f, 0.0f};
std::string Worldgen_IceCreamVanModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// A quad bike: the car's four wheel frames close together under a seat, the front
// suspension arms ("wing_lf_dummy", "wing_rf_dummy") reaching out to the front wheels.
const std::vector<WorldgenCarFrame>& Worldgen_QuadFrames();
WorldgenColShape Worldgen_QuadCollision();
std::string Worldgen_QuadModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);

// A motor boat: a hull with its deck, windscreen and rudder ("boat_rudder_hi"); its box
// reaches 0.6 below its centre, where the water carries it.
std::string Worldgen_BoatModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
WorldgenColShape Worldgen_BoatCollision();
// A helicopter flown by the car code: the car's frames (its wheel frames are the skids'
// ends), a cabin, a tail boom and a rotor.
std::string Worldgen_HeliModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
// The gunship: the helicopter on tall landing gear (its wheel frames 0.9 lower), a cannon
// under its chin reaching 4.8 ahead of its centre and 1.3 below it, and stub wings with a
// rocket pod at each end (2.5 to either side, 1.0 ahead, 0.5 below).
std::string Worldgen_GunshipModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
// A light plane flown by the car code: the car's frames, a fuselage, wings and a tail.
std::string Worldgen_PlaneModelFile(const std::string& name, uint16_t modelId, const std::string& bodyTexture);
