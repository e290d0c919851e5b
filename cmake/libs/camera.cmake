# The game camera: its records and mode dispatch, the frustum tests, the screen aspect
# and the view's field of view. Core's frame calls it, and it reads core's matrix,
# timer and pads and the world's entities (a cycle CMake resolves for static libraries).
game_library(camera
  SOURCES_GLOBS src/camera/*.cpp
  DEPS core streaming fakerw hud)
