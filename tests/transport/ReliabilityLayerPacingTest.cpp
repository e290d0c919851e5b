/*
 * Checks how fast a ReliabilityLayer lets queued messages out, when it declares its connection
 * dead, and how its send rate reacts to loss. Tests of the layer queue messages, move the clock
 * gNow by hand, call Update and count the datagrams that reach the sink. Tests of the rate rules
 * skip the layer and step a bare PacingState with chosen loss and acknowledgement counts. The
 * clock runs in microseconds, while SetPing, SetTimeout and the link latency take milliseconds.
 */
#include <gtest/gtest.h>

#include "tests/transport/ReliabilityTestSupport.h"
#include "transport/ReliabilityLayer.h"

namespace {

using namespace reltest;

class ReliabilityPacing : public LayerTest {
protected:
    // Sizes are given in bytes, but Send counts bits. A failed ASSERT leaves just this helper: the
    // test is marked as failed and carries on.
    void Queue(int bytes, int kind) {
        std::vector<uint8_t> data(static_cast<size_t>(bytes), 1);
        ASSERT_TRUE(layer->Send(data.data(), bytes * 8, 0, kind, 0, true, 576, gNow));
    }
};

TEST_F(ReliabilityPacing, FreshConnectionSendsAbout28800BitsPerSecond) {
    EXPECT_EQ(layer->GetPacing().sendRate, 28800);
    // Thirty full datagrams would take almost five seconds at this rate, so the queue cannot run
    // dry within the measured second. 28800 / 4608 is 6.25, hence at most six.
    for (int i = 0; i < 30; ++i) Queue(541, ReliabilityLayer::kUnreliable);
    Run(1'000'000);
    // 4832-bit threshold; each full datagram costs 4608 bits with its headers.
    EXPECT_GE(sink.datagrams.size(), 5u);
    EXPECT_LE(sink.datagrams.size(), 6u);
}

TEST_F(ReliabilityPacing, ClockThatDoesNotAdvanceSendsNothing) {
    Queue(10, ReliabilityLayer::kReliable);
    // Sending is paid for by elapsed time, so updates at an unchanged time release nothing,
    // however often they run.
    layer->Update(0, kPeer, 576, gNow, {});
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_TRUE(sink.datagrams.empty());
    layer->Update(0, kPeer, 576, gNow + 1'000'000, {});
    EXPECT_EQ(sink.datagrams.size(), 1u);
}

TEST_F(ReliabilityPacing, ConnectionIsDeadOnceNothingIsAcknowledgedForLongerThanTheTimeout) {
    Queue(10, ReliabilityLayer::kReliable);
    gNow += 1'000'000;
    const int64_t firstSend = gNow;
    layer->Update(0, kPeer, 576, gNow, {});
    ASSERT_EQ(sink.datagrams.size(), 1u);
    // Exactly the timeout of 10 s since the first send is still alive; one microsecond more is
    // dead.
    gNow = firstSend + 10'000'000;
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_FALSE(layer->IsDeadConnection());
    const size_t sent = sink.datagrams.size();
    gNow += 1;
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_TRUE(layer->IsDeadConnection());
    // A dead layer still accepts the message, but Update no longer sends it. Reset is what brings
    // the layer back.
    Queue(10, ReliabilityLayer::kUnreliable);
    Run(5'000'000, 100'000);
    EXPECT_EQ(sink.datagrams.size(), sent);  // nothing after death
    EXPECT_TRUE(layer->IsDeadConnection());
    layer->Reset(true);
    EXPECT_FALSE(layer->IsDeadConnection());
}

TEST_F(ReliabilityPacing, AnAcknowledgementKeepsTheConnectionAlive) {
    Queue(10, ReliabilityLayer::kReliable);
    Queue(10, ReliabilityLayer::kReliable);
    layer->SetTimeout(2000);
    for (int second = 0; second < 6; ++second) {
        Run(1'000'000, 100'000);
        // Acknowledge only message 0, and only once: 1 stays outstanding.
        if (second == 1) {
            std::vector<uint8_t> ack = Forge(std::vector<WireRange>{{0, 0}}, {});
            ASSERT_TRUE(layer->HandleDatagram(ack.data(), static_cast<int>(ack.size()), kPeer, {}, gNow));
        }
        // The acknowledgement comes at the end of second 1. Second 3 ends exactly 2 s later, which
        // is not yet longer than the timeout; second 4 ends 3 s later, so the connection is dead
        // from there on.
        EXPECT_EQ(layer->IsDeadConnection(), second >= 4) << second;  // 2 s after the acknowledgement
    }
}

TEST_F(ReliabilityPacing, RateDoublesAtEachLossFreeEvaluationWhileLimitedWithoutProbe) {
    PacingState p;
    int64_t now = 1'000'000;
    p.Step(true, false, now, 100);  // entering the limited state opens a period
    EXPECT_EQ(p.periodId, 1);
    EXPECT_EQ(p.windowStart, now + 200'000);
    EXPECT_EQ(p.evaluationTime, now + 450'000);
    // With no probe rate to stay under, the rate doubles from 28800, and the lower rate becomes
    // the one that has just passed without loss: 28800 when the new rate is 57600.
    for (double expected : {57600.0, 115200.0, 230400.0}) {
        now = p.evaluationTime;
        p.Step(true, true, now, 100);
        EXPECT_EQ(p.sendRate, expected);
        EXPECT_EQ(p.lowerRate, expected / 2);
        EXPECT_EQ(p.windowStart, now + 700'000);
    }
}

TEST_F(ReliabilityPacing, ExactlyTwoPercentLossRaisesTheLowerRateAndMoreSetsTheProbe) {
    PacingState exact;
    exact.sendRate = 100000;
    // 1 loss in 50 is exactly 2 % and still passes, so the lower rate rises to 100000. It is not
    // loss-free though, so that counter stays 0.
    exact.losses = 1;
    exact.acknowledgements = 49;
    exact.Step(true, true, exact.evaluationTime, 50);
    EXPECT_EQ(exact.lowerRate, 100000);
    EXPECT_EQ(exact.probeRate, 0);
    EXPECT_EQ(exact.sendRate, 200000);  // no probe: doubles
    EXPECT_EQ(exact.lossFreeEvaluations, 0u);

    PacingState above;
    above.sendRate = 100000;
    // 1 loss in 49 is about 2.04 %. The rate that failed becomes the probe, and sending falls to
    // the midpoint of 28800 and 100000, which is 64400.
    above.losses = 1;
    above.acknowledgements = 48;
    above.Step(true, true, above.evaluationTime, 50);
    EXPECT_EQ(above.probeRate, 100000);
    // D = (100000 - 28800) / 2 >= 3600: R = B + D.
    EXPECT_EQ(above.sendRate, 28800 + (100000 - 28800) / 2.0);
}

TEST_F(ReliabilityPacing, HeavyLossWhileNotLimitedHalvesTheLowerRate) {
    PacingState p;
    p.sendRate = 80000;
    p.lowerRate = 60000;
    // 3 of 10 lost. The lower rate goes from 60000 to 30000, and the new rate is halfway to the
    // probe: 30000 + (80000 - 30000) / 2 = 55000.
    p.losses = 3;
    p.acknowledgements = 7;
    p.lossFreeEvaluations = 4;
    p.Step(false, false, 0, 50);
    EXPECT_EQ(p.probeRate, 80000);
    EXPECT_EQ(p.lowerRate, 30000);
    EXPECT_EQ(p.sendRate, 55000);
    EXPECT_EQ(p.lossFreeEvaluations, 0u);
    EXPECT_EQ(p.losses, 0u);
    // Never below 14400.
    p.losses = 10;
    p.acknowledgements = 0;
    // Halving gives 15000 here; the next step would give 7500 and is held at the floor. Losses are
    // set again because an evaluation clears them.
    p.Step(false, false, p.evaluationTime, 50);
    p.losses = 10;
    p.Step(false, false, p.evaluationTime, 50);
    EXPECT_EQ(p.lowerRate, 14400);
}

TEST_F(ReliabilityPacing, TenLossFreeEvaluationsDropTheProbe) {
    PacingState p;
    p.sendRate = 40000;
    p.lowerRate = 39000;
    p.probeRate = 41000;
    // Nine evaluations keep the probe. The tenth drops it and doubles the rate in the same step.
    for (int i = 0; i < 9; ++i) p.Step(true, true, p.evaluationTime, 50);
    EXPECT_NE(p.probeRate, 0);
    const double before = p.sendRate;
    p.Step(true, true, p.evaluationTime, 50);
    EXPECT_EQ(p.probeRate, 0);
    EXPECT_EQ(p.sendRate, 2 * before);
}

TEST_F(ReliabilityPacing, PeriodIdSkipsMinusOne) {
    // 0xFFFFFFFE is -2, whose successor -1 is passed over for 0. The largest positive id wraps to
    // the most negative one.
    EXPECT_EQ(PacingState::NextPeriodId(static_cast<int32_t>(0xFFFFFFFEu)), 0);
    EXPECT_EQ(PacingState::NextPeriodId(5), 6);
    EXPECT_EQ(PacingState::NextPeriodId(0x7FFFFFFF), static_cast<int32_t>(0x80000000u));
}

TEST_F(ReliabilityPacing, RoundTripEstimateAndResendDelayFollowThePing) {
    EXPECT_EQ(layer->GetRoundTripEstimate(), 1000u);
    EXPECT_EQ(layer->GetResendDelay(), 3'000'000);
    layer->SetPing(10);
    // 30 ms is the smallest estimate, so a ping of 10 is raised to it while 200 is taken as it is.
    // The resend delay is three times the estimate: 90 ms and 600 ms.
    EXPECT_EQ(layer->GetRoundTripEstimate(), 30u);
    EXPECT_EQ(layer->GetResendDelay(), 90'000);
    layer->SetPing(200);
    EXPECT_EQ(layer->GetResendDelay(), 600'000);
    layer->SetTimeout(100);
    layer->SetPing(200);  // a ping beyond the timeout counts as 500
    EXPECT_EQ(layer->GetRoundTripEstimate(), 500u);
    layer->SetTimeout(500);
    layer->Reset(true);
    EXPECT_EQ(layer->GetRoundTripEstimate(), 500u);
}

TEST_F(ReliabilityPacing, LinkSimulationHoldsDatagramsBackForItsLatency) {
    layer->SetLinkSimulation(0, 100, 0);
    EXPECT_EQ(layer->GetRoundTripEstimate(), 1000u);
    Queue(10, ReliabilityLayer::kUnreliable);
    gNow += 1'000'000;
    // This Update hands the datagram to the simulated link, which holds it for 100 ms; a later
    // Update has to run to let it out.
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_TRUE(sink.datagrams.empty());
    gNow += 100'000;
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_TRUE(sink.datagrams.empty());  // due at exactly this time, sent once it has passed
    gNow += 1;
    layer->Update(0, kPeer, 576, gNow, {});
    EXPECT_EQ(sink.datagrams.size(), 1u);
}

}  // namespace
