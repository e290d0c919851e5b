# The advert editor's second screen, a form of four columns built in code. The router's
# table makes the first editor for screen 24; this one is made only by a factory that names it.
game_library(screens_news_editor
  SOURCES_GLOBS app/screens/news_editor/*.cpp
  DEPS screens_smi_editor launcher shell platform_ui
  APP_CODE)
