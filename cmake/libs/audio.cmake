# Audio and voice chat.
game_library(audio
  SOURCES_GLOBS src/audio/*.cpp src/voice/*.cpp
  DEPS core)
