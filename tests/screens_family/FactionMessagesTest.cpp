// The faction messages on screen 46 and what the faction screens take from the web
// catalogues: strict decoding, the optional fields of a status change, the staff triples
// and their rank order, the current rank, and the documents and tasks of a faction.
#include <algorithm>

#include <gtest/gtest.h>

#include "app/screens/faction/FactionMessages.h"

using namespace faction;

TEST(FactionMessages, RecordsDecodeOnlyWithEveryKeyOfItsType)
{
    // Keys the record does not know are ignored, whatever they hold. The key it needs must be a
    // whole number: a fraction, text, null, a missing key, an array and plain text are all
    // refused.
    const auto button = Page::decode(R"({"page":4,"button":2,"whatever":[1]})");
    ASSERT_TRUE(button);
    EXPECT_EQ(button->page, 4);
    for (const char* bad : {R"({"page":1.5})", R"({"page":"4"})", R"({"page":null})", "{}", "[4]", "page"})
        EXPECT_FALSE(Page::decode(bad)) << bad;
    EXPECT_FALSE(MainModelForFractions::decode(R"({"page":1,"fraction_id":6,"rank_status":[1]})"))
        << "without rank_progress";
    // Null does not stand for an empty list: a required key with null refuses the whole record.
    EXPECT_FALSE(MainModelForFractions::decode(R"({"page":1,"fraction_id":6,"rank_status":null,"rank_progress":[1,2]})"));
    EXPECT_FALSE(ModelForPromotion::decode(R"({"page":2,"rank_reward":5000,"new_rank":3})")) << "a single value";
    const auto result = ResultOfTesting::decode(R"({"testing_result":1,"testing_total":30,"question_total":10})");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->testing_total, 30);
    const auto info = AddInfoAboutPlayer::decode(
        R"({"nickname":"Анна","skin_id":280,"level":12,"rank_name":"Сержант","rank":3,"reprimand":1,"phone":"555"})");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->rank_name, "Сержант");
    // The phone is text. The same record with the phone as a number is refused as a whole, not
    // decoded with that field left blank.
    EXPECT_FALSE(AddInfoAboutPlayer::decode(
        R"({"nickname":"Анна","skin_id":280,"level":12,"rank_name":"Сержант","rank":3,"reprimand":1,"phone":555})"));
}

TEST(FactionMessages, StatusChangeFieldsAreOptional)
{
    const auto empty = PlayerStatusChanged::decode("{}");
    ASSERT_TRUE(empty);
    // Each field tests true when present, even with the value 0, so this shows that all four are
    // absent. Encoding leaves absent fields out altogether, hence an empty object and no nulls.
    EXPECT_FALSE(empty->new_reprimand || empty->dismissed_account_id || empty->new_rank || empty->new_rank_name);
    EXPECT_EQ(empty->encode(), "{}");
    const auto named = PlayerStatusChanged::decode(R"({"new_rank":null,"new_rank_name":"Майор"})");
    ASSERT_TRUE(named);
    // Null in an optional field reads as absent, and the fields beside it still decode. A value of
    // another type refuses the record.
    EXPECT_FALSE(named->new_rank);
    EXPECT_EQ(named->new_rank_name, "Майор");
    EXPECT_FALSE(PlayerStatusChanged::decode(R"({"new_rank":"4"})")) << "present with another type";
}

