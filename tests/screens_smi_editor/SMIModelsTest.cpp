/*
 * Checks the editor's data without opening a screen: the advert message in both directions, and
 * the two web catalogues decoded from JSON text. Decoding yields either a whole value or none, so
 * a key that is missing or of the wrong kind rejects the message. The catalogue tests then read
 * captions off the decoded rows, where a listed form, if present, replaces the plain one.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/smi_editor/SMIModels.h"

namespace {

using launcher::DecodeWebJson;
using smieditor::ListedCaption;
using smieditor::ModelForOutputSMI;

TEST(AdvertMessage, EncodesExactlyItsTwoKeysInOrder)
{
    // The comparison is on the raw text, so key order and the lack of spaces count as well as the
    // values.
    EXPECT_EQ((ModelForOutputSMI{1, "abc"}.encode()), R"({"t":1,"s":"abc"})");
    // An empty text still writes "s": the server reads both keys.
    EXPECT_EQ((ModelForOutputSMI{1, ""}.encode()), R"({"t":1,"s":""})");
    // Russian text stays text in the JSON; the code page is the post's business.
    const auto back = ModelForOutputSMI::decode(ModelForOutputSMI{1, "Продам дом"}.encode());
    ASSERT_TRUE(back);
    EXPECT_EQ(back->t, 1);
    EXPECT_EQ(back->s, "Продам дом");
}

TEST(AdvertMessage, DecodingNeedsBothKeysOfTheirKinds)
{
    struct Case {
        const char* json;
        bool decodes;
    } cases[] = {
        {R"({"t":1,"s":"x"})", true},      {R"({"s":"x","t":1,"extra":[]})", true},
        {R"({"t":1})", false},             {R"({"s":"x"})", false},
        {R"({"t":"1","s":"x"})", false},   {R"({"t":1,"s":5})", false},
        {R"({"t":1,"s":null})", false},    {R"({"t":1.5,"s":"x"})", false},
        {"[1]", false},                    {"", false},
    };
    // Key order and an unknown extra key do no harm. A missing key, a number given as text, a
    // null, a fraction such as 1.5, an array in place of the object and an empty input each give
    // no value.
    for (const Case& c : cases)
        EXPECT_EQ(ModelForOutputSMI::decode(c.json).has_value(), c.decodes) << c.json;
}

TEST(AdvertCatalogueCaptions, ListedFormTakesThePlaceOfThePlainOne)
{
    const auto tree = DecodeWebJson<std::vector<launcher::TypeSMI>>(
        R"([{"title":"k","body":[
              {"title":"Дом","text_for_ad":"дом","column":0,"type":0,"isOn":true},
              {"title":"Машина","title_ios":"Авто","text_for_ad":"авто","column":1,"type":2}]}])");
    ASSERT_TRUE(tree);
    const auto& rows = tree->at(0).body;
    EXPECT_EQ(ListedCaption(rows[0]), "Дом");
    EXPECT_EQ(ListedCaption(rows[1]), "Авто");
    EXPECT_EQ(rows[1].title, "Машина");  // what the first table shows
    // The JSON above sets isOn to true for this row, yet the decoded row stays off.
    EXPECT_FALSE(rows[0].isOn);          // never read from the tree

    const auto items = DecodeWebJson<launcher::ItemsSMI>(
        R"({"lowClass":[{"id":1,"name":"Lada","name_ios":null}],"middleClass":[],"highClass":[],
            "motoClass":[],"uniqueClass":[{"id":9,"name":"X","name_ios":"Икс","isOn":false}],"accessories":[]})");
    ASSERT_TRUE(items);
    // A name_ios of null counts as absent, so the plain name is listed.
    EXPECT_EQ(ListedCaption(items->lowClass[0]), "Lada");
    EXPECT_EQ(ListedCaption(items->uniqueClass[0]), "Икс");
    EXPECT_EQ(items->uniqueClass[0].isOn, false);  // read from the item file
}

TEST(AdvertCatalogueCaptions, AFileWithoutAccessoriesGivesNoListsAtAll)
{
    // Five of the six lists are present, one with a valid item, but the missing accessories key
    // still rejects the whole file. A list with nothing in it has to be written as an empty array,
    // as in the test before.
    EXPECT_FALSE(DecodeWebJson<launcher::ItemsSMI>(
        R"({"lowClass":[{"id":1,"name":"a"}],"middleClass":[],"highClass":[],"motoClass":[],"uniqueClass":[]})"));
}

}  // namespace
