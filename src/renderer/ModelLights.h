#pragma once
// The lights that model files place on buildings and street furniture
// (`CEntity::ProcessModelLights`, run from the entity's pre-render step).

#include <cstdint>

// Whether a light of the flash type (0 to 11) is lit at this hour and game time for an
// entity of this random seed; flickerWindow (optional) is set when the light is off only
// for a flicker, so that its corona fades instead of vanishing.
bool ModelLight_IsLit(uint8_t flashType, int32_t index, uint8_t hour, uint32_t now, uint16_t seed, float wetness,
                      bool* flickerWindow);
