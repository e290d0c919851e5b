# The world and its entities (src/world) compile into the streaming library: the
# entities instance their models through the model store, and the instance loader of
# streaming creates buildings and dummies and adds them to the world, so two libraries
# would depend on each other.
file(GLOB game_world_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/src/world/*.cpp)
target_sources(streaming PRIVATE ${game_world_sources})
