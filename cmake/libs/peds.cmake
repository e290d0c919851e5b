# Pedestrians: ped types and stats, the ped classes and their pool. Peds are entities
# of the world (streaming) with audio entities; core's game steps call in here. Peds and
# vehicles call each other (seats, damage): the two static libraries name each other.
game_library(peds
  SOURCES_GLOBS src/peds/*.cpp
  DEPS core streaming audio vehicles)
