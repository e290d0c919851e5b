# The settings store, the settings screen and its three panels; the router makes the
# screen by class name once RegisterSettingsScreens() has run.
game_library(screens_settings
  SOURCES_GLOBS app/screens/settings/*.cpp
  DEPS shell platform_ui
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(screens_settings PRIVATE nlohmann_json::nlohmann_json)
