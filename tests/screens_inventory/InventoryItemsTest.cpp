/*
 * Checks the inventory's data rules without building a view: decoding the catalogue and the
 * server's messages, encoding requests, and working out texts, slot numbers and previews. The
 * centre is BuildItemMap, which joins a flat list of id, count and slot triples with the catalogue
 * into a map by slot; names, badges and previews are then derived from its items. Where a rule
 * concerns an item alone, the tests fill one in directly and so skip the map's filtering. Log
 * output is captured in one test, as skipped triples must be reported without flooding the log.
 */
#include <gtest/gtest.h>

#include "InventoryFixture.h"
#include "app/screens/inventory/InventoryItems.h"
#include "tests/support/ScreenLogCapture.h"

using namespace inventory;

namespace {

// Sets only the id and the name and keeps order and duplicates, so a test can list the same id
// twice.
std::vector<ItemForInventoryJSON> Entries(std::vector<std::pair<int64_t, std::string>> idsAndNames)
{
    std::vector<ItemForInventoryJSON> out;
    for (auto& [id, name] : idsAndNames) {
        ItemForInventoryJSON e;
        e.id = id;
        e.name = name;
        out.push_back(e);
    }
    return out;
}

// "slot:id:count" for every item of the map, in slot order.
std::string Describe(const InventoryItemMap& m)
{
    std::string out;
    for (const auto& [slot, item] : m) {
        out += out.empty() ? "" : " ";
        out += std::to_string(slot) + ":" + std::to_string(item->item.id) + ":";
        // Text counts are quoted, so the text 5 cannot pass for the number 5. A count that is no
        // number is taken to be text, hence the unchecked dereference.
        out += item->intCount() ? std::to_string(*item->intCount()) : "'" + *item->textCount() + "'";
    }
    return out;
}

}  // namespace

TEST(InventoryCatalogue, DecodesWithoutTheOptionalNamesAndRefusesAnEntryWithoutARequiredKey)
{
    auto catalogue = inventoryfixture::Catalogue();
    ASSERT_EQ(catalogue.size(), 10u);
    EXPECT_FALSE(catalogue[0].name_ios.has_value());
    // Entry 6 is the one with name_ios and desc_ios, and these win over its plain name and
    // description.
    EXPECT_EQ(ShownName(catalogue[6]), "Отмычка");
    EXPECT_EQ(ShownDescription(catalogue[6]), "Открывает двери машин");
    for (const char* key : {"\"addw\":0,", "\"fold\":1,"}) {
        std::string body = inventoryfixture::kCatalogue;
        // Only the first match is erased, so one entry of ten lacks the key, and still the whole
        // catalogue is refused.
        body.erase(body.find(key), std::string(key).size());
        EXPECT_FALSE(launcher::DecodeWebJson<ArrayForInventory>(body)) << key;
    }
}

