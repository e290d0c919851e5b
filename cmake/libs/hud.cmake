# In-game 2D overlay: the debug-window layer (Dear ImGui from the system), chat, model
# snapshots, and the colour-tag scanner the app's screens share.
find_package(PkgConfig REQUIRED)
pkg_check_modules(IMGUI REQUIRED IMPORTED_TARGET imgui)
game_library(hud
  SOURCES_GLOBS hud/*.cpp
  DEPS core transport PkgConfig::IMGUI)
# Free stand-ins for the game's fonts (docs/overlay-fonts.md), when the checkout has them.
if(EXISTS ${CMAKE_SOURCE_DIR}/.deps/fonts)
  target_compile_definitions(hud PRIVATE GAME_OVERLAY_FONT_DIR="${CMAKE_SOURCE_DIR}/.deps/fonts")
endif()
