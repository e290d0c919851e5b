#pragma once
// The sample world's licence-plate pictures and litter sprites: the seven plate
// backgrounds ("plate_ru" ... "plate_voen", 128 x 32: a framed plate, each kind its own
// look), the plate material's stand-in "plate_remap" (plain white, replaced by each
// vehicle's own plate), and the four litter sprites ("gameleaf01_64", "gameleaf02_64",
// "newspaper01_64", "newspaper02_64", 32 x 32). They join the HUD's database.

#include <vector>

#include "tools/worldgen/TouchTextures.h"

std::vector<TouchTextureImage> SampleWorld_PlateAndLitterTextures();
