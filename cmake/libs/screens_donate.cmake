# The donation store: the store screen with its pages, cards, pop-ups and package pages,
# the purchase hand-off, the purchase manager with its pending report queue
# (app/screens/donate), and the store's incoming message records (app/screens/pass).
# Made by the router by class name once RegisterDonateScreens() has run.
game_library(screens_donate
  SOURCES_GLOBS app/screens/donate/*.cpp app/screens/pass/*.cpp
  DEPS shell launcher platform_ui platform_foundation screens_tuning_records
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(screens_donate PRIVATE nlohmann_json::nlohmann_json)
