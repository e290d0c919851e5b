// The tuning messages and records: encodings, a table of good and bad incoming texts,
// the car records of the four dialog kinds, ownership pairs and the shared entries.
#include <gtest/gtest.h>

#include <functional>

#include "app/screens/tuning/records/TuningMessages.h"
#include "app/screens/tuning/records/TuningPrices.h"
#include "app/screens/tuning/records/TuningRecords.h"
#include "tests/support/ScreenLogCapture.h"

using namespace tuning;

// Pins down the texts the tuning screens exchange and how decoded records and catalogue items
// become entries. Outgoing records are compared as exact strings, so key names and key order both
// count. Incoming ones decode whole or not at all: a missing required key, a wrong type or one bad
// array element refuses the record. Ownership pairs from a car record are then written as statuses
// onto shared entries, and the car price is bounded so that the price rules stay within 64 bits.
TEST(TuningMessages, RecordsEncodeAsCompactObjectsWithTheirKeys)
{
    EXPECT_EQ(T{19}.encode(), R"({"t":19})");
    EXPECT_EQ(ModelMenu{0}.encode(), R"({"t":0})");
    EXPECT_EQ((ChoiceModel{21, 7}.encode()), R"({"t":21,"s":7})");
    EXPECT_EQ((Detail{7, 57}.encode()), R"({"t":7,"d":57})");
    EXPECT_EQ((ColorModel{23, "FF112233"}.encode()), R"({"t":23,"co":"FF112233"})");
    // An empty list is still written as [] and its key is not left out.
    EXPECT_EQ((ColorsArrayTun{20, {}}.encode()), R"({"t":20,"a":[]})");
    EXPECT_EQ((DegreesArrayTun{28, {}}.encode()), R"({"t":28,"u":[]})");
    // A key's type depends on the record: d is a colour string here but a number in Detail and
    // OutputRegular.
    EXPECT_EQ((ChangeColorId{1, "FF00FF00", 3}.encode()), R"({"t":1,"d":"FF00FF00","m":3})");
    EXPECT_EQ((OutputRegular{12, 35, 23}.encode()), R"({"t":12,"d":35,"m":23})");
    EXPECT_EQ((ResetTuning{5, 18, 4}.encode()), R"({"t":5,"m":18,"mt":4})");
    EXPECT_EQ((StockOutput{5, 3, -1}.encode()), R"({"t":5,"m":3,"mt":-1})");
    EXPECT_EQ((Sound{29, 1008}.encode()), R"({"t":29,"h":1008})");
    EXPECT_EQ((Vinyl{25, "vinyl_3"}.encode()), R"({"t":25,"v":"vinyl_3"})");
}

