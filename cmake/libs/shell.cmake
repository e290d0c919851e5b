# App shell and native bridge (the app side of the C functions).
game_library(shell
  SOURCES_GLOBS app/shell/*.cpp
  EXCLUDE "/main\\.cpp$"
  DEPS platform_foundation)
target_link_libraries(shell PUBLIC core)
