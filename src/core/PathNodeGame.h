#pragma once
// Connects the path graph to the game: the camera answers its visibility and position
// questions, and wandering peds take their next footpath node from it. On at game
// start, off at its end. mainThread only.

void PathNodes_InstallGameServices(bool on);
