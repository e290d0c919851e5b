# The news agency's advert editor: its outgoing advert, table rows and listed captions.
game_library(screens_smi_editor
  SOURCES_GLOBS app/screens/smi_editor/*.cpp
  DEPS launcher shell platform_ui
  APP_CODE)
