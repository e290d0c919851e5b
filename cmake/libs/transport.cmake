# Network transport: packet buffer, datagram path, scrambling and the reliability layer.
game_library(transport
  SOURCES_GLOBS transport/*.cpp
  DEPS core)
