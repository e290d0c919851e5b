# Test tooling for the transport: the network simulator (a seeded lossy UDP relay on
# loopback), the answering side's datagram decoder and a loopback endpoint. Used by
# tests and benchmarks only.
game_library(transport_testing
  SOURCES_GLOBS tools/netsim/*.cpp
  DEPS transport)
