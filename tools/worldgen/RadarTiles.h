#pragma once
// The radar's map tiles of the sample world: "radar%02d" (12 x row + column) for each
// 500-unit section of the radar's 6000-unit square that holds a place (the town's four,
// the hamlet's one), painted from the placed models' outlines. The other sections have
// no tile: the radar draws the database's fallback there.

#include <vector>

#include "tools/worldgen/TouchTextures.h"

inline constexpr int32_t kSampleWorldRadarTileSize = 64;

std::vector<TouchTextureImage> SampleWorld_RadarTiles();
