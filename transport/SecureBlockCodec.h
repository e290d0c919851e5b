#pragma once
// Framing and encryption of one connection's datagrams once a connection key is
// agreed: a checksum, random padding to whole 16-byte blocks, then AES-128 with a
// chaining of the protocol's own (first block, then from the last block back).
// This obfuscates; the checksum is no authentication (docs/transport.md).
//
// Frame before encryption:
//   u32 checksum over bytes 4.., random byte, (random << 4 | p), p random bytes,
//   the datagram; p = (-n - 6) mod 16.

#include <cstdint>
#include <memory>

#include "transport/ReliabilityLayer.h"
#include "transport/TransportRandom.h"

struct ProtocolSettings;

// The frame's checksum; its three constants come from the protocol settings.
struct RunningChecksum {
    uint16_t r;
    uint16_t multiplier;
    uint16_t addend;
    uint32_t sum = 0;

    RunningChecksum(uint16_t start, uint16_t multiplier, uint16_t addend) : r(start), multiplier(multiplier), addend(addend) {}
    void Add(const uint8_t* bytes, int length);
};

class SecureBlockCodec : public DatagramCipher {
public:
    explicit SecureBlockCodec(const ProtocolSettings& settings);
    SecureBlockCodec(uint16_t checksumStart, uint16_t checksumMultiplier, uint16_t checksumAddend);
    // Test seam: the padding drawn from a fixed seed instead of the system's
    // entropy, so that the same datagram encrypts to the same bytes.
    SecureBlockCodec(uint16_t checksumStart, uint16_t checksumMultiplier, uint16_t checksumAddend,
                     uint64_t paddingSeed);
    ~SecureBlockCodec() override;

    bool SetKey(const uint8_t key[16]) override;
    void Clear() override;
    bool IsOn() const { return on; }

    // In place: the buffer holds length + kMaxGrowth bytes; the datagram moves up
    // by 6 + p bytes.
    bool Encrypt(uint8_t* buffer, int length, int* outLength) override;
    // In place. Fails without touching the buffer for a length below 16 or not a
    // multiple of 16; fails after decrypting when the pad count does not fit or
    // the checksum differs.
    bool Decrypt(uint8_t* buffer, int length, int* outLength) override;

    static int PadCount(int length) { return ((-length - 6) % 16 + 16) % 16; }

private:
    struct Cipher;
    uint16_t checksumStart;
    uint16_t checksumMultiplier;
    uint16_t checksumAddend;
    bool on = false;
    std::unique_ptr<Cipher> cipher;
    TransportRandom random;
};
