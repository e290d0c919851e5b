/*
 * Prepares a datagram for sending by putting a check byte before its substituted bytes, with
 * tables the constructor copies from the settings.
 */
#include "transport/DatagramScrambler.h"

#include <cstring>

#include "transport/ProtocolSettings.h"

DatagramScrambler::DatagramScrambler(const ProtocolSettings& settings)
    : checkMask(settings.checkMask), portMixByte(settings.portMixByte) {
    std::memcpy(substitution, settings.substitution, sizeof substitution);
}

void ScrambleDatagram(const DatagramScrambler& scrambler, const uint8_t* bytes, int n, uint16_t port,
                      int startParity, uint8_t* out) {
    // An empty datagram still yields one byte, a zero check.
    if (n < 1) {
        out[0] = 0;
        return;
    }
    const uint8_t mix = static_cast<uint8_t>((port & 0xFF) ^ scrambler.portMixByte);
    uint8_t check = 0;
    int parity = startParity & 1;
    for (int i = 0; i < n; ++i) {
        const uint8_t x = bytes[i];
        // The check covers the bytes before substitution.
        check ^= static_cast<uint8_t>(x & scrambler.checkMask);
        uint8_t y = scrambler.substitution[x];
        if (parity) y ^= mix;
        // out must not overlap bytes: this store would overwrite the next input byte.
        out[i + 1] = y;
        parity ^= 1;
    }
    out[0] = check;
}
