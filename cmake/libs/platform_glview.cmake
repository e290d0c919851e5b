# GL view host: the game view's OpenGL ES 3 context and drawable, headless (EGL)
# or in an SDL2 window. EGL and SDL stay private: only platform/glview sees them.
pkg_check_modules(GLVIEW_SYSTEM REQUIRED IMPORTED_TARGET egl glesv2 sdl2 stb)
game_library(platform_glview
  SOURCES_GLOBS platform/glview/*.cpp
  DEPS core)
# Xlib for the handler of a lost X connection (SDL draws on X11 under a display).
find_package(X11 REQUIRED)
target_link_libraries(platform_glview PRIVATE PkgConfig::GLVIEW_SYSTEM X11::X11)
