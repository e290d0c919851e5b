# Model store, streaming, file loading and collision, with the game's texture
# dictionary store and render plugins (src/rw), which streaming loads models through.
game_library(streaming
  SOURCES_GLOBS streaming/*.cpp src/modelinfo/*.cpp src/animation/*.cpp src/rw/*.cpp
  DEPS core platform_rw fakerw)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
target_link_libraries(streaming PRIVATE PkgConfig::LIBZIP)
# Whole deflated entries are inflated with zlib directly.
find_package(ZLIB REQUIRED)
target_link_libraries(streaming PRIVATE ZLIB::ZLIB)
# The texture-database list opens its databases.
target_link_libraries(streaming PUBLIC tdb)
# Each render plugin file defines its own file-local plugin callbacks under the same
# names (Construct, Read, ...); they compile one by one.
file(GLOB game_render_plugin_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/rw/*.cpp)
set_source_files_properties(${game_render_plugin_sources} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
