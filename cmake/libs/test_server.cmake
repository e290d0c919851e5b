# Our test server's library: the transport's peer as the game server's side of a
# connection, scriptable from tests (tools/testserver/). The executable beside it is
# defined in tools/testserver/CMakeLists.txt.
game_library(test_server
  SOURCES_GLOBS tools/testserver/*.cpp
  EXCLUDE "TestServerMain\\.cpp$"
  DEPS transport transport_testing)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(test_server PRIVATE nlohmann_json::nlohmann_json)
# The voice port's relay (VoiceRelay.cpp) speaks ENet.
pkg_check_modules(TEST_SERVER_ENET REQUIRED IMPORTED_TARGET libenet)
target_link_libraries(test_server PUBLIC PkgConfig::TEST_SERVER_ENET)
