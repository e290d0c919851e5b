// The storage screen's records and item tables, from untrusted JSON.
#include <gtest/gtest.h>

#include "app/screens/storage/TrunkItems.h"
#include "tests/screens_inventory/InventoryFixture.h"

namespace {
// Flattens a table into one string, so a whole table compares in one check: the triple 12,3,0
// reads "0=12x3@0 ", and the trailing space belongs to the expected strings too. An entry must
// hold an item and an integer or a text count, as both are read without a check; a missing oldSlot
// prints as a dash.
std::string TrunkTableText(const TrunkItemMap& m)
{
    std::string out;
    for (const auto& [key, e] : m) {
        out += std::to_string(key) + "=" + std::to_string(e->item->id) + "x" +
               (e->intCount() ? std::to_string(*e->intCount()) : *e->textCount()) + "@" +
               (e->oldSlot ? std::to_string(*e->oldSlot) : "-") + " ";
    }
    return out;
}
}  // namespace

// The flat array is read in threes: item id, count, position. In a grid the position is the key
// itself. For active items the raw slot is translated, here 6 to key 1, 0 to key 2 and 5 to key 7,
// and oldSlot keeps the raw number.
TEST(TrunkItems, TablesKeepWholeWellFormedTriplesWithinTheGrid)
{
    const auto catalogue = inventoryfixture::Catalogue();
    // A bad group is dropped alone and the reading stays aligned on threes: where the first id is
    // the text "12", that group goes, the last goes for its null count, and 5,1,1 still lands in
    // row 1. Row 199 is the last one accepted.
    struct Case {
        const char* json;
        bool active;
        const char* table;
    } cases[] = {
        {"[12,3,0,5,1,5]", false, "0=12x3@0 5=5x1@5 "},
        {"[13,1,6,20,1,0]", true, "1=13x1@6 2=20x1@0 "},
        {"[12,3,0,5,1,5,1]", false, "0=12x3@0 5=5x1@5 "},           // a seventh value is no group
        {"[999,3,0,5,1,5]", false, "5=5x1@5 "},                     // unknown id: the cell stays empty
        {R"([59,"A123BC 77",2])", false, "2=59xA123BC 77@2 "},      // a plate keeps its text
        {R"(["12",3,0,5,1,1,5,null,2])", false, "1=5x1@1 "},        // no integer id, no count
        {"[12,3,199,12,4,200,12,1,-1]", false, "199=12x3@199 "},    // rows beyond the bound
        {"[13,1,7,13,1,-1,13,1,5]", true, "7=13x1@5 "},             // unknown active slots
        {"[12,3,0,5,1,0]", false, "0=5x1@0 "},                      // the later group wins
        {"[12]", false, ""},
        {R"({"a":1})", false, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.json);
        EXPECT_EQ(TrunkTableText(storage::BuildTrunkTable(c.json, catalogue, c.active)), c.table);
    }
    EXPECT_TRUE(storage::BuildTrunkTable("[12,3,0]", {}, false).empty()) << "no catalogue, no items";
}

