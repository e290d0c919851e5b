# The vehicle tuning dialog (screen 28): its messages, records, prices and protocols
# (app/screens/tuning/records), and its screens and pop-ups (app/screens/tuning). The
# first screens are made by the router by class name once RegisterTuningScreens() has run.
game_library(screens_tuning_records
  SOURCES_GLOBS app/screens/tuning/records/*.cpp
  DEPS shell launcher platform_ui
  APP_CODE)
game_library(screens_tuning
  SOURCES_GLOBS app/screens/tuning/*.cpp
  DEPS screens_tuning_records screens_donate shell platform_ui
  APP_CODE)
