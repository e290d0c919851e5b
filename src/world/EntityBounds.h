#pragma once
// The corners of an entity's model bounding box in world space.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;

// The eight corners of the entity's collision model's bounding box through its matrix;
// returns how many were written (0 without a model).
int32_t CEntity_GetBoundingCorners(const CEntity* entity, CVector (&out)[8]);
