/*
 * Forge packs an optional ack list and a run of messages into datagram bytes, and Parse takes such
 * bytes apart again into the same structs, so tests can feed a layer by hand and check what it
 * sends. CapturedSender collects the layer's output for Parse. LayerTest ties a layer to the
 * global clock gNow, which moves when a test calls Run or sets it, so timing does not depend on
 * real time.
 */
#pragma once
// Test support for the reliability layer: a datagram sink, a virtual clock, a
// forger and parser of the datagram layout written independently of the layer, and
// a fixture of one layer on that clock.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/KitClock.h"
#include "transport/ReliabilityLayer.h"

namespace reltest {

inline int64_t gNow = 1'000'000'000;
inline int64_t VirtualNow() { return gNow; }

// Copies the bytes of each datagram, so a capture stays valid after the caller reuses its buffer.
struct CapturedSender : DatagramSender {
    std::vector<std::vector<uint8_t>> datagrams;
    void SendDatagram(int, const uint8_t* bytes, int length, const PeerAddress&) override {
        datagrams.emplace_back(bytes, bytes + length);
    }
};

// Both ends belong to the range: one with equal ends stands for a single number and goes on the
// wire as that number alone.
struct WireRange {
    uint16_t minimum;
    uint16_t maximum;
    bool operator==(const WireRange&) const = default;
};

struct WireMessage {
    uint16_t number = 0;
    int kind = ReliabilityLayer::kReliable;
    int channel = 0;
    uint16_t index = 0;
    bool split = false;
    uint16_t splitId = 0;
    uint32_t splitIndex = 0;
    uint32_t splitCount = 0;
    // Setting it lets a test announce a bit count that is not a whole number of bytes, such as 13
    // with two bytes of data.
    int bits = -1;  // -1: 8 x data size
    std::vector<uint8_t> data;
};

inline bool HasOrdering(int kind) { return kind == 7 || kind == 9 || kind == 10; }

// A nullopt ack list writes a single 0 bit, while an empty list writes a 1 bit and a count of
// zero, so the two give different datagrams. The bit count is cut to 16 bits, so with bits at -1
// the data must stay below 8192 bytes.
inline std::vector<uint8_t> Forge(const std::optional<std::vector<WireRange>>& acks,
                                  const std::vector<WireMessage>& messages) {
    BitStream s;
    if (acks) {
        s.WriteBitOne();
        BitStream_WritePackedU16(s, static_cast<uint16_t>(acks->size()));
        for (const WireRange& r : *acks) {
            if (r.minimum == r.maximum) {
                s.WriteBitOne();
                BitStream_WriteU16(s, r.minimum);
            } else {
                s.WriteBitZero();
                BitStream_WriteU16(s, r.minimum);
                BitStream_WriteU16(s, r.maximum);
            }
        }
    } else {
        s.WriteBitZero();
    }
    for (const WireMessage& m : messages) {
        BitStream_WriteU16(s, m.number);
        const uint8_t kind = static_cast<uint8_t>(m.kind);
        s.WriteBits(&kind, 4, true);
        if (HasOrdering(m.kind)) {
            const uint8_t channel = static_cast<uint8_t>(m.channel);
            s.WriteBits(&channel, 5, true);
            BitStream_WriteU16(s, m.index);
        }
        if (m.split) {
            s.WriteBitOne();
            BitStream_WriteU16(s, m.splitId);
            BitStream_WritePackedU32(s, m.splitIndex);
            BitStream_WritePackedU32(s, m.splitCount);
        } else {
            s.WriteBitZero();
        }
        const int bits = m.bits >= 0 ? m.bits : static_cast<int>(m.data.size()) * 8;
        BitStream_WritePackedU16(s, static_cast<uint16_t>(bits));
        s.WriteBytesAligned(m.data.data(), static_cast<int>(m.data.size()));
    }
    return std::vector<uint8_t>(s.GetData(), s.GetData() + s.GetNumberOfBytesUsed());
}

struct ParsedDatagram {
    bool hasAcks = false;
    std::vector<WireRange> acks;
    std::vector<WireMessage> messages;
    bool ok = true;
};

// Stops at the first field that cannot be read and clears ok. Messages completed before that point
// stay in the result, so check ok before relying on the contents.
inline ParsedDatagram Parse(const std::vector<uint8_t>& bytes) {
    ParsedDatagram out;
    BitStream s(bytes.data(), static_cast<int>(bytes.size()), false);
    if (s.GetNumberOfUnreadBits() < 1) {
        out.ok = false;
        return out;
    }
    out.hasAcks = s.ReadBit() != 0;
    if (out.hasAcks) {
        uint16_t count = 0;
        out.ok = BitStream_ReadPackedU16(s, &count);
        for (int i = 0; out.ok && i < count; ++i) {
            WireRange r{};
            out.ok = s.GetNumberOfUnreadBits() > 0;
            const bool single = out.ok && s.ReadBit();
            out.ok = out.ok && BitStream_ReadU16(s, &r.minimum);
            r.maximum = r.minimum;
            if (!single) out.ok = out.ok && BitStream_ReadU16(s, &r.maximum);
            out.acks.push_back(r);
        }
    }
    // A message needs at least its 16-bit number. Fewer bits left over, such as the padding after
    // an ack-only datagram, end the loop without clearing ok.
    while (out.ok && s.GetNumberOfUnreadBits() >= 16) {
        WireMessage m;
        uint8_t kind = 0, channel = 0;
        uint16_t bits = 0;
        out.ok = BitStream_ReadU16(s, &m.number) && s.ReadBits(&kind, 4, true);
        m.kind = kind;
        if (out.ok && HasOrdering(kind)) {
            out.ok = s.ReadBits(&channel, 5, true) && BitStream_ReadU16(s, &m.index);
            m.channel = channel;
        }
        out.ok = out.ok && s.GetNumberOfUnreadBits() > 0;
        m.split = out.ok && s.ReadBit();
        if (out.ok && m.split)
            out.ok = BitStream_ReadU16(s, &m.splitId) && BitStream_ReadPackedU32(s, &m.splitIndex) &&
                     BitStream_ReadPackedU32(s, &m.splitCount);
        out.ok = out.ok && BitStream_ReadPackedU16(s, &bits);
        m.bits = bits;
        // Rounds up to whole bytes: 13 bits give (13 + 7) / 8 = 2. A count of 0 gives no bytes and
        // is refused on the next line.
        m.data.resize((bits + 7) / 8);
        out.ok = out.ok && bits > 0 && s.ReadBytesAligned(m.data.data(), static_cast<int>(m.data.size()));
        if (out.ok) out.messages.push_back(m);
    }
    return out;
}

inline std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> out;
    for (int v : values) out.push_back(static_cast<uint8_t>(v));
    return out;
}

inline std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char* digits = "0123456789ABCDEF";
    std::string out;
    for (uint8_t b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

inline const PeerAddress kPeer{0x0100007F, 7777};

// One layer sending into sink, on the virtual clock from 1'000'000'000 us.
class LayerTest : public testing::Test {
protected:
    void SetUp() override {
        gNow = 1'000'000'000;
        KitClock_SetSource(VirtualNow);
        layer = std::make_unique<ReliabilityLayer>();
        layer->SetDatagramSender(&sink);
    }
    void TearDown() override { KitClock_SetSource(nullptr); }

    // Advances the clock in steps, updating the layer after each.
    void Run(int64_t duration, int64_t step = 5000) {
        // Rounds up to whole steps: Run(12000) makes three updates and moves the clock by 15000.
        // The step must be positive or the loop does not end.
        for (int64_t t = 0; t < duration; t += step) {
            gNow += step;
            layer->Update(0, kPeer, 576, gNow, {});
        }
    }

    // Declared before layer and so destroyed after it, because the layer is given a pointer to
    // this sink.
    CapturedSender sink;
    std::unique_ptr<ReliabilityLayer> layer;
};

}  // namespace reltest
