# Native runtime core: the platform skeleton and the core services.
game_library(core
  SOURCES_GLOBS src/skel/apple/*.cpp src/core/*.cpp
  DEPS platform_foundation)
