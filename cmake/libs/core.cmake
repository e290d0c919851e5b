# Native runtime core: the platform skeleton and the core services. The skeleton calls
# into the net game, overlay, audio, file services, the engine and the render queue;
# those link back to core. It declares the app's bridge functions
# (src/skel/apple/AppBridge.h) and links no app: the app defines them, and a program of
# the native side alone takes them from no_app.
find_package(nlohmann_json REQUIRED)
game_library(core
  SOURCES_GLOBS src/skel/apple/*.cpp src/core/*.cpp
  DEPS platform_foundation nlohmann_json::nlohmann_json)
# The build stamp's source is compiled by every build: kept out of the unity batches.
set_source_files_properties(${CMAKE_SOURCE_DIR}/src/core/BuildStamp.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
target_link_libraries(core PUBLIC netgame hud audio streaming platform_rw gl3 fakerw renderer tdb camera peds vehicles touch)
# The core and the native libraries it reaches call each other: repeat the cycle once
# more on link lines.
set_property(TARGET core PROPERTY LINK_INTERFACE_MULTIPLICITY 3)
