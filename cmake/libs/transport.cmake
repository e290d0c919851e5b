# Network transport: packet buffer, datagram path, scrambling and the reliability layer.
game_library(transport
  SOURCES_GLOBS transport/*.cpp
  DEPS core)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(transport PRIVATE nlohmann_json::nlohmann_json)
