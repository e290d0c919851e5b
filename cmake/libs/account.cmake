# Account screens: the server choice and its cell (app/account/).
game_library(account
  SOURCES_GLOBS app/account/*.cpp
  DEPS launcher shell platform_ui
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(account PRIVATE nlohmann_json::nlohmann_json)
