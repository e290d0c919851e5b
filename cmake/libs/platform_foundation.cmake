# Foundation layer: folders, web client (libcurl), JSON, text encodings.
game_library(platform_foundation
  SOURCES_GLOBS platform/foundation/*.cpp)
if(NOT TARGET PkgConfig::CURL)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
endif()
target_link_libraries(platform_foundation PRIVATE PkgConfig::CURL)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(platform_foundation PRIVATE nlohmann_json::nlohmann_json)
