#pragma once
// The tuning screen's previews on this device: parts, colours, wheels, lights and sounds
// shown on the vehicle at once, the camera on the part concerned, the screen's queries
// answered, and the vehicle put back as it was when the screen opened. mainThread only.

#include <nlohmann/json_fwd.hpp>

class CVehicle;

// One message of the tuning screen for the vehicle: true when it was handled here ("t"
// 13 to 29), false when it goes to the server ("t" 0 is handled and still goes).
bool ProcessTuningJson(CVehicle* vehicle, const nlohmann::json& message);

// The preview state back to its start (a new game, tests).
void TuningPreview_Reset();
