#pragma once
// The family rating as the server sends it: "Северные Волки" second among seven families.

namespace familyfixture {

inline const char* kRating =
    R"({"t":7,"p":2,"tp":1,"tr":1340,"tz":12,"mn":["Южный Ветер","Северные Волки","Красная Заря","Тихая Гавань",)"
    R"("Ночные Тени","Стальной Кулак","Белые Вороны"],"m":[1820,17,0,1340,12,1,990,8,1,760,5,0,540,4,0,310,2,1,)"
    R"(120,0,0]})";

}  // namespace familyfixture
