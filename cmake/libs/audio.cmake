# Audio and voice chat: the audio manager, the OpenAL sample manager, sound banks and
# decoders (OpenAL Soft, mpg123), the server streams' transfers (libcurl), the voice chat
# (ENet, Opus).
pkg_check_modules(AUDIO_SYSTEM REQUIRED IMPORTED_TARGET openal libmpg123 libenet opus)
game_library(audio
  SOURCES_GLOBS src/audio/*.cpp src/voice/*.cpp
  DEPS core PkgConfig::AUDIO_SYSTEM)
# The server's network streams run their own transfers.
if(NOT TARGET PkgConfig::CURL)
  pkg_check_modules(CURL REQUIRED IMPORTED_TARGET GLOBAL libcurl)
endif()
target_link_libraries(audio PRIVATE PkgConfig::CURL)
