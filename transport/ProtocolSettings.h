#pragma once
// The game server protocol's shared constants, read from the protocol settings
// file (config/protocol.json; format in docs/protocol-settings.md). The client
// and the test server load the same file; nothing here has a built-in value.

#include <cstdint>
#include <string>
#include <vector>

struct ChallengeEntry {
    std::string challenge;  // Windows-1251 bytes, at most 127
    std::string answer;     // Windows-1251 bytes, at most 127
};

struct ProtocolSettings {
    // Outgoing scrambler: substitution table S (a permutation, so the answering
    // side can invert it), check mask M, port-mix byte K.
    uint8_t substitution[256] = {};
    uint8_t checkMask = 0;
    uint8_t portMixByte = 0;

    // Wire mixer.
    uint8_t mixerFirstFixedByte = 0;
    uint8_t mixerSecondFixedByte = 0;
    uint8_t mixerKey[16] = {};
    uint32_t chunkCount = 0;  // 1 to kMaxChunkCount
    uint8_t markerByte = 0;

    // Mixed into the connection cookie's answer (a little-endian u16).
    uint16_t cookieMask = 0;

    // Secure framing checksum.
    uint16_t checksumStart = 0;
    uint16_t checksumMultiplier = 0;
    uint16_t checksumAddend = 0;

    // The game server's public key for secured connections. When one is set the
    // client refuses a server that offers any other; with none, any key is taken.
    // Modulus least significant byte first, as on the wire.
    bool hasServerPublicKey = false;
    uint32_t serverPublicExponent = 0;
    uint8_t serverModulus[32] = {};

    // Join: the constant mixed into the join challenge, and the challenge table
    // (at most 256 entries; missing entries are empty).
    uint32_t joinChallengeConstant = 0;
    std::vector<ChallengeEntry> challengeTable;

    // Each chunk number is one byte. A datagram shuffled into k chunks grows by
    // k + 2 bytes on the way out; the reliability layer builds its datagrams small
    // enough for that to fit the receivers' 576-byte buffer.
    enum { kMaxChunkCount = 255, kMaxChallengeEntries = 256, kMaxChallengeTextBytes = 127 };

    // Largest settings file read.
    static constexpr uint64_t kMaxFileBytes = 1u << 20;

    // Parses and checks the settings; on any error logs one "[Error]: " line,
    // leaves *out untouched and returns false. The reason - for Load one sentence
    // naming the file and what is wrong in it - also goes to *error when given,
    // for the caller to show the user.
    static bool Parse(const std::string& text, ProtocolSettings* out, std::string* error = nullptr);
    static bool Load(const char* path, ProtocolSettings* out, std::string* error = nullptr);
};
