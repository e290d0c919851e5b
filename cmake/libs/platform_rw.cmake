# The engine library: object model, chunked streams, plugins and the platform seam.
game_library(platform_rw
  SOURCES_GLOBS platform/rw/*.cpp
  DEPS core)
