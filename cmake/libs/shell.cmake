# App shell and native bridge (the app side of the C functions).
game_library(shell
  SOURCES_GLOBS app/shell/*.cpp
  EXCLUDE "/main\\.cpp$"
  DEPS core platform_foundation)
