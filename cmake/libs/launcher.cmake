# Launcher: web configuration client and files, game-data downloader (app/launcher/).
game_library(launcher
  SOURCES_GLOBS app/launcher/*.cpp
  DEPS platform_foundation platform_ui shell screens_settings
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(launcher PRIVATE nlohmann_json::nlohmann_json)
