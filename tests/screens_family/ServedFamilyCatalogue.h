#pragma once
// The family catalogue served on 127.0.0.1 to the real web client: four tasks, eight store
// goods (the case first), the rewards of the three top places, two upgrade levels and four
// chat colours; shared by the screen tests and the whole-app tests.

#include <string>

#include "ServedFactionCatalogues.h"

namespace familyfixture {

inline const char* kFamilyCatalogue = R"({
 "Tasks":[
  {"id":11,"title":"Захват территории","description":"Захватите точку в районе порта и удержите её десять минут.",
   "money_reward":150000,"score_reward":50,"token_reward":20},
  {"id":12,"title":"Поставка материалов","description":"Доставьте 500 материалов со склада армии на склад семьи.",
   "money_reward":80000,"score_reward":30,"token_reward":10},
  {"id":13,"title":"Ограбление инкассатора","description":"Остановите машину инкассаторов и вскройте сейф.",
   "money_reward":250000,"score_reward":80,"token_reward":35},
  {"id":14,"title":"Ночной заезд","description":"Пройдите гоночный маршрут по городу всей семьёй.",
   "money_reward":0,"score_reward":10,"token_reward":5}],
 "Shop":[
  {"id":1,"title":"Семейный кейс","object_id":1210,"type":0,"price":500,"type_id":0,"server_id":1},
  {"id":2,"title":"Рация","object_id":7344,"type":1,"price":40,"type_id":44,"server_id":2},
  {"id":3,"title":"Фонарик","object_id":7374,"type":1,"price":30,"type_id":45,"server_id":3},
  {"id":4,"title":"Бита","object_id":7378,"type":1,"price":60,"type_id":5,"server_id":4},
  {"id":5,"title":"Бронежилет","object_id":7385,"type":1,"price":120,"type_id":31,"server_id":5},
  {"id":6,"title":"Аптечка","object_id":7387,"type":1,"price":25,"type_id":1,"server_id":6},
  {"id":7,"title":"Маска","object_id":7390,"type":1,"price":45,"type_id":60,"server_id":7},
  {"id":8,"title":"Канистра","object_id":1650,"type":1,"price":15,"type_id":70,"server_id":8}],
 "Upgrade":[
  {"id":1,"level":1,"money":1000000,"materials":5000,"masks":20,"gasoline":10,"armour":20,"people":20,"ammo":500,
   "price":100},
  {"id":2,"level":2,"money":2500000,"materials":10000,"masks":40,"gasoline":20,"armour":40,"people":30,"ammo":1000,
   "price":250}],
 "RewardTop":[
  {"place":1,"accessories_object_id":18645,"accessories_time":7,"accessories_gameId":301,"additional_car":1,
   "money_reward":5000000,"score_reward":500,"token_reward":300},
  {"place":2,"accessories_object_id":18646,"accessories_time":5,"accessories_gameId":302,"additional_car":0,
   "money_reward":3000000,"score_reward":300,"token_reward":200},
  {"place":3,"accessories_object_id":18647,"accessories_time":3,"accessories_gameId":303,"additional_car":2,
   "money_reward":0,"score_reward":0,"token_reward":0}],
 "Colors":[
  {"id":1,"title":"Красный","color":"#E2310C"},{"id":2,"title":"Синий","color":"0CAFE2"},
  {"id":3,"title":"Золотой","color":" #FFA61D "},{"id":4,"title":"Бирюзовый","color":"22AA4480"}]})";

}  // namespace familyfixture

// The family catalogue ("client/family_system.json") served to the web client, which is
// API::shared() while this lives.
class ServedFamilyCatalogue : public ServedWebCatalogues {
public:
    explicit ServedFamilyCatalogue(const std::string& catalogue = familyfixture::kFamilyCatalogue)
        : ServedWebCatalogues("family-catalogue", {{"client/family_system.json", catalogue}})
    {
    }
};