TEST(InventoryItemList, ResolvesTriplesAgainstTheCatalogueAndDropsWhatItCannotShow)
{
    const auto catalogue = Entries({{5, "first"}, {12, "water"}, {5, "second"}, {58, "SIM-Карта"}, {59, "plate"}});
    // Bad triples are dropped one by one and their neighbours kept: in [5,3,10,999,1,11] the
    // unknown id 999 goes and 10:5:3 stays. An id or slot given as text is dropped, and so is a
    // count that is a fraction, null or an array, but a text count is kept, as plates need it.
    // Input that is not a JSON array gives an empty map.
    struct Case {
        const char* list;
        bool active;
        const char* expected;
    } cases[] = {
        {"[5,3,10,999,1,11]", false, "10:5:3"},
        {"[5,3,10,12,1,11,5]", false, "10:5:3 11:12:1"},  // the seventh value is ignored
        {"[12,1,6,12,1,0]", true, "1:12:1 2:12:1"},       // server slot 6 is key 1, slot 0 key 2
        {"[12,1,7,12,1,-1,12,1,5]", true, "7:12:1"},      // only slots 0..6 have keys
        {"[12,1,40,12,1,-3,12,2,39]", false, "39:12:2"},  // the grid has 40 cells
        {"[12,1,2,12,1,2]", false, "2:12:1"},             // a later triple replaces
        {"[\"12\",1,2,12,1,\"3\",12,1.5,4,12,null,5,12,[1],6]", false, ""},
        {"[59,\"A123BC 77\",9]", false, "9:59:'A123BC 77'"},
        {"[12,1]", false, ""},
        {"{\"a\":1}", false, ""},
        {"not json", false, ""},
        {"[12,9223372036854775807,0]", false, "0:12:9223372036854775807"},
        {"[12,0,0,12,-3,1,12,1,2]", false, "2:12:1"},     // no pieces: nothing to show
        {"[58,-5,0]", false, "0:58:-5"},                  // a SIM card's number is no count
    };
    for (const auto& c : cases)
        EXPECT_EQ(Describe(BuildItemMap(c.list, catalogue, c.active)), c.expected) << c.list;
    // Id 5 is in the catalogue twice, as "first" and "second".
    EXPECT_EQ(BuildItemMap("[5,3,10]", catalogue, false).at(10)->item.name, "second") << "the last entry wins";
    EXPECT_TRUE(BuildItemMap("[5,3,10]", {}, false).empty());
    auto sim = BuildItemMap("[58,555,4]", catalogue, false);
    // Asserted first because at() throws when the slot is missing.
    ASSERT_EQ(sim.count(4), 1u);
    // For a SIM card the count is the phone number: it goes into the name, and the badge shows 1
    // instead of 555.
    EXPECT_EQ(ShownName(sim.at(4)->item), "SIM-Карта 555");
    EXPECT_EQ(CountBadgeText(*sim.at(4)), "1");
}

// A list's skipped triples are one log line for the whole message, however many there are.
TEST(InventoryItemList, SkippedTriplesAreOneLogLineForTheList)
{
    const auto catalogue = Entries({{12, "water"}});
    // The one good triple takes up values 0 to 2, so the first skipped one starts at value 3, the
    // position the log line must give.
    std::string list = "[12,1,0";
    for (int i = 0; i < 520; ++i)
        list += ",12,0," + std::to_string(i + 1);
    list += "]";
    ScreenLogCapture log;
    EXPECT_EQ(Describe(BuildItemMap(list, catalogue, false)), "0:12:1");
    ASSERT_EQ(ScreenLogCapture::Lines().size(), 1u);
    EXPECT_EQ(log.count("[Inventory] it: 520 triples skipped (the first at 3: a count of 0)"), 1u);
    // Clears the captured lines, so the next check sees only its own list's output.
    log.clear();
    // Slots 9 and 77 both lie outside the active bar's 0 to 6. The flag also changes the list's
    // name in the log from "it" to "ai".
    EXPECT_EQ(Describe(BuildItemMap("[12,1,9,12,1,77]", catalogue, true)), "");
    EXPECT_EQ(log.count("ai: 2 triples skipped (the first at 0: slot 9 out of range)"), 1u);
    log.clear();
    BuildItemMap("[12,1,0]", catalogue, false);
    // A list with nothing skipped must log nothing.
    EXPECT_TRUE(ScreenLogCapture::Lines().empty());
}

TEST(InventoryItemList, TheAppsOwnSimCardCarriesTheNumber)
{
    // Unlike a SIM card from the server's list, which carries its number as the count, this one
    // has it in the name already and a count of 1. Model, zoom and angles match entry 58 of the
    // fixture's catalogue.
    auto sim = SimCardItem(555);
    EXPECT_EQ(sim->item.id, 58);
    EXPECT_EQ(ShownName(sim->item), "SIM-Карта 555");
    EXPECT_EQ(sim->item.desc, "SIM-карта нужна для звонков и сообщений по телефону");
    EXPECT_EQ(sim->item.modelid, 997);
    EXPECT_DOUBLE_EQ(sim->item.zoom, 1.4);
    EXPECT_DOUBLE_EQ(sim->item.x, -90);
    EXPECT_DOUBLE_EQ(sim->item.y, 180);
    EXPECT_EQ(*sim->intCount(), 1);
}

