# The in-game menus (action menu, radial vehicle menu, social interaction menu): screens
# the router makes by class name once RegisterInteractionScreens() has run.
game_library(screens_interaction
  SOURCES_GLOBS app/screens/interaction/*.cpp
  DEPS shell launcher platform_ui
  APP_CODE)
