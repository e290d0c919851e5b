# GL3 platform: the render-command queue, its command set, GL object wrappers, the
# shader registry, and the engine library's GL3 device, rasters and pipelines. GL
# calls are made only by the executor, on the UI thread.
pkg_check_modules(GL3_SYSTEM REQUIRED IMPORTED_TARGET glesv2 egl)
game_library(gl3
  SOURCES_GLOBS gl3/*.cpp
  NO_UNITY  # file-scope helpers share names across its sources
  DEPS core platform_glview platform_rw PkgConfig::GL3_SYSTEM)
