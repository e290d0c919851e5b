#include "src/core/Random.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RandomNumbers, SequenceFromTheStartValueIsFixed)
{
    uint64_t state = 1;
    EXPECT_EQ(RandomNumber_Step(state), 1481765933);
    EXPECT_EQ(RandomNumber_Step(state), 1085377743);
    EXPECT_EQ(RandomNumber_Step(state), 1270216262);
}

// The game's own generator starts at 1 and nothing reseeds it: a process that has drawn
// nothing yet gets the fixed start of the sequence. Other tests of this program may have
// drawn already, so the draws so far are replayed from the start value to find the place.
TEST(RandomNumbers, TheGameSequenceIsTheGeneratorFromTheStartValue)
{
    std::vector<int32_t> drawn;
    for (int i = 0; i < 1000; ++i)
        drawn.push_back(GetRandomNumber());
    // Find the first of our draws in the sequence from the start value; this program
    // draws far fewer than a million numbers elsewhere. (Nothing else draws today, so
    // the place is 0 and the draws begin 1481765933, 1085377743, 1270216262.)
    uint64_t state = 1;
    int64_t position = -1;
    for (int64_t i = 0; i < 1000000 && position < 0; ++i)
        if (RandomNumber_Step(state) == drawn[0])
            position = i;
    ASSERT_GE(position, 0) << "GetRandomNumber is not the sequence from the start value 1";
    for (size_t i = 1; i < drawn.size(); ++i)
        ASSERT_EQ(drawn[i], RandomNumber_Step(state)) << "draw " << i;
    for (int32_t value : drawn)
        EXPECT_GE(value, 0);  // bit 63 of the state never reaches a result
}

}  // namespace
