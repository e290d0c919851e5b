/*
 * Turns a received datagram back into its plain bytes in two stages. Chunks are first unmasked and
 * put back in place, then each byte goes through the inverse table that the constructor fills. A
 * failure can leave out partly written, while *outLength is set only on success.
 */
#include "tools/netsim/InboundDatagramDecoder.h"

#include <cstring>
#include <vector>

#include "transport/ProtocolSettings.h"

InboundDatagramDecoder::InboundDatagramDecoder(const ProtocolSettings& settings, uint16_t localPort)
    : checkMask(settings.checkMask),
      oddMix(static_cast<uint8_t>((localPort & 0xFF) ^ settings.portMixByte)),
      chunkCount(settings.chunkCount ? settings.chunkCount : 1),
      markerByte(settings.markerByte) {
    // If substitution[3] is 200, inverse[200] becomes 3.
    for (int i = 0; i < 256; ++i) inverse[settings.substitution[i]] = static_cast<uint8_t>(i);
}

bool InboundDatagramDecoder::Decode(const uint8_t* wire, int length, uint8_t* out, int* outLength) const {
    const int k = static_cast<int>(chunkCount);
    std::vector<uint8_t> scrambled;
    // Fewer bytes than chunks means nothing was shuffled, so they are taken as they came.
    if (length < k) {
        scrambled.assign(wire, wire + (length > 0 ? length : 0));
    } else {
        const int n = length - k - 1;  // the scrambled datagram's length
        if (n < k || wire[0] != markerByte) return false;
        const uint8_t mask = static_cast<uint8_t>(k & 0xFF);
        // With k = 4 and length 15, n is 10, chunk is 2 and bytes 8 and 9 form the tail.
        const int chunk = n / k;
        scrambled.resize(static_cast<size_t>(n));
        // Tail first: it stands unchanged at the end.
        for (int i = k * chunk; i < n; ++i) scrambled[i] = wire[k + 1 + i] ^ mask;
        bool seen[256] = {};
        for (int i = 0; i < k; ++i) {
            const int v = wire[1 + i] ^ mask;
            // Rejecting repeats and large values makes the order a permutation, so each chunk is
            // filled exactly once.
            if (v >= k || seen[v]) return false;
            seen[v] = true;
            for (int j = 0; j < chunk; ++j) scrambled[v * chunk + j] = wire[k + 1 + i * chunk + j] ^ mask;
        }
    }
    if (scrambled.empty()) return false;
    const int n = static_cast<int>(scrambled.size()) - 1;
    uint8_t check = 0;
    for (int i = 0; i < n; ++i) {
        uint8_t y = scrambled[i + 1];
        if (i & 1) y ^= oddMix;
        out[i] = inverse[y];
        check ^= static_cast<uint8_t>(out[i] & checkMask);
    }
    if (check != scrambled[0]) return false;
    *outLength = n;
    return true;
}
