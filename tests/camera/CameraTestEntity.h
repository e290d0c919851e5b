#pragma once
// An entity of a chosen kind for the camera's targets.

#include "src/world/Entity.h"

class TestEntity : public CEntity {
public:
    explicit TestEntity(eEntityType type) { SetType(type); }
};
