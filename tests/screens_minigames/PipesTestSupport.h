#pragma once
// The pipes game's solution as taps: how many quarter turns take a freshly placed
// pipe to the orientation the solution wants.

#include "app/screens/minigames/PipesViewController.h"

inline int PipeQuarterTurns(const Pipe& p)
{
    if (p.type == PipeType::line)
        return p.sideForLinePipe == SideForLinePipe::horizontal ? 0 : 1;
    switch (*p.sideForCornerPipe) {
    case SideForCornerPipe::leftTop: return 0;
    case SideForCornerPipe::rightTop: return 1;
    case SideForCornerPipe::rightBottom: return 2;
    case SideForCornerPipe::leftBottom: return 3;
    }
    return 0;
}
