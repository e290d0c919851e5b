// The mini-games opened with the largest numbers their opening messages carry (a 32-bit
// count where the server keeps one): every text reads whole, or cut with an ellipsis at a
// readable size, in every window the fit check lays them out in.
#include <gtest/gtest.h>

#include "MiniGameTestSupport.h"
#include "tests/support/LongestServerTexts.h"

namespace {

struct LongestOpening {
    const char* name;
    GUIManager::GUIID id;
    std::string json;
    std::vector<std::string> movingStrips = {};  // lists that run by on their own
};

}  // namespace

TEST(MiniGameLongestTexts, EveryGameFitsEveryWindow)
{
    const std::string n = longest::kCountText;
    const std::vector<LongestOpening> games = {
        {"wires", GUIManager::GUIID::DIALOG_WIRES, R"({"o":1,"i":)" + n + "}"},
        {"hacking", GUIManager::GUIID::DIALOG_HACK, R"({"o":1,"i":)" + n + "}"},
        {"dance", GUIManager::GUIID::DIALOG_DANCE,
         R"({"o":1,"ti":)" + n + R"(,"e":)" + n + R"(,"ne":)" + n + R"(,"g":)" + n + R"(,"ng":)" + n + "}",
         {"danceCollection"}},
        // Opened with nothing they read.
        {"sawmill", GUIManager::GUIID::DIALOG_SAWMILL, R"({"o":1})"},
        {"pipes", GUIManager::GUIID::DIALOG_PIPES, R"({"o":1})"},
    };
    for (const LongestOpening& game : games) {
        SCOPED_TRACE(game.name);
        JobGame g(4);
        g.h.fitRules().movingStrips = game.movingStrips;
        g.h.route(game.id, game.json);
        g.h.advance(1.2);  // the first tick has shown the clock
        ASSERT_NE(g.h.screen(game.id), nullptr);
        EXPECT_EQ(g.h.fitReport(std::string("longest_") + game.name), "");
    }
}
