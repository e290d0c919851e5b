# App shell and native bridge (the app's definitions of the bridge's C functions), with
# the shared UI components of the screens under app/shell/ui/.
game_library(shell
  SOURCES_GLOBS app/shell/*.cpp app/shell/ui/*.cpp
  EXCLUDE "/main\\.cpp$"
  DEPS platform_foundation platform_ui
  APP_CODE)
target_link_libraries(shell PUBLIC core)
find_package(nlohmann_json REQUIRED)
target_link_libraries(shell PRIVATE nlohmann_json::nlohmann_json)
# The shell calls the native core; the core reaches the app only through the bridge's C
# functions (src/skel/apple/AppBridge.h), which the shell defines.