TEST(InventoryTexts, WeightAndCountBadge)
{
    // At least one decimal is written, so 2 becomes 2.0, but further ones are kept: 2.25 is not
    // rounded to 2.3.
    const std::pair<double, const char*> weights[] = {
        {2, "2.0кг"}, {0.5, "0.5кг"}, {1, "1.0кг"}, {0.1, "0.1кг"}, {2.25, "2.25кг"}, {120, "120.0кг"}};
    for (auto [kg, text] : weights)
        EXPECT_EQ(WeightText(kg), text) << kg;
    // For ids 58, 59 and 134 the count is a phone number, a plate's text or a clothing model, not
    // a quantity, so the badge shows 1 whatever it holds.
    struct Case {
        int64_t id;
        ItemCount count;
        const char* badge;
    } cases[] = {{5, int64_t{5}, "5"},      {5, int64_t{0}, "0"},        {5, int64_t{1}, "1"},
                 {59, std::string("A1"), "1"}, {58, int64_t{555}, "1"},  {134, int64_t{20}, "1"},
                 {5, int64_t{-3}, "-3"}};
    for (const auto& c : cases) {
        // Filled in by hand, as BuildItemMap would have dropped the counts 0 and -3 of id 5; the
        // badge prints them as they are.
        ItemForInventoryWithCount item;
        item.item.id = c.id;
        item.count = c.count;
        EXPECT_EQ(CountBadgeText(item), c.badge) << c.id;
    }
}

TEST(InventoryTexts, ACountsShortFormsNeverReadMoreThanItIs)
{
    // Digits are cut, not rounded: 999999 gives 999 thousand or 0,9 million, never 1 million, and
    // -2599999 gives -2,5 million. The closest form comes first and coarser ones follow. A zero
    // decimal is left out, so 1000 has a single form. Numbers below a thousand and texts have
    // none.
    const std::pair<const char*, std::vector<std::string>> cases[] = {
        {"2147483647", {"2,1 млрд", "2 млрд"}}, {"2000000000", {"2 млрд"}}, {"12345", {"12,3 тыс.", "12 тыс."}},
        {"1000", {"1 тыс."}},                   {"123456789", {"123 млн", "0,1 млрд"}},
        {"999999", {"999 тыс.", "0,9 млн"}}, {"-2599999", {"-2,5 млн", "-2 млн"}},
        {"999", {}},                            {"1", {}},                  {"A1", {}},
    };
    for (const auto& [count, forms] : cases)
        EXPECT_EQ(ShortCountTexts(count), forms) << count;
}

TEST(InventoryRecords, RequestsCarryExactlyTheirKeys)
{
    // Whole strings are compared, which fixes the order of the keys and shows that fields left
    // unset are not written at all.
    UseAndDeleteItem use;
    use.t = 19;
    use.ga = 12;
    use.s = 7;
    EXPECT_EQ(use.encode(), R"({"t":19,"ga":12,"s":7})");
    use.t = 18;
    EXPECT_EQ(use.encode(), R"({"t":18,"ga":12,"s":7})");
    // The extra parentheses keep the macro from splitting the braced list at its commas.
    EXPECT_EQ((ReplaceItems{23, 12, 3, 8}.encode()), R"({"t":23,"ga":12,"os":3,"s":8})");
    EXPECT_EQ((ReplaceItems{4, 12, 6, 8}.encode()), R"({"t":4,"ga":12,"os":6,"s":8})");
    // Without an old slot the "os" key is left out rather than sent as null.
    EXPECT_EQ((ReplaceItems{32, 58, std::nullopt, 8}.encode()), R"({"t":32,"ga":58,"s":8})");
    EXPECT_EQ(EncodeT(25), R"({"t":25})");
}

