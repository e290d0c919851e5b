#pragma once

#include "src/core/Matrix.h"
#include "src/core/Quaternion.h"

// A remote entity turns a quarter of the remaining way toward a record's rotation each frame.
inline CQuaternion NetQuarterTurnToward(const CMatrix& current, CQuaternion target)
{
    target.Normalise();
    CQuaternion from;
    from.FromMatrix(current);
    from.Normalise();
    CQuaternion blended = from;
    SlerpQuaternions(&blended, &from, &target, 0.25f);
    blended.Normalise();
    return blended;
}
