# The on-screen touch controls: the widget base, buttons and regions, and the layout
# that builds the widget table from the layout files.
find_package(nlohmann_json 3 REQUIRED)
game_library(touch
  SOURCES_GLOBS src/touch/*.cpp
  DEPS core camera hud streaming netgame transport tdb nlohmann_json::nlohmann_json)
