# The pause menu and its map, the tutorial goals screen and the social-link offer: screens
# the router makes by class name once RegisterPauseScreens() has run.
game_library(screens_pause
  SOURCES_GLOBS app/screens/pause/*.cpp
  DEPS shell platform_ui screens_settings
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(screens_pause PRIVATE nlohmann_json::nlohmann_json)
