#pragma once
// A small skinned pedestrian figure, made here so that the sample world and the tests can
// draw a ped without outside art. It faces +y with z up and its right hand towards +x,
// 1.9 tall; its hierarchy holds the ped bones (ids 0-5, 8, 21-24, 31-34, 41-43, 51-53),
// each offset from its parent, with no rest turn but the head's: the head bone's first axis
// points up the figure and its second ahead, as the first-person views read the head (their
// eye is up and ahead in it, their view along its second axis with its first one up).
// Animations hold the head at that turn (kWorldgenPedFigureHeadRest): a bone that no running
// animation keys is left unturned. Its geometry is one box per body part,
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

// The head bone's rest turn, a quaternion (x, y, z, w) as animation keys hold it.
extern const float kWorldgenPedFigureHeadRest[4];

// The clump, its root frame named `name`; null when the engine refuses a part. lift moves
// the body (the pelvis bone, all below it and the geometry) along z from the root: a
// world's peds stand with their position above the ground, so its figures are lowered by
// that height (and their walk cycles carry the pelvis at 1 + lift).
rw::Clump* Worldgen_PedFigureClump(const char* name, float lift = 0.0f,
                                   const PedFigureColours& colours = kWorldgenPedFigureColours);
// The clump chunk of the figure; empty on failure.
std::string Worldgen_PedFigureFile(const std::string& name, float lift = 0.0f,
                                   const PedFigureColours& colours = kWorldgenPedFigureColours);
