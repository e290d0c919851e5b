// The test tooling's fixed send rate: the layer sends at that rate, its pacing
// state stays as it was, and handing it back resumes the pacing.

#include <gtest/gtest.h>

#include "tests/transport/ReliabilityTestSupport.h"
#include "tools/netsim/PacingOverride.h"
#include "transport/ReliabilityLayer.h"

namespace {

using namespace reltest;

class PacingOverrideTest : public LayerTest {
protected:
    void SetUp() override {
        LayerTest::SetUp();
        for (int i = 0; i < 400; ++i) {
            std::vector<uint8_t> data(541, 1);
            ASSERT_TRUE(layer->Send(data.data(), 541 * 8, 0, ReliabilityLayer::kUnreliable, 0, true, 576, gNow));
        }
    }
    size_t SentDuring(int64_t duration) {
        const size_t before = sink.datagrams.size();
        Run(duration);
        return sink.datagrams.size() - before;
    }
};

TEST_F(PacingOverrideTest, AFixedRateSendsAtThatRateAndLeavesThePacingAlone) {
    // One full datagram is 4608 bits with its header bits: 100 a second.
    PacingOverride::FixSendRate(*layer, 100 * 4608.0);
    const PacingState before = layer->GetPacing();
    const size_t sent = SentDuring(2'000'000);
    EXPECT_GE(sent, 198u);
    EXPECT_LE(sent, 201u);
    EXPECT_EQ(layer->GetPacing().sendRate, before.sendRate);
    EXPECT_EQ(layer->GetPacing().periodId, before.periodId) << "no period opened or evaluated";

    // Handed back, the layer paces from its starting rate again: about six a second.
    PacingOverride::FixSendRate(*layer, 0);
    SentDuring(1'000'000);  // the bucket drains to the paced rate
    const size_t paced = SentDuring(1'000'000);
    EXPECT_GE(paced, 5u);
    EXPECT_LE(paced, 13u);
}

}  // namespace
