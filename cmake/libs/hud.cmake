# In-game 2D overlay.
game_library(hud
  SOURCES_GLOBS hud/*.cpp
  DEPS core)
