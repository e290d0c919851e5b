// ReliabilityLayer: the per-pass update and the loss-driven pacing.
//   1. Update: token bucket, dead-connection test, datagrams, delayed sends
//   2. Pace: the send rate from the loss measured per period

#include <algorithm>

#include "transport/ReliabilityLayer.h"

namespace {

// UDP and IP header bits charged for every datagram.
constexpr int kHeaderBits = 224;

}  // namespace

// ---------------------------------------------------------------------------
// 1. Update

void ReliabilityLayer::Update(int socket, const PeerAddress& address, int datagramSizeLimit, int64_t now,
                              MessageHandlerList handlers) {
    const int sizeLimit = std::min(datagramSizeLimit, static_cast<int>(kMaxDatagramSizeLimit));
    // A clock that stands still or steps back earns no tokens and sends nothing, delayed datagrams
    // included; the time is only re-based so that the next pass measures from here.
    if (now <= lastUpdateTime) {
        lastUpdateTime = now;
        return;
    }
    const double sendRate = fixedSendRate > 0 ? fixedSendRate : pacing.sendRate;
    // Times are in microseconds and tokens in bits. At 80000 bits per second, a pass 10000 us
    // after the last adds 800. The cap at sendRate keeps an idle connection from saving up more
    // than one second of sending.
    tokens = std::min(sendRate, tokens + sendRate * static_cast<double>(now - lastUpdateTime) / 1000000.0);
    lastUpdateTime = now;

    if (deadConnection) return;  // nothing is sent once dead
    // Silence counts only while something awaits an acknowledgement and lastAckTime has been set,
    // so an idle connection does not time out here.
    if (!unacknowledged.empty() && lastAckTime != 0 && lastAckTime < now &&
        now - lastAckTime > static_cast<int64_t>(timeoutMs.load(std::memory_order_relaxed)) * 1000) {
        deadConnection = true;
        return;
    }

    const double threshold = std::min(sendRate, static_cast<double>(sizeLimit * 8 + kHeaderBits));
    // With a size limit of 1000 bytes the threshold is 8224 bits. From 20000 tokens, two full
    // datagrams leave 11776 and then 3552, which ends the loop.
    while (tokens > threshold) {
        datagram.Reset();
        bool reliableDataSent = false;
        BuildDatagram(sizeLimit, now, address, handlers, &reliableDataSent);
        const int bits = datagram.GetNumberOfBitsUsed();
        if (bits == 0) break;
        if (simulatedLatency != 0 || simulatedVariance != 0) {
            int64_t sendTime = now + static_cast<int64_t>(simulatedLatency) * 1000;
            if (simulatedVariance != 0) sendTime += random.Next() % simulatedVariance;
            const uint8_t* bytes = datagram.GetData();
            // The bytes are copied because the next turn of the loop resets datagram.
            delayedSends.push_back({sendTime, std::vector<uint8_t>(bytes, bytes + (bits + 7) / 8), bits});
        } else {
            SendBitStream(socket, address, datagram.GetData(), bits);
        }
        tokens -= bits + kHeaderBits;
    }

    // Tokens left above the threshold mean that the loop ended for lack of data, so the rate was
    // not what held sending back.
    const bool isLimited = tokens < threshold;
    // Step compares this pass with the previous one, so limited may only be overwritten
    // afterwards.
    if (fixedSendRate == 0) pacing.Step(isLimited, limited, now, roundTripEstimate);
    limited = isLimited;

    for (size_t i = 0; i < delayedSends.size();) {
        if (delayedSends[i].sendTime < now) {
            DelayedDatagram due = std::move(delayedSends[i]);
            // The last entry fills the gap and i stays put, so that the moved entry is tested too.
            // Delayed datagrams may therefore leave out of order.
            delayedSends[i] = std::move(delayedSends.back());
            delayedSends.pop_back();
            SendBitStream(socket, address, due.bytes.data(), due.bits);
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------------------
// 2. Pacing

int32_t PacingState::NextPeriodId(int32_t period) {
    const uint32_t p = static_cast<uint32_t>(period);
    return static_cast<int32_t>(p == 0xFFFFFFFEu ? 0u : p + 1);  // -1 stays "never sent in a period"
}

// Searches for a rate between lowerRate, which was tolerable, and probeRate, which lost too much;
// a probeRate of 0 means no ceiling is known. Becoming limited starts a fresh measurement, with
// the round trip in milliseconds turned into two round trips in microseconds: 100 ms puts the
// window 200000 us ahead and the evaluation 450000 us ahead.
void PacingState::Step(bool isLimited, bool wasLimited, int64_t now, uint32_t roundTripMs) {
    if (isLimited && !wasLimited) {
        losses = 0;
        acknowledgements = 0;
        windowStart = now + static_cast<int64_t>(roundTripMs) * 2000;
        evaluationTime = windowStart + 250000;
        periodId = NextPeriodId(periodId);
        return;
    }
    if (evaluationTime > now) return;

    const uint32_t measured = losses + acknowledgements;
    // A period without any reports counts as loss-free and avoids a division by zero.
    const float ratio = measured ? static_cast<float>(losses) / static_cast<float>(measured) : 0.0f;
    if (!isLimited) {
        // Unused capacity proves nothing about a higher rate, so here the rate changes only on
        // loss. With 5% loss, sendRate 100000 and lowerRate 80000, the floor drops to 72000 and
        // the rate to 86000.
        if (ratio > 0.02f) {
            probeRate = sendRate;
            lowerRate = std::max(lowerRate * (ratio > 0.2f ? 0.5 : 0.9), 14400.0);
            sendRate = lowerRate + (probeRate - lowerRate) / 2;
            lossFreeEvaluations = 0;
        }
    } else {
        if (ratio > 0.02f)
            probeRate = sendRate;
        else
            lowerRate = sendRate;
        if (ratio == 0.0f) {
            // The tenth loss-free evaluation in a row forgets the ceiling, so the rate doubles in
            // this same step.
            if (++lossFreeEvaluations == 10) {
                lossFreeEvaluations = 0;
                probeRate = 0;
            }
        } else {
            lossFreeEvaluations = 0;
        }
        if (probeRate == 0) {
            sendRate = 2 * sendRate;
        } else {
            if (ratio > 0.2f) lowerRate = std::max(lowerRate * 0.5, 14400.0);
            const double half = (probeRate - lowerRate) / 2;
            // Bounds at least 7200 apart are bisected: 40000 and 60000 give 50000. Closer bounds
            // are first moved according to the loss, or the search would stall: a loss-free 50000
            // and 56000 raise the ceiling to 84000 and the rate to 67000.
            if (half >= 3600) {
                sendRate = lowerRate + half;
            } else {
                if (ratio == 0.0f)
                    probeRate *= 1.5;
                else if (ratio < 0.02f)
                    probeRate *= 1.05;
                else if (ratio < 0.04f)
                    lowerRate = std::max(lowerRate * 0.9, 14400.0);
                sendRate = lowerRate + (probeRate - lowerRate) / 2;
            }
        }
    }
    losses = 0;
    acknowledgements = 0;
    windowStart = now + static_cast<int64_t>(roundTripMs) * 2000 + 500000;
    evaluationTime = windowStart + 250000;
    periodId = NextPeriodId(periodId);
}
