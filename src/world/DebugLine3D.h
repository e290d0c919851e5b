#pragma once
// One line in the world in two colours (0xRRGGBBAA each), drawn at once through the
// immediate mode; the debug views of the world and the game loop use it. A batch the
// engine refuses draws nothing. mainThread only, inside a camera update.

#include <cstdint>

#include "src/core/Vector.h"

void DrawLine3D(uint32_t colourA, uint32_t colourB, const CVector& pointA, const CVector& pointB);
