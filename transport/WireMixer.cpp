#include "transport/WireMixer.h"

#include <cstring>

#include "transport/ProtocolSettings.h"
#include "transport/TransportRandom.h"

void DeriveScrambleKey(const uint8_t key[16], uint32_t schedule[4], const ProtocolSettings& settings) {
    const uint32_t rotation = settings.keyDerivationRotation & 31;
    for (int i = 0; i < 4; ++i) {
        const uint8_t* b = key + i * 4;
        uint32_t word = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) |
                        (static_cast<uint32_t>(b[2]) << 16) | (static_cast<uint32_t>(b[3]) << 24);
        word ^= settings.keyDerivationConstant;
        schedule[i] = rotation ? (word << rotation) | (word >> (32 - rotation)) : word;
    }
}

WireMixer::WireMixer(const ProtocolSettings& settings)
    : firstFixedByte(settings.mixerFirstFixedByte),
      secondFixedByte(settings.mixerSecondFixedByte),
      keySchedule{},
      chunkCount(settings.chunkCount ? settings.chunkCount : 1),
      markerByte(settings.markerByte) {
    std::memcpy(key, settings.mixerKey, sizeof key);
    DeriveScrambleKey(key, keySchedule, settings);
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
    if (n < k) {
        if (n > 0) std::memcpy(out, in, static_cast<size_t>(n));
        *outLength = n < 0 ? 0 : n;
        return;
    }
    const int total = n + k + 1;
    const int chunk = n / k;
    std::memcpy(out + k + 1, in, static_cast<size_t>(n));  // the tail is already in place
    bool drawn[256] = {};
    for (int i = 0; i < k; ++i) {
        int v;
        do {
            v = static_cast<int>(random.Next() % static_cast<uint32_t>(k));
        } while (drawn[v]);
        drawn[v] = true;
        out[1 + i] = static_cast<uint8_t>(v);
        std::memcpy(out + k + 1 + i * chunk, in + v * chunk, static_cast<size_t>(chunk));
    }
    const uint8_t mask = static_cast<uint8_t>(k & 0xFF);
    for (int i = 1; i < total; ++i) out[i] ^= mask;
    out[0] = markerByte;
    *outLength = total;
}
