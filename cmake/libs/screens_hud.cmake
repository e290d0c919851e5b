# The in-world HUD screens (notification banners, spawn-place choice, player list): screens
# the router makes by class name, and the banner handler, once RegisterHudScreens() has run.
game_library(screens_hud
  SOURCES_GLOBS app/screens/hud/*.cpp
  DEPS shell platform_ui
  APP_CODE)
