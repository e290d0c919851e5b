#pragma once
// The sample world's HUD and dashboard textures: one simple original picture for every
// name the status panel, the sights, the weapon icons and the speedometer read (panels,
// bars, icons drawn from a few shapes, a dial with its scale, a strip of segment digits).
// They go into their own texture database, the same 32-bit image in the index and the full
// archive, as the touch controls' do.

#include <string>
#include <vector>

#include "tools/texdb/TexDbWriter.h"
#include "tools/worldgen/TouchTextures.h"

// The database's path under the data folder (archives "<path>.<format>.zip(.tmb)").
inline constexpr const char* kSampleWorldHudTexDb = "texdb/hud";

// Every HUD and dashboard texture, in a fixed order (the images have the touch textures'
// shape: rows top to bottom, 4 bytes a texel).
std::vector<TouchTextureImage> SampleWorld_HudTextures();
// The images as database records.
std::vector<TexDbWriterTexture> SampleWorld_HudTextureDatabase();
