#pragma once
// The particles of an object's damage effect: the bursts of debris an object breaks
// into, by its effect number. Installed by the game's wiring.
#include <cstdint>

class CObject;

void ObjectDamage_Particles(CObject& object, int32_t effect, float impulse);
