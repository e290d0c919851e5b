# The taxi service (the passenger's order screen, the driver's order screen, the rating):
# screens the router makes by class name once RegisterTaxiScreens() has run.
game_library(screens_taxi
  SOURCES_GLOBS app/screens/taxi/*.cpp
  DEPS shell platform_ui screens_hud
  APP_CODE)
