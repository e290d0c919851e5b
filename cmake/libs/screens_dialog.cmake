# The server's dialog window (message, input, list and table styles), hosted by the
# router once RegisterDialogWindow() has run.
game_library(screens_dialog
  SOURCES_GLOBS app/screens/dialog/*.cpp
  DEPS shell launcher platform_ui
  APP_CODE)
