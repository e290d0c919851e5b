# Native runtime core: the platform skeleton and the core services. The skeleton calls
# into the net game, overlay, audio, file services, the engine and the render queue;
# those link back to core.
find_package(nlohmann_json REQUIRED)
game_library(core
  SOURCES_GLOBS src/skel/apple/*.cpp src/core/*.cpp
  DEPS platform_foundation nlohmann_json::nlohmann_json)
target_link_libraries(core PUBLIC netgame hud audio streaming shell platform_rw gl3 fakerw renderer tdb camera peds vehicles touch)
