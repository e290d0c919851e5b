#include "src/core/Random.h"

#include <gtest/gtest.h>

namespace {

TEST(RandomNumbers, SequenceFromTheStartValueIsFixed)
{
    uint64_t state = 1;
    EXPECT_EQ(RandomNumber_Step(state), 1481765933);
    EXPECT_EQ(RandomNumber_Step(state), 1085377743);
    EXPECT_EQ(RandomNumber_Step(state), 1270216262);
}

TEST(RandomNumbers, ResultsNeverCarryTheTopBitOfTheState)
{
    uint64_t state = 0xFFFFFFFFFFFFFFFFULL;  // bit 63 set before and after most steps
    for (int i = 0; i < 10000; ++i) {
        const int32_t value = RandomNumber_Step(state);
        ASSERT_GE(value, 0);
        EXPECT_EQ(static_cast<uint32_t>(value), static_cast<uint32_t>(state >> 32) & 0x7FFFFFFFu);
    }
    for (int i = 0; i < 1000; ++i)
        ASSERT_GE(GetRandomNumber(), 0);
}

}  // namespace
