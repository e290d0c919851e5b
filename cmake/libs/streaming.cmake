# Model store, streaming, file loading and collision.
game_library(streaming
  SOURCES_GLOBS streaming/*.cpp src/modelinfo/*.cpp src/animation/*.cpp
  DEPS core)
