# The vehicle rent screen (screen 6): the router makes it by class name once
# RegisterRentScreens() has run.
game_library(screens_rent
  SOURCES_GLOBS app/screens/rent/*.cpp
  DEPS shell platform_ui
  APP_CODE)
