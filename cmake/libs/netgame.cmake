# Net game.
game_library(netgame
  SOURCES_GLOBS netgame/*.cpp
  DEPS core transport)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(netgame PRIVATE nlohmann_json::nlohmann_json)
