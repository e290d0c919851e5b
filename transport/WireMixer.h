#pragma once
// Second stage of every outgoing datagram: cut into k chunks sent in a random
// order with that order in front, every byte masked; and the two derived bytes of
// the open-connection request and the cookie answer. One object, made when the
// net game starts and read by the transport for the life of the process.

#include <cstdint>

struct ProtocolSettings;
class TransportRandom;

class WireMixer {
public:
    explicit WireMixer(const ProtocolSettings& settings);

    // b[3] = b[2] ^ second fixed byte; b[4] = b[1] ^ first fixed byte.
    void AnswerCookie(uint8_t buffer[5]) const;

    // out must hold n + k + 1 bytes. Below k bytes the datagram is copied as it is.
    // The chunk order comes from this thread's generator, or from the one given.
    void ShuffleDatagram(const uint8_t* in, uint8_t* out, int n, int* outLength) const;
    void ShuffleDatagram(const uint8_t* in, uint8_t* out, int n, int* outLength, TransportRandom& random) const;

    uint32_t GetChunkCount() const { return chunkCount; }
    uint8_t GetMarkerByte() const { return markerByte; }
    const uint32_t* GetKeySchedule() const { return keySchedule; }

private:
    uint8_t firstFixedByte;
    uint8_t secondFixedByte;
    uint8_t key[16];
    uint32_t keySchedule[4];  // from the core's DeriveScrambleKey; zero until its transform is loaded
    uint32_t chunkCount;
    uint8_t markerByte;
};
