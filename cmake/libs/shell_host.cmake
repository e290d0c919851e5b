# The app in the GL view host: its application loop, input and overlay compositing.
# Apart from the shell so that only the client and its tests link the GL view host.
game_library(shell_host
  SOURCES_GLOBS app/shell/host/*.cpp
  DEPS shell platform_glview
  APP_CODE)
target_compile_definitions(shell_host PRIVATE GAME_RESOURCE_DIR="${CMAKE_SOURCE_DIR}/app/resources")
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(shell_host PRIVATE nlohmann_json::nlohmann_json)
target_link_libraries(shell_host PRIVATE ${CMAKE_DL_LIBS})
