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
