/*
 * Checks how the launcher turns JSON from the web into its own types: DecodeWebJson<T>() yields a
 * complete value or nothing. A table of small bodies, mostly a valid one with a single change,
 * fixes which keys and kinds are required; a separate test fixes that too deep a nesting is
 * refused. The remaining tests read the sample files under WEBAPI_SAMPLE_DIR, first through the
 * decoders and then as plain JSON, to look at the texts meant for players.
 */
#include "app/launcher/WebConfigFiles.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>
#include <string>

using namespace launcher;

namespace {

// A file that can't be opened gives an empty string, not an error; it shows up in the callers when
// that string fails to decode or parse.
std::string ReadSample(const std::string& name)
{
    std::ifstream in(std::string(WEBAPI_SAMPLE_DIR) + "/" + name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

const char* kServer =
    R"({"online":"1","maxonline":"2","color":"c","x2":"0","key":"k","name":"n","firstname":"f","url":"u","ip":"1.2.3.4","port":"7777"})";

// Each case: a file body, whether it decodes.
struct DecodeCase {
    const char* label;
    // A plain function pointer hides the decoded type, so one table can hold cases for many types:
    // Decodes<T> has the same signature whatever T is.
    bool (*decodes)(const std::string&);
    std::string body;
    bool expected;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DecodeCase. It makes a failure print the label instead of the object's bytes.
void PrintTo(const DecodeCase& c, std::ostream* os) { *os << c.label; }

template <class T>
bool Decodes(const std::string& body)
{
    return DecodeWebJson<T>(body).has_value();
}

// Changes the first occurrence only, so replacing "{" inserts keys at the front of the outermost
// object. The text must be there: find() would otherwise give npos and replace() would throw
// std::out_of_range. The LevelPrices case below therefore depends on the exact spelling, without
// spaces, in kestrel-pass.json.
std::string Replace(std::string s, const std::string& from, const std::string& to)
{
    s.replace(s.find(from), from.size(), to);
    return s;
}

class ConfigFileDecoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(ConfigFileDecoding, IsAllOrNothing)
{
    EXPECT_EQ(GetParam().decodes(GetParam().body), GetParam().expected);
}

// An advert body of the first level that decodes as it stands; the nested cases put a further
// "body" in front of its keys.
const std::string kFirstBody = R"({"title":"t","text_for_ad":"a","column":1,"type":0})";

// One bad entry refuses the whole file: DonateItemMissingBasePrice has a good item before the bad
// one. A null optional counts as absent, but one of the wrong kind is an error. In adverts the
// first level needs "text_for_ad" and "column", while the body nested in it does without a column.
// The size 18446744073709551615 is the largest unsigned 64-bit number, so it must not pass through
// a signed type, and -1 is refused.
INSTANTIATE_TEST_SUITE_P(
    Files, ConfigFileDecoding,
    ::testing::Values(
        DecodeCase{"ServerList", Decodes<std::vector<APIServer>>, std::string("[") + kServer + "]", true},
        DecodeCase{"ServerPortAsNumber", Decodes<std::vector<APIServer>>,
                   "[" + Replace(kServer, R"("port":"7777")", R"("port":7777)") + "]", false},
        DecodeCase{"ServerOnlineAsNumber", Decodes<std::vector<APIServer>>,
                   "[" + Replace(kServer, R"("online":"1")", R"("online":1)") + "]", false},
        DecodeCase{"ServerExtraKeysIgnored", Decodes<std::vector<APIServer>>,
                   "[" + Replace(kServer, "{", R"({"extra":[1,{"x":null}],)") + "]", true},
        DecodeCase{"DonateItemWithOnlyRequiredKeys", Decodes<Donate_Items_Info>,
                   R"({"array":[{"internalId":1,"gameId":2,"basePrice":3}]})", true},
        DecodeCase{"DonateItemWithNullOptional", Decodes<Donate_Items_Info>,
                   R"({"array":[{"internalId":1,"gameId":2,"basePrice":3,"header":null,"rot":null}]})", true},
        DecodeCase{"DonateItemMissingBasePrice", Decodes<Donate_Items_Info>,
                   R"({"array":[{"internalId":1,"gameId":2,"basePrice":3},{"internalId":1,"gameId":2}]})", false},
        DecodeCase{"DonateItemOptionalOfWrongKind", Decodes<Donate_Items_Info>,
                   R"({"array":[{"internalId":1,"gameId":2,"basePrice":3,"header":5}]})", false},
        DecodeCase{"DonateItemFractionalInteger", Decodes<Donate_Items_Info>,
                   R"({"array":[{"internalId":1.5,"gameId":2,"basePrice":3}]})", false},
        DecodeCase{"LevelPricesAsArray", Decodes<KestrelPassItems>,
                   Replace(ReadSample("kestrel-pass.json"), R"("LevelPrices":100)", R"("LevelPrices":[100])"), false},
        DecodeCase{"AdvertThreeLevelsDeep", Decodes<std::vector<TypeSMI>>,
                   R"([{"title":"x","body":[)" +
                       Replace(kFirstBody, "{", R"({"body":[{"title":"b","body":[)" + kFirstBody + "]}],") + "]}]",
                   true},
        DecodeCase{"AdvertFirstBodyWithoutTextForAd", Decodes<std::vector<TypeSMI>>,
                   R"([{"title":"x","body":[{"title":"t","textForAd":"a","column":1,"type":0}]}])", false},
        DecodeCase{"AdvertFirstBodyWithoutColumn", Decodes<std::vector<TypeSMI>>,
                   R"([{"title":"x","body":[{"title":"t","text_for_ad":"a","type":0}]}])", false},
        DecodeCase{"AdvertBodyWithoutColumn", Decodes<std::vector<TypeSMI>>,
                   R"([{"title":"x","body":[)" + Replace(kFirstBody, "{", R"({"body":[{"title":"b"}],)") + "]}]",
                   true},
        DecodeCase{"AccessoriesWithoutUniqueClass", Decodes<ItemsSMI>,
                   R"({"lowClass":[],"middleClass":[],"highClass":[],"motoClass":[],"accessories":[]})", false},
        DecodeCase{"NotJson", Decodes<std::vector<Vinyls>>, "[{", false},
        DecodeCase{"TopLevelOfWrongShape", Decodes<std::vector<Vinyls>>, R"({"id":1,"nameVinyl":"v"})", false},
        DecodeCase{"FileListNegativeSize", Decodes<std::vector<MyFile>>,
                   R"([{"name":"a","path":"files/","size":-1,"date":1}])", false},
        DecodeCase{"FileListWithoutNologo", Decodes<std::vector<MyFile>>,
                   R"([{"name":"a","path":"files/","size":18446744073709551615,"date":1}])", true}));

// The advert catalogue recurses; a file nested past any sane depth is refused, not a crash.
TEST(ConfigFileDecodingLimits, DeepNestingIsRefused)
{
    std::string body = R"([{"title":"x","body":[)";
    std::string tail;
    // A turn opens an object, its array, an inner object and that one's array, and adds the four
    // matching closers to the tail. After 200 turns the body is some 800 levels deep yet still
    // well-formed.
    for (int i = 0; i < 200; ++i) {
        body += R"({"title":"t","text_for_ad":"a","column":1,"type":0,"body":[{"title":"b","body":[)";
        tail += "]}]}";
    }
    body += kFirstBody + tail + "]}]";
    std::string error;
    EXPECT_FALSE(DecodeWebJson<std::vector<TypeSMI>>(body, &error));
    // The message has to speak of depth; a mere syntax slip in the built text would also fail to
    // decode.
    EXPECT_NE(error.find("deep"), std::string::npos) << error;
}

// The sample web API's files are the formats' living examples: every one decodes.
TEST(ConfigFileDecodingSamples, EverySampleFileDecodesWithItsValues)
{
    const auto donate = DecodeWebJson<Donate_Items_Info>(ReadSample("donate-items.json"));
    ASSERT_TRUE(donate);
    ASSERT_EQ(donate->array.size(), 44u);
    // Looks an item up by internalId, so its position in the file doesn't matter. An unknown id
    // records a failure and returns a blank item, since a lambda with a return value can't use
    // ASSERT.
    auto entry = [&](int64_t id) {
        for (const Donate_Items& e : donate->array)
            if (e.internalId == id)
                return e;
        ADD_FAILURE() << "no entry " << id;
        return Donate_Items{};
    };
    // An exact comparison: the decoded number has to round to the same float as the literal.
    EXPECT_EQ(entry(81).modelZoom, 0.7f);
    EXPECT_EQ(entry(23).colors, (std::vector<int64_t>{6, 1}));
    EXPECT_EQ(entry(1).contains, (std::vector<int64_t>{20, 21}));
    EXPECT_FALSE(entry(60).type);
    const auto pass = DecodeWebJson<KestrelPassItems>(ReadSample("kestrel-pass.json"));
    ASSERT_TRUE(pass);
    EXPECT_EQ(pass->StandartLevel.size(), 15u);
    EXPECT_EQ(pass->MarathonLevel.size(), 7u);
    EXPECT_EQ(pass->Tasks.size(), 9u);
    const auto smi = DecodeWebJson<std::vector<TypeSMI>>(ReadSample("client/smi_editor_body.json"));
    ASSERT_TRUE(smi);
    const FirstBodySMI& first = smi->at(0).body.at(0);
    EXPECT_EQ(first.textForAd, "дом");
    EXPECT_FALSE(first.isOn);
    EXPECT_EQ(first.body->at(0).body->at(0).textForAd, "в центре");
    // From here on the files are only checked to decode, each against the type it is paired with;
    // their values are not looked at.
    EXPECT_TRUE(DecodeWebJson<std::vector<APIServer>>(ReadSample("servers.json")));
    EXPECT_TRUE(DecodeWebJson<std::vector<CarColor>>(ReadSample("car-colors.json")));
    EXPECT_TRUE(DecodeWebJson<ArrayForInventory>(ReadSample("client/inventory.json")));
    EXPECT_TRUE(DecodeWebJson<ArrayForItem>(ReadSample("tune-items.json")));
    EXPECT_TRUE(DecodeWebJson<ArrayOfTasks>(ReadSample("client/fractionTask.json")));
    EXPECT_TRUE(DecodeWebJson<ArrayForDocuments>(ReadSample("client/fractionMenuDocuments.json")));
    EXPECT_TRUE(DecodeWebJson<ItemsSMI>(ReadSample("cars-and-accessories.json")));
    EXPECT_TRUE(DecodeWebJson<std::vector<Vinyls>>(ReadSample("tune-vinyls.json")));
    EXPECT_TRUE(DecodeWebJson<ModelForExchange>(ReadSample("client/fractionMenuStore.json")));
    EXPECT_TRUE(DecodeWebJson<MainModelJsonFamily>(ReadSample("client/family_system.json")));
    EXPECT_TRUE(DecodeWebJson<SocialActionJSON>(ReadSample("client/social-interaction.json")));
}

// What the sample files show a player is Russian, as the game speaks: every text a screen
// shows holds Cyrillic, unless it is a name (a car's make, a level, the currency).
TEST(ConfigFileDecodingSamples, EveryShownSampleTextIsRussian)
{
    // Strings under other keys are passed over by walk(), so a new key that a screen shows has to
    // be added here to be checked.
    const std::set<std::string> shownKeys = {
        "name", "desc", "title", "header", "header_ios", "subheader", "subheader_ios", "text", "description",
        "documentTitle", "documentsContent", "testingQuestion", "testingAnswers", "taskTitle", "taskInfo",
        "taskDescription", "text_for_ad", "nameVinyl", "firstname", "localizedTitle", "name_ios", "desc_ios"};
    // Matched as whole words and by case: "Sea Ray" needs two entries, and "KIA" would not pass
    // for "Kia".
    const std::set<std::string> names = {"Lada", "Vesta", "Kia", "Rio", "Toyota", "Camry", "BMW", "M5", "Yamaha",
                                         "R1", "Sea", "Ray", "VIP", "SILVER", "GOLD", "PLATINUM", "KC", "GT",
                                         "Street", "x2", "SIM"};
    // One Cyrillic letter is enough to accept the whole text. Without one, a word that has a
    // letter in it must be among the names: "BMW M5" passes by two entries, "200" passes as a bare
    // number, "Open" fails.
    const auto russian = [&](const std::string& text) {
        // In UTF-8 the lead bytes 0xD0 and 0xD1 cover U+0400 to U+047F, and the byte after them
        // has the form 10xxxxxx: "д" is 0xD0 0xB4.
        for (size_t i = 0; i + 1 < text.size(); ++i)
            if ((static_cast<unsigned char>(text[i]) == 0xD0 || static_cast<unsigned char>(text[i]) == 0xD1) &&
                (static_cast<unsigned char>(text[i + 1]) & 0xC0) == 0x80)
                return true;  // a Cyrillic letter
        std::string word;
        // The added space ends the last word, which would otherwise go unchecked.
        for (const char c : text + " ") {
            if (std::isalnum(static_cast<unsigned char>(c))) {
                word += c;
                continue;
            }
            const bool latin = std::any_of(word.begin(), word.end(), [](char w) { return std::isalpha(w); });
            if (latin && !names.count(word))
                return false;
            word.clear();
        }
        return true;
    };
    // A std::function, so that the lambda can call itself. Array elements keep the key of their
    // array, so the strings of a list such as "testingAnswers" are checked under that name.
    const std::function<void(const std::string&, const nlohmann::json&, const std::string&)> walk =
        [&](const std::string& file, const nlohmann::json& j, const std::string& key) {
            if (j.is_object())
                for (const auto& [k, v] : j.items())
                    walk(file, v, k);
            else if (j.is_array())
                for (const auto& v : j)
                    walk(file, v, key);
            else if (j.is_string() && shownKeys.count(key))
                EXPECT_TRUE(russian(j.get<std::string>())) << file << ": " << key << " \"" << j.get<std::string>() << "\"";
        };
    for (const auto& entry : std::filesystem::recursive_directory_iterator(WEBAPI_SAMPLE_DIR)) {
        if (entry.path().extension() != ".json")
            continue;
        // With exceptions switched off, a malformed or unreadable file gives a discarded value,
        // and the assertion below can name it. The path is made relative because ReadSample() puts
        // the sample folder in front.
        const nlohmann::json j = nlohmann::json::parse(ReadSample(entry.path().lexically_relative(WEBAPI_SAMPLE_DIR).string()), nullptr, false);
        ASSERT_FALSE(j.is_discarded()) << entry.path();
        walk(entry.path().filename().string(), j, "");
    }
}

}  // namespace