// Keys a record doesn't use are ignored, such as x in the last row. Numbers have to be whole, so
// both "4" and 4.5 fail for p. Null depends on the field: it refuses P, while the s of S may be
// absent or null but not a string.
TEST(TuningMessages, IncomingTextsDecodeOnlyWithEveryKeyOfTheRightType)
{
    struct Case {
        const char* json;
        std::function<bool(const std::string&)> decodes;
        bool expected;
    };
    // The decoders return different types, so each lambda cuts one down to a yes or no that fits
    // the table's single signature.
    auto rb = [](const std::string& j) { return ResponseForBuy::decode(j).has_value(); };
    auto p = [](const std::string& j) { return P::decode(j).has_value(); };
    auto s = [](const std::string& j) { return S::decode(j).has_value(); };
    auto colours = [](const std::string& j) { return ColorsArrayTun::decode(j).has_value(); };
    auto degrees = [](const std::string& j) { return DegreesArrayTun::decode(j).has_value(); };
    auto vinyl = [](const std::string& j) { return Vinyl::decode(j).has_value(); };
    auto t = [](const std::string& j) { return T::decode(j).has_value(); };
    const Case cases[] = {
        {R"({"t":7,"p":4,"r":9,"m":15000})", rb, true},
        {R"({"t":7,"p":4})", rb, false},
        {R"({"t":7,"p":"4","r":9})", rb, false},
        {R"({"t":7,"p":4.5,"r":9})", rb, false},
        {R"({"t":11,"p":12})", p, true},
        {R"({"t":11,"p":null})", p, false},
        {R"({"t":1})", s, true},
        {R"({"t":1,"s":null})", s, true},
        {R"({"t":1,"s":"1"})", s, false},
        {R"({"t":20,"a":["FF0000","0"]})", colours, true},
        {R"({"t":20,"a":["FF0000",5]})", colours, false},
        {R"({"t":28,"u":[1,2,3]})", degrees, true},
        {R"({"t":28,"u":"1,2"})", degrees, false},
        {R"({"t":26,"v":""})", vinyl, true},
        {R"({"t":26})", vinyl, false},
        {R"([1,2])", t, false},
        {R"({"m":500})", t, false},
        {"not json", t, false},
        {R"({"t":19,"x":[1]})", t, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.decodes(c.json), c.expected) << c.json;
    auto buy = ResponseForBuy::decode(R"({"t":7,"p":4,"r":9,"m":15000})");
    ASSERT_TRUE(buy);
    EXPECT_EQ(buy->p, 4);
    EXPECT_EQ(buy->r, 9);
    EXPECT_FALSE(S::decode(R"({"t":1,"s":null})")->s.has_value());
}

// The amount is read from the raw text, apart from the record decoders. A string, a missing m or a
// text that is no object gives nullopt, which stays distinct from a balance of 0.
TEST(TuningMessages, MoneyIsATopLevelInteger)
{
    EXPECT_EQ(IncomingMoney(R"({"t":7,"p":4,"r":9,"m":15000})"), 15000);
    EXPECT_EQ(IncomingMoney(R"({"t":7,"m":"15000"})"), std::nullopt);
    EXPECT_EQ(IncomingMoney(R"({"t":7})"), std::nullopt);
    EXPECT_EQ(IncomingMoney("[]"), std::nullopt);
}

// The band includes both its ends, 13 and 29; 12 and 30 are the nearest values outside it.
TEST(TuningMessages, OnlyTheDeviceBandStaysOnTheDevice)
{
    for (int64_t t : {13, 19, 29})
        EXPECT_TRUE(IsDeviceTuningAction(t)) << t;
    for (int64_t t : {0, 1, 12, 30})
        EXPECT_FALSE(IsDeviceTuningAction(t)) << t;
}

TEST(TuningRecords, CarRecordsOfTheFourKinds)
{
    auto styling = TuningModel::decode(R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"Седан","s":0,"k":[1,2]})");
    ASSERT_TRUE(styling);
    EXPECT_EQ(styling->j(), 1000000);
    EXPECT_EQ(styling->n(), "Седан");
    EXPECT_EQ(styling->m(), 250000);
    // The same kind of text without s is refused.
    EXPECT_FALSE(TuningModel::decode(R"({"o":1,"w":0,"j":1000000,"m":250000,"n":"X"})"));

    // k is optional in this record: absent and null both leave it unset, and an unset k is left
    // out again when encoding. a and d are required; the last two texts of this block each lack
    // one of them.
    auto sto = STOMainModelClass::decode(R"({"o":1,"w":1,"a":0,"d":[100,80,75],"j":5,"m":6,"n":"X","s":0})");
    ASSERT_TRUE(sto);
    EXPECT_FALSE(sto->k.has_value());
    EXPECT_EQ(sto->encode().find("\"k\""), std::string::npos);
    auto nullK = STOMainModelClass::decode(R"({"o":1,"a":0,"d":[],"j":5,"k":null,"m":6,"n":"X","s":0})");
    ASSERT_TRUE(nullK);
    EXPECT_FALSE(nullK->k.has_value());
    auto withK = STOMainModelClass::decode(R"({"o":1,"a":0,"d":[],"j":5,"k":[3,1],"m":6,"n":"X","s":0})");
    ASSERT_TRUE(withK && withK->k);
    EXPECT_EQ(*withK->k, (std::vector<int64_t>{3, 1}));
    EXPECT_FALSE(STOMainModelClass::decode(R"({"o":1,"d":[],"j":5,"m":6,"n":"X","s":0})"));
    EXPECT_FALSE(STOMainModelClass::decode(R"({"o":1,"a":0,"j":5,"m":6,"n":"X","s":0})"));

    auto technical = TechnicalModel::decode(R"({"o":1,"w":3,"j":5000000,"m":120000,"n":"X","s":0})");
    ASSERT_TRUE(technical);
    // The conversion fills in what a technical record doesn't carry: a is 0, d is empty, and k is
    // set to an empty list, which is not the same as unset.
    auto made = technical->toMainModel();
    EXPECT_EQ(made->a, 0);
    EXPECT_TRUE(made->d.empty());
    ASSERT_TRUE(made->k);
    EXPECT_TRUE(made->k->empty());
    EXPECT_EQ(made->j(), 5000000);
    EXPECT_EQ(made->m(), 120000);

    auto diagnosis = DiagnosticDetail::decode(R"({"t":6,"d":[100,80,75,90,100,60,40]})");
    ASSERT_TRUE(diagnosis);
    // Changes the existing record in place: a goes from 0 to 1 and the seven values replace the
    // empty d.
    diagnosis->applyTo(*made);
    EXPECT_EQ(made->a, 1);
    EXPECT_EQ(made->d, (std::vector<int64_t>{100, 80, 75, 90, 100, 60, 40}));
    EXPECT_FALSE(DiagnosticDetail::decode(R"({"t":6,"d":[100,"80"]})"));
}

