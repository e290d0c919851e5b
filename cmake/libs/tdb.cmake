# Texture databases: zip archives of KTX images per GPU format, with the reader thread
# that brings in the full-size images.
game_library(tdb
  SOURCES_GLOBS src/tdb/*.cpp
  DEPS core platform_rw gl3 fakerw streaming)
