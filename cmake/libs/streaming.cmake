# Model store, streaming, file loading and collision.
game_library(streaming
  SOURCES_GLOBS streaming/*.cpp src/modelinfo/*.cpp src/animation/*.cpp
  DEPS core platform_rw)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET GLOBAL libzip)
target_link_libraries(streaming PRIVATE PkgConfig::LIBZIP)