// The car price and the money at their extremes: a price beyond what the price rules take
// refuses the record with one log line (from 3.1e17 on the rules' products would leave 64
// bits); any money is shown as it is.
TEST(TuningRecords, ACarPriceBeyondThePriceRulesRefusesTheRecord)
{
    // Each bound stands next to the value one past it, so an off-by-one in the limit shows. At
    // 310000000000000000 a 30% rule multiplies to 9.3e18, above the 64-bit maximum of about
    // 9.22e18.
    const int64_t limits[] = {INT64_MIN, -kMaxCarPrice - 1, -kMaxCarPrice, -1, 0, 1000000, kMaxCarPrice,
                              kMaxCarPrice + 1, 310000000000000000, INT64_MAX};
    // The price is spliced in as digits, so even the 64-bit extremes reach the decoders as plain
    // JSON integers.
    const std::function<bool(const std::string&)> kinds[] = {
        [](const std::string& j) { return TuningModel::decode(R"({"o":1,"w":0,"j":)" + j + R"(,"m":1,"n":"X","s":0})") != nullptr; },
        [](const std::string& j) {
            return STOMainModelClass::decode(R"({"o":1,"a":0,"d":[],"j":)" + j + R"(,"m":1,"n":"X","s":0})") != nullptr;
        },
        [](const std::string& j) {
            return TechnicalModel::decode(R"({"o":1,"w":3,"j":)" + j + R"(,"m":1,"n":"X","s":0})").has_value();
        },
    };
    for (const auto& decodes : kinds)
        for (int64_t j : limits) {
            // Made anew for each price, so the counts below belong to a single decode.
            ScreenLogCapture log;
            const bool within = j >= -kMaxCarPrice && j <= kMaxCarPrice;
            EXPECT_EQ(decodes(std::to_string(j)), within) << j;
            // This counts the whole log and the next check only the one message; together they
            // show that a refusal logs that line and nothing else.
            EXPECT_EQ(ScreenLogCapture::Lines().size(), within ? 0u : 1u) << j;
            EXPECT_EQ(log.count("beyond the car prices the price rules take"), within ? 0u : 1u) << j;
        }
    // The bound applies to j alone: m comes back unchanged at both ends of the 64-bit range.
    for (int64_t money : {INT64_MIN, int64_t(-1), int64_t(0), INT64_MAX}) {
        auto car = TuningModel::decode(R"({"o":1,"w":0,"j":5,"m":)" + std::to_string(money) + R"(,"n":"X","s":0})");
        ASSERT_TRUE(car) << money;
        EXPECT_EQ(car->m(), money);
    }
}

// Numbers are taken two at a time as id and status. In 12,2,40 the first two set entry 12 to 2,
// and the trailing 40 has no status to go with it, so entry 40 stays at 0.
TEST(TuningRecords, OwnershipPairsGiveStatusesAndIgnoreAnUnpairedNumber)
{
    const launcher::Item spoiler{12, 0, 1, 1010, "Спойлер", "spoiler", 0, 1};
    const launcher::Item bumper{40, 1, 1, 1011, "Бампер", "bumper", 0, 1};
    auto a = EntryFromItem(spoiler, 0, 16, 11000);
    auto b = EntryFromItem(bumper, 0, 20, 11000);
    // The list shares its entries with a and b, so changes made through it are read back there.
    const std::vector<Entry> list{a, b};
    ApplyOwnershipPairs({12, 2, 40}, list);
    EXPECT_EQ(a->status, 2);
    EXPECT_EQ(b->status, 0);
    ApplyOwnershipPairs({}, list);
    ApplyOwnershipPairs({40}, list);
    EXPECT_EQ(b->status, 0);
    // StylingForK decodes without j, m, n or s, but k itself is required, unlike in
    // STOMainModelClass. Its pair 12,1 overwrites the 2 set earlier.
    auto k = StylingForK::decode(R"({"o":1,"w":0,"k":[12,1]})");
    ASSERT_TRUE(k);
    ApplyOwnershipPairs(k->k, list);
    EXPECT_EQ(a->status, 1);
    EXPECT_FALSE(StylingForK::decode(R"({"o":1,"w":0})"));

    // Two holders of one entry see one status.
    Entry held = a;
    held->status = 2;
    EXPECT_EQ(list[0]->status, 2);
}

TEST(TuningRecords, VinylAndBoxEntries)
{
    // The vinyl's name doubles as its image id. Its cost is handed in ready-made; costForDetail
    // gives 0 for type 29.
    auto vinyl = EntryFromVinyl({7, "vinyl_7"}, 60000);
    EXPECT_EQ(vinyl->id, 7);
    EXPECT_EQ(vinyl->type, 29);
    EXPECT_EQ(vinyl->tuneId, 400);
    EXPECT_EQ(vinyl->imageId, "vinyl_7");
    EXPECT_EQ(vinyl->screenId, 2);
    // This box has id 3 and selector 36, where the technical brakes box has 8 and 37. The price is
    // worked the same way: 8% of 1000000 is 80000, plus 15000.
    auto box = MakeBoxEntry(1000000);
    EXPECT_EQ(box->id, 3);
    EXPECT_EQ(box->type, -1);
    EXPECT_EQ(box->selector, 36);
    EXPECT_EQ(box->name, "Коробка");
    EXPECT_EQ(box->imageId, "t_box_in_details_list_icon");
    EXPECT_EQ(box->cost, 95000);
}
