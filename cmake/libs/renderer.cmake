# World rendering and effects; so far the weather (rain, lightning, streaks, wind).
game_library(renderer
  SOURCES_GLOBS src/renderer/*.cpp
  DEPS core fakerw)
