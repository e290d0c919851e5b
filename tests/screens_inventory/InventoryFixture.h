#pragma once
// A realistic item catalogue and an opening message of the inventory, as the web client
// and the game server send them (and the opening with other values for some of its keys);
// shared by the tests and the benchmark.

#include <string>
#include <utility>
#include <vector>

#include "app/launcher/WebConfigFiles.h"

namespace inventoryfixture {

inline const char* kCatalogue = R"({"array":[
 {"id":1,"name":"Аптечка","desc":"Восстанавливает 50% здоровья","modelid":11738,"weight":0.5,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":-10,"y":0,"z":20,"zoom":1.1},
 {"id":5,"name":"Бургер","desc":"Утоляет голод на 30%","modelid":2703,"weight":0.3,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0.1,"shiftZ":0,"x":0,"y":0,"z":45,"zoom":1.3},
 {"id":12,"name":"Бутылка воды","desc":"Утоляет жажду","modelid":1484,"weight":0.5,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":13,"name":"Бейсбольная бита","desc":"Оружие ближнего боя","modelid":336,"weight":1,"addw":0,"fold":0,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":90,"z":45,"zoom":0.7},
 {"id":20,"name":"Канистра","desc":"10 литров топлива","modelid":1650,"weight":2.5,"addw":0.5,"fold":0,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":30,"zoom":1},
 {"id":27,"name":"Рюкзак","desc":"Добавляет 10 кг к переносимому весу","modelid":7385,"weight":1.2,"addw":10,
  "fold":0,"shiftX":1,"shiftY":2,"shiftZ":3,"x":1,"y":1,"z":1,"zoom":2},
 {"id":41,"name":"Lockpick","desc":"Opens doors","name_ios":"Отмычка","desc_ios":"Открывает двери машин",
  "modelid":11746,"weight":0.1,"addw":0,"fold":1,"shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1},
 {"id":58,"name":"SIM-Карта","desc":"Номер телефона","modelid":997,"weight":0.5,"addw":0,"fold":1,
  "shiftX":0,"shiftY":0,"shiftZ":0,"x":-90,"y":180,"z":0,"zoom":1.4},
 {"id":59,"name":"Номерной знак","desc":"Регистрационный знак автомобиля","modelid":0,"weight":1,"addw":0,
  "fold":1,"shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":180,"z":0,"zoom":1.2},
 {"id":134,"name":"Комплект одежды","desc":"Меняет облик персонажа","modelid":7390,"weight":0.8,"addw":0,
  "fold":1,"shiftX":0,"shiftY":0,"shiftZ":0,"x":0,"y":0,"z":0,"zoom":1}
]})";

// Level 12, 12 of 30 kg, satiety 64%, VIP 2, 25 usable cells. Active bar: the bat in the
// server's slot 6 (key 1), two canisters in slot 0 (key 2), clothes of model 287 in slot
// 3 (key 5). Grid: 5 medkits in 0, a burger in 3, a backpack in 6, a plate in 9, two
// lockpicks in 12; the unknown item 999 in 13 is not shown.
inline const char* kOpening =
    R"({"o":1,"i":0,"n":"Ivan_Petrov","lv":12,"id":7,"w":12,"mw":30,"s":64,"v":2,)"
    R"("ai":[13,1,6,20,2,0,134,287,3],"sl":25,"m":15000,"nm":0,"ps":78,)"
    R"("it":[1,5,0,5,1,3,27,1,6,59,"A123BC 77",9,41,2,12,999,4,13]})";

// The fixture with other values for some of its keys (raw JSON values).
inline std::string OpeningWith(const std::vector<std::pair<std::string, std::string>>& changes)
{
    std::string text = kOpening;
    for (const auto& [key, value] : changes) {
        const std::string quoted = "\"" + key + "\":";
        size_t at = text.find(quoted);
        if (at == std::string::npos) {
            text.insert(1, quoted + value + ",");
            continue;
        }
        size_t from = at + quoted.size(), depth = 0, end = from;
        bool inText = false;
        for (; end < text.size(); ++end) {
            char c = text[end];
            if (c == '"' && (end == 0 || text[end - 1] != '\\'))
                inText = !inText;
            if (inText)
                continue;
            if (c == '[' || c == '{')
                ++depth;
            else if (c == ']' || c == '}') {
                if (depth == 0)
                    break;
                --depth;
            } else if (c == ',' && depth == 0)
                break;
        }
        text.replace(from, end - from, value);
    }
    return text;
}

inline std::vector<launcher::ItemForInventoryJSON> Catalogue()
{
    auto decoded = launcher::DecodeWebJson<launcher::ArrayForInventory>(kCatalogue);
    return decoded ? decoded->array : std::vector<launcher::ItemForInventoryJSON>{};
}

}  // namespace inventoryfixture
