#pragma once
// The sample world's effects: the particle kinds' table (DATA/PARTICLE.CFG), the water
// (DATA/water.dat: a stretch of shore east of the town) and the textures both draw with
// (smoke billows, pale blue spray, flames, fireballs and flashes in the fire's colours
// and soft white drops for the particles, "waterclear256" and the distortion "waterDUDV"
// for the water). The textures go into the HUD's texture database.

#include <string>
#include <vector>

#include "tools/worldgen/TouchTextures.h"

// The water by the town: one polygon (x from kSampleWaterWest to kSampleWaterEast, y from
// kSampleWaterSouth to kSampleWaterNorth) at height kSampleWaterLevel, just below the
// ground tiles (z 0), which end at x 200: the sea begins at the town's eastern edge.
inline constexpr float kSampleWaterWest = 200.0f;
inline constexpr float kSampleWaterEast = 600.0f;
inline constexpr float kSampleWaterSouth = -200.0f;
inline constexpr float kSampleWaterNorth = 200.0f;
inline constexpr float kSampleWaterLevel = -0.5f;

// 83 kind lines, one a kind, with comments and the end marker.
std::string SampleWorld_ParticleFile();
// The water file: comments, one line the reader skips ("processed") and the polygons.
std::string SampleWorld_WaterFile();
// The particle and water textures, in a fixed order.
std::vector<TouchTextureImage> SampleWorld_EffectTextures();
