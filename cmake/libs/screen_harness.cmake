# Harness for app screens: router-like message handling and captured posts (tests only).
game_library(screen_harness
  SOURCES_GLOBS tools/screenharness/*.cpp
  DEPS ui_harness shell
  APP_CODE)
