# App shell and native bridge (the app side of the C functions), with the shared UI
# components of the screens under app/shell/ui/.
game_library(shell
  SOURCES_GLOBS app/shell/*.cpp app/shell/ui/*.cpp
  EXCLUDE "/main\\.cpp$"
  DEPS platform_foundation platform_ui)
target_link_libraries(shell PUBLIC core)
find_package(nlohmann_json REQUIRED)
target_link_libraries(shell PRIVATE nlohmann_json::nlohmann_json)
# The shell and the native core call each other (the bridge both ways), and the core
# reaches the other native libraries: repeat the cycle once more on link lines.
set_property(TARGET shell PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