// decode gives a whole record or nothing, so one test of the result is enough before its fields
// are read. The good record here carries neither the it nor the ic list and still decodes.
TEST(TrunkItems, RecordsDecodeOnlyWithEveryKeyOfTheRightType)
{
    auto m = storage::TrunkModel::decode(
        R"({"o":1,"w":12,"mw":50,"ai":[13,1,6],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30,"nm":0,"x":"ignored"})");
    ASSERT_TRUE(m);
    EXPECT_EQ(m->mw, 50);
    EXPECT_EQ(m->ai, (std::vector<int64_t>{13, 1, 6}));
    EXPECT_EQ(m->sb, 30);
    for (const char* bad : {R"({"w":12,"mw":50,"ai":[],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30})",
                            R"({"w":12,"mw":50,"ai":[1,"x",2],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30,"nm":0})",
                            R"({"w":"12","mw":50,"ai":[],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30,"nm":0})", "[]",
                            "not json"}) {
        SCOPED_TRACE(bad);
        EXPECT_FALSE(storage::TrunkModel::decode(bad));
    }
    EXPECT_FALSE(storage::TrunkOutput::decode(R"({"t":0})"));
    EXPECT_FALSE(storage::NewDataTrunk::decode(R"({"t":0,"s":1,"w":1.5,"bw":2})"));
    EXPECT_FALSE(storage::NewActiveTrunk::decode(R"({"nw":1})"));
    // Each of w, mw, bw and cw goes below zero in turn while the other three stay positive.
    for (const char* negative : {R"({"w":-1,"mw":50,"ai":[],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30,"nm":0})",
                                 R"({"w":1,"mw":-50,"ai":[],"sl":25,"tb":2,"bw":6,"cw":100,"sb":30,"nm":0})",
                                 R"({"w":1,"mw":50,"ai":[],"sl":25,"tb":2,"bw":-6,"cw":100,"sb":30,"nm":0})",
                                 R"({"w":1,"mw":50,"ai":[],"sl":25,"tb":2,"bw":6,"cw":-1,"sb":30,"nm":0})"}) {
        SCOPED_TRACE(negative);
        EXPECT_FALSE(storage::TrunkModel::decode(negative));
    }
    EXPECT_FALSE(storage::NewDataTrunk::decode(R"({"t":0,"s":1,"w":-7,"bw":2})"));
    EXPECT_FALSE(storage::NewDataTrunk::decode(R"({"t":0,"s":1,"w":7,"bw":-1})"));
    EXPECT_FALSE(storage::NewActiveTrunk::decode(R"({"nw":-1,"ns":3})"));
    // Counts must be above zero: of three groups for item 12, those with -3 and 0 vanish and the
    // one with 2 stays.
    EXPECT_EQ(TrunkTableText(storage::BuildTrunkTable("[12,-3,0,12,0,1,12,2,2]", inventoryfixture::Catalogue(), false)),
              "2=12x2@2 ");
    // The keys are those of the negative answers above, so those fail for their values.
    auto d = storage::NewDataTrunk::decode(R"({"t":0,"s":1,"w":14,"bw":6})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->w, 14);
    EXPECT_EQ(d->bw, 6);
}

// The encoded text is compared character by character, so key order and the lack of spaces count
// as well.
TEST(TrunkItems, OutgoingRecordsCarryEveryKeyAndTitlesFollowTheKind)
{
    storage::ModelMenu close;
    close.t = 8;
    EXPECT_EQ(close.encode(), R"({"t":8})");
    storage::ReplaceItemsTrunk move;
    move.t = 1;
    move.ga = 12;
    move.os = 0;
    move.ns = 7;
    move.v = 3;
    EXPECT_EQ(move.encode(), R"({"t":1,"ga":12,"os":0,"ns":7,"v":3})");
    storage::ReplaceItemsActivity active;
    active.ga = 13;
    active.os = 6;
    active.s = 2;
    EXPECT_EQ(active.encode(), R"({"t":2,"ga":13,"os":6,"s":2})");
    storage::TrunkOutput sim;
    sim.t = 9;
    sim.s = 4;
    EXPECT_EQ(sim.encode(), R"({"t":9,"s":4})");
    EXPECT_EQ(storage::TitleForStorage(1), "ШКАФ ДОМА");
    EXPECT_EQ(storage::TitleForStorage(2), "СКЛАД СЕМЬИ");
    EXPECT_FALSE(storage::TitleForStorage(0));
    EXPECT_FALSE(storage::TitleForStorage(3));
    EXPECT_EQ(storage::BoundedCells(-4), 0);
    EXPECT_EQ(storage::BoundedCells(30), 30);
    // The low 32 bits of 1LL << 40 are all zero, so narrowing before clamping would give 0 here;
    // the bound has to be applied to the 64-bit value.
    EXPECT_EQ(storage::BoundedCells(1LL << 40), storage::kMaxGridCells);
}
