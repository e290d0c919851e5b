#pragma once
// The weather's answers from the running game (WeatherGame.cpp). mainThread only.

// The weather reads the camera, the local player, the time cycle, the world and the audio
// (false puts the default answers back).
void Weather_InstallGameServices(bool install);
