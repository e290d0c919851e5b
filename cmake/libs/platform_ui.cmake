# The UI kit: retained views drawn with Cairo and Pango into the overlay, layout,
# animation, input, defaults, JSON and text encodings for the app's screens. stb decodes
# PNG and JPEG bytes from the web (Image::fromEncodedData).
pkg_check_modules(UIKIT_DEPS REQUIRED IMPORTED_TARGET cairo pangocairo pangoft2 fontconfig stb)
find_package(nlohmann_json REQUIRED)
game_library(platform_ui
  SOURCES_GLOBS platform/ui/*.cpp
  DEPS core platform_foundation)
target_link_libraries(platform_ui PRIVATE PkgConfig::UIKIT_DEPS nlohmann_json::nlohmann_json)
# Where the set-up script puts the app's fonts (.deps/fonts), for runs from any folder.
target_compile_definitions(platform_ui PRIVATE GAME_SOURCE_DIR="${CMAKE_SOURCE_DIR}")
# The layout engine's members use the file's own internal types; GCC warns on that once
# the file is part of a unity batch.
set_source_files_properties(${CMAKE_SOURCE_DIR}/platform/ui/Layout.cpp PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
