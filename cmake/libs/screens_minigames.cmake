# The job mini-games (sawmill, hacking, wires, pipes): screens the router makes by class
# name once RegisterMiniGameScreens() has run.
game_library(screens_minigames
  SOURCES_GLOBS app/screens/minigames/*.cpp
  DEPS shell platform_ui
  APP_CODE)
