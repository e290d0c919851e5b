#pragma once
// The sample world's shadow, light-pool and corona sprites: soft dark blobs (alpha only,
// black colour) for the ground shadows, white falloffs for the light pools and the glows
// (drawn additively, so their colour carries the light). They join the HUD's database and
// are found through it, as the "particle" dictionary is not shipped.

#include <vector>

#include "tools/worldgen/TouchTextures.h"

std::vector<TouchTextureImage> SampleWorld_ShadowAndCoronaTextures();
