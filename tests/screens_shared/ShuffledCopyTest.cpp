// The random-order copy of a list.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "app/screens/shared/ShuffledCopy.h"

using screens::shuffledCopy;

// Checks shuffledCopy, which asks its caller for draws below a given bound, first with seeded
// generators over many orders, then with fixed draws whose result is known exactly.
TEST(ShuffledCopy, KeepsEveryElementExactlyOnceAndLeavesTheSourceAlone)
{
    const std::vector<std::string> source{"a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l"};
    std::map<std::string, int> firstPlace;
    for (uint32_t seed = 0; seed < 2000; ++seed) {
        std::mt19937 random(seed);
        const auto copy = shuffledCopy(source, [&](uint32_t bound) {
            // The distribution includes both ends, hence bound - 1.
            return std::uniform_int_distribution<uint32_t>(0, bound - 1)(random);
        });
        ASSERT_EQ(copy.size(), source.size()) << seed;
        ASSERT_TRUE(std::is_permutation(copy.begin(), copy.end(), source.begin())) << seed;
        ++firstPlace[copy.front()];
    }
    EXPECT_EQ(source.front(), "a");
    // With 2000 fixed seeds and 12 elements, about 167 orders should start with any given one, and
    // the outcome repeats from run to run.
    EXPECT_EQ(firstPlace.size(), source.size()) << "every element leads some order";
}

TEST(ShuffledCopy, TheDrawsPickTheElementsInOrder)
{
    const std::vector<char> abc{'a', 'b', 'c'};
    std::vector<uint32_t> bounds;
    // A draw is a place among the elements still left, in source order: 0 takes a, b, c in turn,
    // while m - 1 takes the last one left, c, b, a.
    EXPECT_EQ(shuffledCopy(abc, [&](uint32_t m) { bounds.push_back(m); return 0u; }), abc);
    EXPECT_EQ(bounds, (std::vector<uint32_t>{3, 2, 1}));
    EXPECT_EQ(shuffledCopy(abc, [](uint32_t m) { return m - 1; }), (std::vector<char>{'c', 'b', 'a'}));
    EXPECT_EQ(shuffledCopy(std::vector<int>{7}, [](uint32_t) { return 0u; }), std::vector<int>{7});
    int calls = 0;
    EXPECT_TRUE(shuffledCopy(std::vector<int>{}, [&](uint32_t) { ++calls; return 0u; }).empty());
    // An empty list must ask for no draw, as no number lies below a bound of 0.
    EXPECT_EQ(calls, 0);
    // A source that breaks its bound still gives every element once.
    EXPECT_EQ(shuffledCopy(abc, [](uint32_t m) { return m + 5; }), (std::vector<char>{'c', 'b', 'a'}));
}
