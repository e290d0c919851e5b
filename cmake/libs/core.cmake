# Native runtime core: the platform skeleton and the core services. The skeleton calls
# into the net game, overlay, audio and file services; those link back to core.
game_library(core
  SOURCES_GLOBS src/skel/apple/*.cpp src/core/*.cpp
  DEPS platform_foundation)
target_link_libraries(core PUBLIC netgame hud audio streaming shell)
