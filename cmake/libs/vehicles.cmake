# Vehicles: handling data and transmission, the vehicle base and its pool. Vehicles are
# physical entities of the world (streaming); core's pools hold them.
game_library(vehicles
  SOURCES_GLOBS src/vehicles/*.cpp
  DEPS core streaming peds)
