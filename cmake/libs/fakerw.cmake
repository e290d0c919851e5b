# The RW-style C interface (Rw, Rp and Rt functions) the game drives the engine
# library through, on the GL3 platform.
game_library(fakerw
  SOURCES_GLOBS src/fakerw/*.cpp
  DEPS core platform_rw gl3)
