#pragma once
// The sample world's licence-plate pictures and litter sprites: the seven plate
// backgrounds ("plate_ru" ... "plate_voen", 128 x 32: a framed plate, each kind its own
// look) and two of the four litter sprites ("gameleaf02_64", "newspaper01_64", 32 x 32;
// the other two are the particles' spots). They join the HUD's database.

#include <vector>

#include "tools/worldgen/TouchTextures.h"

std::vector<TouchTextureImage> SampleWorld_PlateAndLitterTextures();
