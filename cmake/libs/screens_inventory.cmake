# The personal inventory: item models and messages, cells and indicators, the screen with
# its grid and delete pop-up; and the trade between players that the inventory embeds
# (app/screens/trade: records, slot cell, chat, amount pop-ups, the trade screen); the storage screen that reuses
# the trade's cells and pop-up (app/screens/storage) and the robbery bag (app/screens/robbery). Made by the router by
# class name once RegisterInventoryScreens() has run.
game_library(screens_inventory
  SOURCES_GLOBS app/screens/inventory/*.cpp app/screens/trade/*.cpp app/screens/storage/*.cpp
                app/screens/robbery/*.cpp
  DEPS shell launcher platform_ui screens_minigames
  APP_CODE)
find_package(nlohmann_json 3 REQUIRED)
target_link_libraries(screens_inventory PRIVATE nlohmann_json::nlohmann_json)
