#pragma once
// The game's wiring: every hook the game itself installs into another subsystem's table,
// in start-up order, and taken out again at shutdown (GameWiring.cpp). The start-up
// (Game.cpp) calls it at each stage, right where what the hooks reach has been made.
// docs/hook-registry.md. mainThread only.

enum class GameWiringStage {
    Settings,       // before the settings files are read
    Renderer,       // the renderer's stores made
    DataFiles,      // handling and ped data, time cycle, audio
    Paths,          // the pools and the path graph made
    Particles,      // before the particle system starts
    VehicleAI,      // the vehicle AI's counters made
    Pickups,        // the pickups made
    CarGenerators,  // the parked-car generators made, before the level loads
    MapEffects,     // before the map's particle effects start
    World,          // the level loaded: the world's frame, zones
    Water,          // the water made
    Peds,           // the peds' start
    Weapons,        // the weapons' tables read
    Population,     // the population made
    Shadows,        // coronas and shadows made
};

void GameWiring_Install(GameWiringStage stage);
// What serves the renderer's objects goes as the renderer shuts down; the rest as the
// game ends.
void GameWiring_UninstallRenderer();
void GameWiring_UninstallGame();
