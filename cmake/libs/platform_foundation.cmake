# Foundation layer: folders, JSON, text encodings.
game_library(platform_foundation
  SOURCES_GLOBS platform/foundation/*.cpp)