TEST(FactionMessages, OutgoingRecordsCarryTheirKeys)
{
    // The records are filled by position and compared as exact text. Reordering a struct's fields,
    // or the keys it writes, would therefore show here.
    struct Case {
        std::string text, expected;
    } cases[] = {
        {ModelForDocumentApply{4, 9, 17, 2}.encode(), R"({"page":4,"button":9,"document_id":17,"document_number":2})"},
        {ModelForAnswer{5, 13, 1}.encode(), R"({"page":5,"button":13,"answer_id":1})"},
        {ModelForStartTask{3, 10, 301}.encode(), R"({"page":3,"button":10,"task_id":301})"},
        {ModelForTokensBuy{7, 1, 123}.encode(), R"({"page":7,"type":1,"token_amount":123})"},
        {ModelForChangeRank{9, 16, 1}.encode(), R"({"page":9,"button":16,"change":1})"},
        {ModelForReceivingAddInfoAboutPlayer{9, 15, 5}.encode(), R"({"page":9,"button":15,"account_id":5})"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);
}

TEST(FactionMessages, StaffTriplesFollowTheNamesAndSortByRankAlone)
{
    // The numbers are one flat list, three for each name: account id, rank and status. A takes 5,
    // 3, 1 and B takes 7, 10, 0.
    const auto list = ModelForControlFraction::decode(R"({"np":["A","B"],"rs":[5,3,1,7,10,0]})");
    ASSERT_TRUE(list);
    const auto members = StaffMembers(*list);
    ASSERT_EQ(members.size(), 2u);
    EXPECT_EQ(members[0], (ModelForStuff{"A", 5, 3, 1}));
    EXPECT_EQ(members[1], (ModelForStuff{"B", 7, 10, 0}));
    // Malformed lists: a short triple and names without triples are not used.
    EXPECT_EQ(StaffMembers({{"A", "B", "C"}, {5, 3, 1, 7}}).size(), 1u);
    // The shorter side decides: one name with two triples gives one member, and three names with
    // four numbers also gave one, as 4 holds a single whole triple.
    EXPECT_EQ(StaffMembers({{"A"}, {5, 3, 1, 7, 10, 0}}).size(), 1u);
    // Equality compares the whole member, but order looks at the rank alone, so these two differ
    // and yet neither comes first. Only a stable sort keeps such members in list order.
    const ModelForStuff a{"A", 1, 4, 1}, b{"B", 2, 4, 1};
    EXPECT_NE(a, b);
    EXPECT_FALSE(a < b);
    EXPECT_FALSE(b < a);
    // The rank being earned has status 1. Here it is at index 2, so the rank is 3; with no such
    // status, or no ranks at all, the answer is 0.
    EXPECT_EQ(CurrentRank({4, 4, 1, 0}), 3);
    EXPECT_EQ(CurrentRank({0, 0, 0}), 0);
    EXPECT_EQ(CurrentRank({}), 0);
}

TEST(FactionMessages, CataloguesGiveTheFactionsDocumentsAndTheTasksOfItsRank)
{
    launcher::ArrayForDocuments documents;
    // Faction 6 appears twice with another faction between. Its documents are gathered from both
    // entries, in the order they stand, and document 9 is left out.
    documents.fractionMenuDocuments = {{6, {{1, "Устав", "", {}}}}, {2, {{9, "Чужой", "", {}}}},
                                       {6, {{2, "Кодекс", "", {}}}}};
    const auto mine = DocumentsOf(documents, 6);
    ASSERT_EQ(mine.size(), 2u);
    EXPECT_EQ(mine[0].documentID, 1);
    EXPECT_EQ(mine[1].documentID, 2);
    EXPECT_TRUE(DocumentsOf(std::nullopt, 6).empty());

    launcher::ArrayOfTasks tasks;
    auto task = [](int64_t id, std::vector<int64_t> access) {
        launcher::ModelForTask t;
        t.taskID = id;
        t.taskAccess = std::move(access);
        return t;
    };
    // Access is a first and a last rank, both included: {2, 4} admits 2, 3 and 4. Task 2 has a
    // single number and is never given, not even to rank 3. The 99 after a full pair is ignored.
    // Task 4 comes from the faction's second entry, and task 9 belongs to another faction.
    tasks.fractionTask = {{6, {task(1, {2, 4}), task(2, {3}), task(3, {1, 10, 99})}}, {7, {task(9, {1, 10})}},
                          {6, {task(4, {1, 10})}}};
    auto ids = [&](int64_t rank) {
        std::vector<int64_t> out;
        for (const auto& t : TasksOf(tasks, 6, rank))
            out.push_back(t.taskID);
        return out;
    };
    EXPECT_EQ(ids(1), (std::vector<int64_t>{3, 4}));
    for (int64_t rank : {2, 3, 4})
        EXPECT_EQ(ids(rank), (std::vector<int64_t>{1, 3, 4})) << rank;
    EXPECT_EQ(ids(5), (std::vector<int64_t>{3, 4}));
    // A catalogue that has not been loaded gives an empty list, not an error.
    EXPECT_TRUE(TasksOf(std::nullopt, 6, 3).empty());
}
