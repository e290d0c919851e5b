# Net game.
game_library(netgame
  SOURCES_GLOBS netgame/*.cpp
  DEPS core)
