# The job mini-games (sawmill, hacking, wires, pipes): screens the router makes by class
# name once RegisterJobScreens() has run.
game_library(screens_jobs
  SOURCES_GLOBS app/screens/jobs/*.cpp
  DEPS shell platform_ui)
