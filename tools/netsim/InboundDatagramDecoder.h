#pragma once
// The answering side's inverse of the client's outgoing transforms (test tooling):
// removes the wire mixer's shuffle and mask, then the scrambler's substitution and
// port mix, and checks the check byte. The client itself never decodes.

#include <cstdint>

struct ProtocolSettings;

class InboundDatagramDecoder {
public:
    // localPort: the port the datagrams were sent to (mixed into every second byte).
    InboundDatagramDecoder(const ProtocolSettings& settings, uint16_t localPort);

    // Writes the original datagram to out (room for length bytes) and its length to
    // *outLength. False for a datagram that no client could have sent.
    bool Decode(const uint8_t* wire, int length, uint8_t* out, int* outLength) const;

private:
    uint8_t inverse[256];
    uint8_t checkMask;
    uint8_t oddMix;
    uint32_t chunkCount;
    uint8_t markerByte;
};
