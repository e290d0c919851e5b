#pragma once
// First stage of every outgoing datagram: a check byte, then each byte through
// the substitution table, with the destination port mixed into every second one.
// Incoming datagrams are taken as they arrive; the client never undoes this.

#include <cstdint>

struct ProtocolSettings;

class DatagramScrambler {
public:
    explicit DatagramScrambler(const ProtocolSettings& settings);

    uint8_t substitution[256];
    uint8_t checkMask;
    uint8_t portMixByte;
};

// Writes n + 1 bytes to out: the check byte, then the n substituted bytes. Bytes
// at odd parity are also mixed with the port's low byte and K. The transport
// always starts at parity 0.
void ScrambleDatagram(const DatagramScrambler& scrambler, const uint8_t* bytes, int n, uint16_t port,
                      int startParity, uint8_t* out);
