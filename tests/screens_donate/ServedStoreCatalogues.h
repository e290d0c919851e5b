#pragma once
// The store's sample catalogues (tools/webapi/sample: the store's items, the reward pass
// and the car colours) as the local web API serves them, and the server's opening message;
// shared by the store's screen tests and the whole-app store test.

#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace servedstore {

inline std::string Sample(const std::string& name)
{
    std::ifstream in(GAME_SOURCE_DIR "/tools/webapi/sample/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// 2.500.000 roubles and 1.250 KC on server 3, the Kia on sale, a ribbon on the BMW.
inline const char* kOpening = R"({"o":1,"r":2500000,"d":1250,"sv":3,"em":"ivan.petrov@mail.ru","ds":0,"p":5400,)"
                              R"("s":[21,7200,20],"i":[23,1],"nm":"Ivan_Petrov"})";

// The pass's season page: level 4 of season "Лето 2026", premium not active.
inline const char* kSeason = R"({"t":-1,"la":0,"ty":-1,"a":0,"sn":"Лето 2026","ln":"Kirill_Volkov","lv":4,)"
                             R"("td":1036800,"ec":750,"is":3,"ps":0})";

// The files to serve through ServedWebCatalogues.
inline std::vector<std::pair<std::string, std::string>> Files()
{
    return {{"donate-items.json", Sample("donate-items.json")},
            {"kestrel-pass.json", Sample("kestrel-pass.json")},
            {"car-colors.json", Sample("car-colors.json")}};
}

}  // namespace servedstore
