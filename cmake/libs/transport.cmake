# Network transport: packet buffer, datagram path, scrambling, the reliability layer,
# the peer and the client facade.
game_library(transport
  SOURCES_GLOBS transport/*.cpp
  NO_UNITY  # file-scope helpers share names across its sources
  DEPS core)
find_package(nlohmann_json 3 REQUIRED)
pkg_check_modules(LIBCRYPTO REQUIRED IMPORTED_TARGET libcrypto)
target_link_libraries(transport PRIVATE nlohmann_json::nlohmann_json PkgConfig::LIBCRYPTO)
