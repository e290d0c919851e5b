# Pedestrians: ped types and stats, the ped classes and their pool. Peds are entities
# of the world (streaming) with audio entities; core's game steps call in here.
game_library(peds
  SOURCES_GLOBS src/peds/*.cpp src/peds/tasks/*.cpp
  DEPS core streaming audio)
