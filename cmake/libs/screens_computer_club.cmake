# The computer club (lobby and charts on screen 42): the router makes it by class name
# once RegisterComputerClubScreens() has run.
game_library(screens_computer_club
  SOURCES_GLOBS app/screens/computer_club/*.cpp
  DEPS shell platform_ui
  APP_CODE)
find_package(nlohmann_json REQUIRED)
target_link_libraries(screens_computer_club PRIVATE nlohmann_json::nlohmann_json)
