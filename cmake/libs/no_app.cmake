# The bridge's C functions for programs of the native side alone (tests, benchmarks, fuzz
# targets and tools), where the app (shell) would define them. Objects, not an archive, so
# that they resolve the calls wherever they stand on a link line. Never linked with the
# app: game_link_bridge (cmake/Project.cmake) adds it to the programs that do not link it.
add_library(no_app OBJECT ${CMAKE_SOURCE_DIR}/tools/noapp/NoAppBridge.cpp)
target_include_directories(no_app PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(no_app PUBLIC platform_foundation platform_glview)
