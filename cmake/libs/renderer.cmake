# World rendering and effects; so far the weather (rain, lightning, streaks, wind) and the
# custom building and vehicle pipelines (built from the GL3 platform's pipeline pieces,
# with the render plugins' night colours and the render helpers of streaming's src/rw).
game_library(renderer
  SOURCES_GLOBS src/renderer/*.cpp
  DEPS core fakerw streaming gl3)
