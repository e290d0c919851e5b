/*
 * Shuffles outgoing datagrams into numbered chunks behind a marker byte and fills in the cookie
 * answer bytes. The constructor copies its settings and derives the key schedule once; after that
 * the methods only read the object, and the random order comes from a generator outside it, so
 * threads can share one mixer.
 */
#include "transport/WireMixer.h"

#include <algorithm>
#include <cstring>

#include "src/core/StreamScramble.h"
#include "transport/ProtocolSettings.h"
#include "transport/TransportRandom.h"

// The lower clamp of 1 matters: ShuffleDatagram divides by the chunk count and takes remainders by
// it.
WireMixer::WireMixer(const ProtocolSettings& settings)
    : firstFixedByte(settings.mixerFirstFixedByte),
      secondFixedByte(settings.mixerSecondFixedByte),
      keySchedule{},
      chunkCount(std::clamp<uint32_t>(settings.chunkCount, 1, ProtocolSettings::kMaxChunkCount)),
      markerByte(settings.markerByte) {
    std::memcpy(key, settings.mixerKey, sizeof key);
    // The key's four little-endian words through the runtime core's key transform.
    if (StreamScramble_GetSettings()) {
        uint32_t words[4];
        for (int i = 0; i < 4; ++i)
            words[i] = static_cast<uint32_t>(key[i * 4]) | (static_cast<uint32_t>(key[i * 4 + 1]) << 8) |
                       (static_cast<uint32_t>(key[i * 4 + 2]) << 16) | (static_cast<uint32_t>(key[i * 4 + 3]) << 24);
        DeriveScrambleKey(words, keySchedule);
    }
}

void WireMixer::AnswerCookie(uint8_t buffer[5]) const {
    buffer[3] = static_cast<uint8_t>(buffer[2] ^ secondFixedByte);
    buffer[4] = static_cast<uint8_t>(buffer[1] ^ firstFixedByte);
}

void WireMixer::ShuffleDatagram(const uint8_t* in, uint8_t* out, int n, int* outLength) const {
    ShuffleDatagram(in, out, n, outLength, TransportRandom::ForThisThread());
}

void WireMixer::ShuffleDatagram(const uint8_t* in, uint8_t* out, int n, int* outLength,
                                TransportRandom& random) const {
    const int k = static_cast<int>(chunkCount);
    // Fewer than k bytes would give chunks of size 0, so they go out with no marker, order or
    // mask.
    if (n < k) {
        if (n > 0) std::memcpy(out, in, static_cast<size_t>(n));
        *outLength = n < 0 ? 0 : n;
        return;
    }
    const int total = n + k + 1;
    // With n = 10 and k = 3, chunks are 3 bytes, the tenth byte stays last and total is 14.
    const int chunk = n / k;
    std::memcpy(out + k + 1, in, static_cast<size_t>(n));  // the tail is already in place
    bool drawn[256] = {};
    for (int i = 0; i < k; ++i) {
        int v;
        // Drawing again until v is unused makes the order a permutation, so no chunk is lost or
        // sent twice.
        do {
            v = static_cast<int>(random.Next() % static_cast<uint32_t>(k));
        } while (drawn[v]);
        drawn[v] = true;
        out[1 + i] = static_cast<uint8_t>(v);
        std::memcpy(out + k + 1 + i * chunk, in + v * chunk, static_cast<size_t>(chunk));
    }
    const uint8_t mask = static_cast<uint8_t>(k & 0xFF);
    // Starts at 1 because the marker in front stays unmasked.
    for (int i = 1; i < total; ++i) out[i] ^= mask;
    out[0] = markerByte;
    *outLength = total;
}
