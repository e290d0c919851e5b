#pragma once
// The sample world's generated moves for the figure of PedFigure.h: a pose or a cycle of
// its own for every animation name the game's group table gives, beyond the moves that
// SampleWorld.cpp writes itself. A move is built from stances (the pelvis lowered, the body
// leant, turned or tilted, the spine bent, each arm and leg pointing somewhere), keyed over
// the move's time; cycles stride with the root bone as the other walk cycles do.

#include <string>
#include <vector>

#include "tools/animgen/AnimPackageWriter.h"

// The world's figures stand lowered by the height a ped's position keeps above the ground
// (1.04), their feet (0.1 above the figure's base) on it.
inline constexpr float kSampleWorldPedLift = -1.14f;

// Adds to the package a generated move for each name of its block (the package's name)
// that it does not hold yet; a package of a block the moves do not know is left as it is.
void SampleMoves_Complete(AnimGenPackage& package);

// The blocks the moves fill that SampleWorld.cpp does not write itself (the van's, the
// other riders', the quad's, the weapons' beyond the pistol, shotgun, bat and knife, the
// first-person sets, the wait states' and the skaters'): each package named after its
// block and filled by SampleMoves_Complete.
std::vector<AnimGenPackage> SampleMoves_OtherBlocks();

// The key that turns an upper arm of the figure from its rest (straight out sideways) to
// point along (side: outward, ahead, up) in its parent's frame, at `time`: the right arm's
// outward is +x, the left's -x.
AnimGenKey SampleMoves_ArmKey(bool right, float side, float ahead, float up, float time);
