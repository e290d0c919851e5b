# Model store, streaming, file loading and collision, with the game's texture
# dictionary store and render plugins (src/rw), which streaming loads models through.
game_library(streaming
  SOURCES_GLOBS streaming/*.cpp src/modelinfo/*.cpp src/animation/*.cpp src/rw/*.cpp
  DEPS core platform_rw fakerw)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
target_link_libraries(streaming PRIVATE PkgConfig::LIBZIP)
