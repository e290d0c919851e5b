#pragma once

// Registers the driving school's main screen with the screen router by class name.
void RegisterDrivingSchoolScreens();
