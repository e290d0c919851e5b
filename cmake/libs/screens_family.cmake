# The family screens (main screen and header, token purchase, menu, members, safe, store,
# tasks, rating, awards) and the faction screens (main screen, exchange): screens the
# router makes by class name once RegisterFamilyScreens() and RegisterFactionScreens() have
# run.
game_library(screens_family
  SOURCES_GLOBS app/screens/family/*.cpp app/screens/faction/*.cpp
  DEPS shell launcher platform_ui screens_dialog
  APP_CODE)
