// Every font name the screens ask for is drawn with a face of the app's own font files, at
// the weight and slant the name says (Helvetica and the system font excepted: the platform's
// sans stands in for them).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "platform/ui/Text.h"

using namespace ui;

namespace {

std::string FileText(const std::filesystem::path& p)
{
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The font names of the interface files ("font": ["Name", size]) and of the code
// (Font::named("Name", ...)), with one place each is asked for.
std::map<std::string, std::string> NamesInUse()
{
    namespace fs = std::filesystem;
    const fs::path root = GAME_SOURCE_DIR;
    const std::regex inFile(R"re("font"\s*:\s*\[\s*"([^"]+)")re");
    const std::regex inCode(R"re(Font::named\(\s*"([^"]+)")re");
    std::map<std::string, std::string> names;
    auto scan = [&](const fs::path& p, const std::regex& re) {
        const std::string text = FileText(p);
        for (std::sregex_iterator m(text.begin(), text.end(), re), end; m != end; ++m)
            names.emplace((*m)[1].str(), fs::relative(p, root).string());
    };
    for (auto& e : fs::directory_iterator(root / "app/resources/interface"))
        if (e.path().extension() == ".json")
            scan(e.path(), inFile);
    for (const char* dir : {"app", "hud", "platform/ui"})
        for (auto& e : fs::recursive_directory_iterator(root / dir))
            if (e.path().extension() == ".cpp" || e.path().extension() == ".h")
                scan(e.path(), inCode);
    return names;
}

// The shipped file of a style word ("ExtraLight": "Montserrat_200ExtraLight"), empty for
// a word that names no style.
std::string FileOfStyle(std::string style, bool italic)
{
    const std::map<std::string, std::string> files = {
        {"Thin", "100Thin"},         {"ExtraLight", "200ExtraLight"}, {"Light", "300Light"},
        {"", "400Regular"},          {"Regular", "400Regular"},       {"Medium", "500Medium"},
        {"SemiBold", "600SemiBold"}, {"Bold", "700Bold"},             {"ExtraBold", "800ExtraBold"},
        {"Black", "900Black"}};
    style.erase(std::remove(style.begin(), style.end(), ' '), style.end());
    auto it = files.find(style);
    return it == files.end() ? "" : "Montserrat_" + it->second + (italic ? "_Italic" : "") + ".ttf";
}

}  // namespace

TEST(FontFaces, EveryNameTheScreensUseIsDrawnWithAShippedFaceOfItsWeightAndSlant)
{
    auto names = NamesInUse();
    ASSERT_GT(names.size(), 5u) << "the scan found the screens' fonts";
    // And every style of the family, upright and slanted.
    for (const char* style : {"Thin", "ExtraLight", "Light", "Regular", "Medium", "SemiBold", "Bold", "ExtraBold", "Black"})
        for (const char* slant : {"", "Italic"})
            names.emplace(std::string("Montserrat-") + style + slant, "every style");
    names.emplace("Montserrat-Italic", "every style");
    const std::set<std::string> platformSans = {"Helvetica", "Helvetica-Bold"};
    for (const auto& [name, where] : names) {
        SCOPED_TRACE(name + " (" + where + ")");
        const LoadedFontFace face = LoadedFace(Font::named(name, 14));
        if (platformSans.count(name)) {
            EXPECT_EQ(face.family, "DejaVu Sans");
            EXPECT_EQ(face.weight, name == "Helvetica" ? 400 : 700);
            continue;
        }
        std::string style = name;
        for (const char* prefix : {"Montserrat-", "Muller"})
            if (style.rfind(prefix, 0) == 0)
                style = style.substr(std::string(prefix).size());
        const bool italic = style.size() >= 6 && style.compare(style.size() - 6, 6, "Italic") == 0;
        if (italic)
            style.resize(style.size() - 6);
        const std::string file = FileOfStyle(style, italic);
        ASSERT_FALSE(file.empty()) << "a name of the app's fonts";
        EXPECT_EQ(face.family, "Montserrat");
        EXPECT_EQ(face.italic, italic);
        EXPECT_EQ(std::filesystem::path(face.file).filename().string(), file) << face.file;
    }
}
