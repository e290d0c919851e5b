# Test harness for screens on the UI kit (tests only).
game_library(ui_harness
  SOURCES_GLOBS tools/uiharness/*.cpp
  DEPS platform_ui)
target_link_libraries(ui_harness PRIVATE PkgConfig::UIKIT_DEPS)
target_compile_definitions(ui_harness PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