TEST(InventoryRecords, IncomingRecordsDecodeStrictly)
{
    EXPECT_TRUE(ModelForData::decode(inventoryfixture::kOpening));
    EXPECT_FALSE(ModelForData::decode(R"({"n":"a","lv":1,"id":1,"w":1,"mw":1,"s":1,"v":1,"ai":[],"sl":1,"m":1,"nm":0})"))
        << "ps missing";
    EXPECT_FALSE(ModelForData::decode(R"({"n":"a","lv":1,"id":1,"w":1,"mw":1,"s":1,"v":1,"ai":[1,"x",2],"sl":1,)"
                                      R"("m":1,"nm":0,"ps":1})"))
        << "ai holds integers only";
    // A key that is absent, like "ns" here, leaves its field empty, but one of the wrong type,
    // like the text "11" further down, refuses the record.
    auto reply = UseAndDeleteItem::decode(R"({"t":19,"s":1,"w":11,"i":6})");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->w, 11);
    EXPECT_EQ(reply->i, 6);
    EXPECT_FALSE(reply->ns);
    EXPECT_FALSE(UseAndDeleteItem::decode(R"({"t":19,"s":1,"w":"11"})"));
    EXPECT_FALSE(DecodeRequiredInt(R"({"s":1})", "t", "T"));
    EXPECT_FALSE(DecodeRequiredInt(R"([1])", "t", "T"));
    // Two optionals, two questions: the outer says whether the message decoded, the inner whether
    // it had "s". Here it decoded without one; a text "s" on the next line leaves the outer empty.
    EXPECT_EQ(DecodeS(R"({"t":23})"), std::optional<std::optional<int64_t>>(std::optional<int64_t>()));
    EXPECT_FALSE(DecodeS(R"({"t":23,"s":"1"})"));
    EXPECT_FALSE(UpdateInfo::decode(R"({"t":4,"ns":30})"));
}

TEST(InventoryRecords, NegativeWeightsAndMoneyRefuseTheirRecord)
{
    // Holds every required key but w, mw and m. Each case adds those three, so the refused ones
    // differ from a good record by a single negative value.
    const std::string model = R"({"n":"a","lv":1,"id":1,"s":1,"v":1,"ai":[],"sl":1,"nm":0,"ps":1,)";
    struct Case {
        std::string json;
        bool decodes;
    } models[] = {{model + R"("w":0,"mw":0,"m":0})", true},
                  {model + R"("w":-7,"mw":30,"m":0})", false},
                  {model + R"("w":7,"mw":-1,"m":0})", false},
                  {model + R"("w":7,"mw":30,"m":-5})", false}};
    for (const auto& c : models)
        EXPECT_EQ(ModelForData::decode(c.json).has_value(), c.decodes) << c.json;
    EXPECT_FALSE(UseAndDeleteItem::decode(R"({"t":19,"s":1,"w":-1})"));
    EXPECT_FALSE(UseAndDeleteItem::decode(R"({"t":19,"s":1,"nw":-1})"));
    EXPECT_FALSE(UpdateInfo::decode(R"({"t":4,"ns":30,"nw":-2})"));
    // Zero is a valid weight and must come back as a value, distinct from the empty result for a
    // missing or negative one.
    EXPECT_EQ(DecodeWeight(R"({"t":18,"w":0})", true), 0);
    EXPECT_FALSE(DecodeWeight(R"({"t":18,"w":-4})", true));
    EXPECT_FALSE(DecodeWeight(R"({"t":18})", true)) << "the delete answer needs its weight";
    EXPECT_FALSE(DecodeWeight(R"({"t":3})", false));
}

TEST(InventoryNumbering, ActiveKeysAndServerSlotsRoundTrip)
{
    // Slots 0 to 6 are all the active bar has. Each must get a key that leads back to it, so no
    // two slots can share one.
    for (int64_t slot = 0; slot <= 6; ++slot) {
        auto key = ActiveKeyForServerSlot(slot);
        ASSERT_TRUE(key) << slot;
        EXPECT_EQ(ServerSlotForActiveKey(*key), slot);
    }
    // The loop would pass with any consistent pairing, so two pairs are pinned: slot 6 is key 1
    // and slot 0 is key 2. Keys start at 1, which makes 0 invalid as a key though valid as a slot.
    EXPECT_EQ(ActiveKeyForServerSlot(6), 1);
    EXPECT_EQ(ActiveKeyForServerSlot(0), 2);
    EXPECT_FALSE(ActiveKeyForServerSlot(7));
    EXPECT_FALSE(ActiveKeyForServerSlot(-1));
    EXPECT_FALSE(ServerSlotForActiveKey(0));
    EXPECT_FALSE(ServerSlotForActiveKey(8));
}

