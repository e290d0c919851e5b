#pragma once
// A small skinned pedestrian figure, made here so that the sample world and the tests can
// draw a ped without outside art. It faces +y with z up and its right hand towards +x,
// 1.9 tall; its hierarchy holds the ped bones (ids 0-5, 8, 21-24, 31-34, 41-43, 51-53)
// with no rotation, each offset from its parent. Its geometry is one box per body part,
// each face drawn from both sides and weighted wholly to one bone: the torso (bone 3,
// x -0.2..0.2, y -0.12..0.12, z 1.05..1.6), the right upper arm (bone 22, x 0.2..0.85,
// z 1.5..1.7), the head (bone 5, x -0.1..0.1, z 1.65..1.9), the left arm and the legs, each
// coloured by its material: by default the torso green, the right arm red, the head blue,
// the left arm and the legs grey. Needs the engine's skin and hierarchy extensions.

#include <string>

#include "platform/rw/Core.h"

namespace rw {
struct Clump;
}

// The parts' colours: torso, right arm, head, left arm, legs.
struct PedFigureColours {
    rw::RGBA part[5];
};
extern const PedFigureColours kWorldgenPedFigureColours;

// The clump, its root frame named `name`; null when the engine refuses a part. lift moves
// the body (the pelvis bone, all below it and the geometry) along z from the root: a
// world's peds stand with their position above the ground, so its figures are lowered by
// that height (and their walk cycles carry the pelvis at 1 + lift).
rw::Clump* Worldgen_PedFigureClump(const char* name, float lift = 0.0f,
                                   const PedFigureColours& colours = kWorldgenPedFigureColours);
// The clump chunk of the figure; empty on failure.
std::string Worldgen_PedFigureFile(const std::string& name, float lift = 0.0f,
                                   const PedFigureColours& colours = kWorldgenPedFigureColours);
