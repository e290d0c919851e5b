#pragma once
// Shared by the transport's fuzz targets and their seed writer:
//   1. the protocol settings they run with, datagram sinks, the senders and a
//      fixed key pair for the secured exchange;
//   2. one message as a datagram;
//   3. the input layout of the datagram targets (reader and writer);
//   4. running a socketless peer or a bare reliability layer over the records.
//
// Datagram input: a series of records [sender byte][length byte][bytes][clock
// step byte]; a length byte of 255 is followed by a byte b and stands for
// 255 + 2b bytes (up to 765: past the 576 a receiver reads, and past 513). The sender byte's low 2 bits choose one of four sender addresses
// (the server or peer the target talks to is sender 0); with its top bit set the
// bytes are one message, which the target wraps into a reliability datagram of
// its own numbering, so that messages are reached without learning the datagram
// layout; otherwise they are the datagram as it arrives. The step advances the
// clock by step x 50 ms afterwards.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "src/core/DebugLog.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/KitClock.h"
#include "transport/ProtocolSettings.h"
#include "transport/RakPeer.h"
#include "transport/ReliabilityLayer.h"
#include "transport/SecureKeyExchange.h"
#include "transport/SocketLayer.h"

namespace fuzzing {

struct NullSender : DatagramSender {
    void SendDatagram(int, const uint8_t*, int, const PeerAddress&) override {}
};

struct CapturingSender : DatagramSender {
    std::vector<std::vector<uint8_t>> datagrams;
    void SendDatagram(int, const uint8_t* bytes, int length, const PeerAddress&) override {
        datagrams.emplace_back(bytes, bytes + length);
    }
};

inline ProtocolSettings Settings() {
    ProtocolSettings settings;
    for (int i = 0; i < 256; ++i) settings.substitution[i] = static_cast<uint8_t>(i);
    settings.chunkCount = 4;
    settings.cookieMask = 0x1234;
    settings.checksumStart = 1;
    settings.checksumMultiplier = 3;
    settings.checksumAddend = 5;
    return settings;
}

inline const PeerAddress kSenders[4] = {
    {0x0100007F, 40000},  // 127.0.0.1:40000, the other end
    {0x0100007F, 40001},
    {0x0200000A, 40000},  // 10.0.0.2
    {0x0300000A, 5000},   // 10.0.0.3
};

// The primes of the answering side's fixed test key (least significant byte first).
inline constexpr uint8_t kTestPrimeP[16] = {0x51, 0xB6, 0x8F, 0x0E, 0x3D, 0x8E, 0xAD, 0x15,
                                            0x16, 0xD2, 0x50, 0xF6, 0xBD, 0x2E, 0x74, 0xC1};
inline constexpr uint8_t kTestPrimeQ[16] = {0xDB, 0x1D, 0x5D, 0xF6, 0x12, 0xFF, 0x6E, 0xAC,
                                            0x2A, 0x67, 0xA5, 0x3E, 0xA4, 0xC4, 0xBE, 0xE0};

inline const RsaKeyPair& TestKeyPair() {
    static RsaKeyPair keys;
    static const bool made = keys.FromPrimes(kTestPrimeP, kTestPrimeQ);
    if (!made) __builtin_trap();
    return keys;
}

constexpr uint8_t kWrapAsMessage = 0x80;

// A datagram's start up to the split bit: no acknowledgements, the message's
// number and kind, and for the ordered and sequenced kinds its channel and index.
inline void WriteMessageHead(BitStream& stream, uint16_t number, int kind, uint8_t channel, uint16_t orderingIndex) {
    stream.WriteBitZero();
    BitStream_WriteU16(stream, number);
    const uint8_t kindBits = static_cast<uint8_t>(kind);
    stream.WriteBits(&kindBits, 4, true);
    if (kind == 7 || kind == 9 || kind == 10) {
        stream.WriteBits(&channel, 5, true);
        BitStream_WriteU16(stream, orderingIndex);
    }
}

// One message as a datagram: the head above on channel 0, unsplit, its bytes.
inline std::vector<uint8_t> WrapMessage(uint16_t number, int kind, const std::vector<uint8_t>& message) {
    BitStream stream;
    WriteMessageHead(stream, number, kind, 0, number);
    stream.WriteBitZero();
    BitStream_WritePackedU16(stream, static_cast<uint16_t>(message.size() * 8));
    stream.WriteBytesAligned(message.data(), static_cast<int>(message.size()));
    return std::vector<uint8_t>(stream.GetData(), stream.GetData() + stream.GetNumberOfBytesUsed());
}

struct DatagramRecord {
    int senderIndex;
    const PeerAddress* sender;
    std::vector<uint8_t> bytes;  // the datagram, wrapped already when asked for
    int64_t clockStep;           // microseconds
    uint8_t flags;               // the sender byte's bits 2-6, for the target's own use
};

// Walks the records of an input; Next is false once it is used up.
class DatagramReader {
public:
    DatagramReader(const uint8_t* data, size_t size) : data(data), size(size) {}
    bool Next(DatagramRecord* record) {
        if (at + 2 > size) return false;
        const uint8_t senderByte = data[at++];
        record->senderIndex = senderByte & 3;
        record->sender = &kSenders[record->senderIndex];
        record->flags = static_cast<uint8_t>((senderByte >> 2) & 0x1F);
        size_t length = data[at++];
        if (length == 255 && at < size) length += static_cast<size_t>(data[at++]) * 2;
        if (length > size - at) length = size - at;
        record->bytes.assign(data + at, data + at + length);
        at += length;
        record->clockStep = at < size ? static_cast<int64_t>(data[at++]) * 50'000 : 0;
        if ((senderByte & kWrapAsMessage) && !record->bytes.empty())
            record->bytes = WrapMessage(nextNumber[record->senderIndex]++, ReliabilityLayer::kReliable, record->bytes);
        return true;
    }

private:
    const uint8_t* data;
    size_t size;
    size_t at = 0;
    uint16_t nextNumber[4] = {};
};

// The writer's side of the same layout (seeds).
inline void AppendRecord(std::vector<uint8_t>& input, int senderByte, const std::vector<uint8_t>& datagram,
                         uint8_t step) {
    input.push_back(static_cast<uint8_t>(senderByte));
    std::vector<uint8_t> bytes(datagram.begin(), datagram.begin() + static_cast<std::ptrdiff_t>(std::min<size_t>(datagram.size(), 764)));
    if (bytes.size() < 255) {
        input.push_back(static_cast<uint8_t>(bytes.size()));
    } else {
        if ((bytes.size() - 255) % 2) bytes.push_back(0);  // a zero byte more ends any datagram harmlessly
        input.push_back(255);
        input.push_back(static_cast<uint8_t>((bytes.size() - 255) / 2));
    }
    input.insert(input.end(), bytes.begin(), bytes.end());
    input.push_back(step);
}

// The log stays quiet: refusals are expected by the thousand.
inline void QuietLog() {
    static const bool quiet = [] {
        DebugLog_SetSink([](const char*) {});
        return true;
    }();
    (void)quiet;
}

// The clock the peers read, in microseconds; the records step it.
inline int64_t gNow = 1'000'000'000;

// Once per run for the peer targets: a quiet log, the records' clock, and the
// shared string tables held for the whole run, so that no peer's end rebuilds them.
inline void PreparePeerRun() {
    static const bool ready = [] {
        QuietLog();
        KitClock_SetSource([]() -> int64_t { return gNow; });
        HuffmanStringCodec::AddReference();
        SharedStringTable::AddReference();
        return true;
    }();
    (void)ready;
}

// A peer that runs in the caller's thread with no socket, what it sends going to sink.
inline void MakeSocketless(RakPeer& peer, const ProtocolSettings& settings, DatagramSender* sink) {
    peer.SetProtocolSettings(settings);
    peer.SetNetworkThreadEnabled(false);
    peer.SetDatagramSender(sink);
    peer.SetSocketless(true);
}

// Hands the bytes to the peer as a datagram from that sender (none when empty).
inline void Feed(RakPeer& peer, const PeerAddress& from, std::vector<uint8_t>& bytes) {
    if (!bytes.empty())
        peer.HandleIncomingDatagram(from.binaryAddress, from.port, bytes.data(), static_cast<int>(bytes.size()));
}

// One pass of the peer and every packet it has for the caller, released unread.
inline void Drain(RakPeer& peer) {
    peer.UpdateCycle();
    while (Packet* packet = peer.Receive()) peer.ReleasePacket(packet);
}

// A record as it arrives: its datagram, the clock's step, then a pass of the peer.
inline void FeedRecord(RakPeer& peer, DatagramRecord& record) {
    Feed(peer, *record.sender, record.bytes);
    gNow += record.clockStep;
    Drain(peer);
}

// Frames the bytes in place as the connection's cipher sends them.
inline void Frame(DatagramCipher& cipher, std::vector<uint8_t>& bytes) {
    const int length = static_cast<int>(bytes.size());
    bytes.resize(bytes.size() + DatagramCipher::kMaxGrowth);
    int framed = 0;
    if (!cipher.Encrypt(bytes.data(), length, &framed)) __builtin_trap();
    bytes.resize(static_cast<size_t>(framed));
}

// A layer that has sent one reliable message, so that acknowledgements have
// something to match.
inline void SendFirstMessage(ReliabilityLayer& layer, const PeerAddress& peer, int64_t now) {
    uint8_t seed = 1;
    layer.Send(&seed, 8, 0, ReliabilityLayer::kReliable, 0, true, 576, now);
    layer.Update(0, peer, 576, now + 1'000'000, {});
}

// Every message the layer has finished, each touched at its last byte, then a pass.
inline void DrainLayer(ReliabilityLayer& layer, const PeerAddress& peer, int64_t now) {
    uint8_t* out = nullptr;
    while (int bits = layer.Receive(&out)) {
        volatile uint8_t last = out[(bits - 1) / 8];
        (void)last;
        delete[] out;
    }
    layer.Update(0, peer, 576, now, {});
}

}  // namespace fuzzing