TEST(InventoryPreviews, AnglesModelsAndPlates)
{
    auto catalogue = inventoryfixture::Catalogue();
    // Slots 0 to 3 hold a backpack, clothes with model 287 as the count, clothes with a text
    // count, and a medkit.
    auto items = BuildItemMap(R"([27,1,0,134,287,1,134,"x",2,1,1,3])", catalogue, false);
    auto backpack = PreviewForItem(*items.at(0));
    EXPECT_EQ(backpack.kind, 0);
    EXPECT_EQ(backpack.model, 7385);
    EXPECT_EQ(backpack.colour1, 3);
    // The backpack's angles and zoom come from a table by model and override the catalogue, which
    // has 1, 1, 1 and a zoom of 2.
    EXPECT_FLOAT_EQ(backpack.ax, 45);
    EXPECT_FLOAT_EQ(backpack.ay, 90);
    EXPECT_FLOAT_EQ(backpack.az, 70);
    EXPECT_FLOAT_EQ(backpack.zoom, 0.9f);
    EXPECT_FLOAT_EQ(backpack.bz, 3) << "the offset still comes from the catalogue";
    auto clothes = PreviewForItem(*items.at(1));
    EXPECT_EQ(clothes.kind, 2);
    // For clothes the count is the model to draw, not the entry's 7390; the angle still goes by
    // 7390.
    EXPECT_EQ(clothes.model, 287);
    EXPECT_EQ(clothes.colour1, 1);
    EXPECT_FLOAT_EQ(clothes.ay, 260) << "the table goes by the entry's model";
    // A text count names no model, so the result is 0.
    EXPECT_EQ(PreviewForItem(*items.at(2)).model, 0);
    // The medkit's zoom is the catalogue's own 1.1, with no override.
    EXPECT_FLOAT_EQ(PreviewForItem(*items.at(3)).zoom, 1.1f);

    // The id picks the style. For 59 and 83 the first six characters are the plate and the rest
    // the region, with or without a space. Characters are counted, not bytes: the Cyrillic plate
    // of 83 has letters of two bytes each. Style 2 is not split, "AB" is too short to split and
    // fills both fields, and an empty text still gives a plate with empty fields.
    struct Case {
        int64_t id;
        const char* count;
        int64_t style;
        const char* plate;
        const char* region;
    } plates[] = {{59, "A123BC 77", 1, "A123BC", "77"}, {59, "A123BC777", 1, "A123BC", "777"},
                  {83, "А123ВС 77", 4, "А123ВС", "77"},   {81, "1234 AB-5", 2, "1234 AB-5", ""},
                  {82, "", 3, "", ""},                    {59, "AB", 1, "AB", "AB"}};
    for (const auto& c : plates) {
        ItemForInventoryWithCount item;
        item.item.id = c.id;
        item.count = std::string(c.count);
        auto p = PlateForItem(item);
        // Stops before the dereferences below if there is no plate.
        ASSERT_TRUE(p) << c.count;
        EXPECT_EQ(p->style, c.style);
        EXPECT_EQ(p->plate, c.plate) << c.count;
        EXPECT_EQ(p->region, c.region) << c.count;
    }
    ItemForInventoryWithCount numberPlate;
    numberPlate.item.id = 59;
    // A number where the text should be gives no plate at all, unlike the empty text above.
    numberPlate.count = int64_t{5};
    EXPECT_FALSE(PlateForItem(numberPlate)) << "a plate whose count is no text gets no preview";
}
