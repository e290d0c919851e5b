// Server calls whose handlers come later: decoded in full with bounds, refused
// with a log line when short, out of their pool or over-long; every server call
// registered; the net game's pools.

#include <gtest/gtest.h>

#include "platform/ui/RunLoop.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetObjectPools.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetTextPools.h"
#include "netgame/NetVehiclePool.h"
#include "netgame/NetWorldPools.h"
#include "platform/ui/RunLoop.h"
#include "src/core/CountedLogLine.h"
#include "src/core/DebugLog.h"
#include "tests/netgame/NetGameTestSupport.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"
#include "transport/RakClient.h"
#include "transport/RpcHandlerTable.h"

namespace {

using nettest::CaptureLog;
using nettest::gLog;

uint32_t Bits(float f) {
    uint32_t b;
    memcpy(&b, &f, sizeof b);
    return b;
}

// A parameter block as the server writes it.
struct Block {
    BitStream s;
    RpcParameters Params() {
        return RpcParameters{s.GetData(), static_cast<uint32_t>(s.GetNumberOfBitsUsed()), UNASSIGNED_ADDRESS,
                             nullptr, nullptr};
    }
    Block& u8(uint8_t v) { BitStream_WriteU8(s, v); return *this; }
    Block& u16(uint16_t v) { BitStream_WriteU16(s, v); return *this; }
    Block& u32(uint32_t v) { BitStream_WriteU32(s, v); return *this; }
    Block& f32(float v) { return u32(Bits(v)); }
    Block& bit(bool v) {
        v ? s.WriteBitOne() : s.WriteBitZero();
        return *this;
    }
    Block& bytes(const std::string& b) {
        if (!b.empty()) s.WriteBytes(reinterpret_cast<const uint8_t*>(b.data()), static_cast<int>(b.size()));
        return *this;
    }
    Block& text8(const std::string& t) { return u8(static_cast<uint8_t>(t.size())).bytes(t); }
    // Huffman-coded, as dialogs and labels carry their texts.
    Block& huff(const std::string& t) {
        HuffmanStringCodec::Instance()->EncodeString(t.data(), static_cast<int>(t.size()), s, 0);
        return *this;
    }
};

// The codec exists while a peer does; these tests decode without one.
struct CodecReference {
    CodecReference() { HuffmanStringCodec::AddReference(); }
    ~CodecReference() { HuffmanStringCodec::RemoveReference(); }
};

std::string VehicleRecord(uint16_t id) {
    std::string record(172, '\0');
    record[0] = static_cast<char>(id & 0xFF);
    record[1] = static_cast<char>(id >> 8);
    record[2] = 0x90;  // model 400
    record[3] = 0x01;
    return record;
}

// The record with a float at a byte offset.
std::string VehicleRecordWith(uint16_t id, size_t offset, float value) {
    std::string record = VehicleRecord(id);
    const uint32_t bits = Bits(value);
    for (int i = 0; i < 4; ++i) record[offset + i] = static_cast<char>(bits >> (8 * i));
    return record;
}

TEST(ServerCallTable, DecodesAWholeBlockInItsLayoutOrder) {
    Block b;  // RPC_CHAT_BUBBLE: player, colour, distance, duration, u8 text
    BitStream_WriteU16(b.s, 1003);
    BitStream_WriteU32(b.s, 0xFF00FF00);
    BitStream_WriteU32(b.s, 0x42C80000);
    BitStream_WriteU32(b.s, 5000);
    BitStream_WriteU8(b.s, 3);
    b.s.WriteBytes(reinterpret_cast<const uint8_t*>("\xCF\xF0\xE8"), 3);
    RpcParameters p = b.Params();
    NetCallFields f;
    ASSERT_TRUE(NetGame_DecodeCallForTest(59, &p, &f));
    EXPECT_EQ(f.values, (std::vector<uint32_t>{1003, 0xFF00FF00, 0x42C80000, 5000}));
    EXPECT_EQ(f.texts, (std::vector<std::string>{"\xCF\xF0\xE8"}));
}

TEST(ServerCallTable, RefusesShortBlocksIdsBeyondTheirPoolAndOverLongTexts) {
    struct Case {
        const char* what;
        uint8_t id;
        std::vector<uint8_t> bytes;
        const char* logged;
    };
    const std::vector<Case> cases = {
        {"vehicle id 2000", 165, {0xD0, 0x07}, "beyond its pool of 2000"},
        {"player id 1004", 138, {0xEC, 0x03, 0x00}, "beyond its pool of 1004"},
        {"map icon slot 100", 144, {100}, "beyond its pool of 100"},
        {"object id 1000", 47, {0xE8, 0x03}, "beyond its pool of 1000"},
        {"one byte of a u16", 165, {0x01}, "too short"},
        {"text shorter than its length", 11, {0x01, 0x00, 5, 'a', 'b'}, "too short"},
        {"name over 24 bytes", 11, {0x01, 0x00, 25}, "over its limit of 24"},
        {"screen text over 512 bytes", 73, {0, 0, 0, 0, 0, 0, 0, 0, 0x01, 0x02, 0, 0}, "over its limit of 512"},
        {"empty block for a call with fields", 29, {}, "too short"},
    };
    DebugLog_SetSink(CaptureLog);
    for (const Case& c : cases) {
        // Each case as the first of its kind: the refusals are counted per kind.
        CountedLogLine_Flush();
        gLog.clear();
        Block b;
        if (!c.bytes.empty()) b.s.WriteBytes(c.bytes.data(), static_cast<int>(c.bytes.size()));
        RpcParameters p = b.Params();
        NetCallFields f;
        EXPECT_FALSE(NetGame_DecodeCallForTest(c.id, &p, &f)) << c.what;
        ASSERT_EQ(gLog.size(), 1u) << c.what;
        EXPECT_NE(gLog[0].find(c.logged), std::string::npos) << c.what << ": " << gLog[0];
        EXPECT_EQ(gLog[0].rfind("[Error]: ", 0), 0u) << c.what;
    }
    DebugLog_SetSink(nullptr);
}

// Calls whose layout depends on their own fields: a good block decodes to the
// fields the handler will get; every kind of bad block is refused with one line.
struct DecodeCase {
    const char* what;
    uint8_t id;
    std::function<void(Block&)> build;
    std::vector<uint32_t> values;
    std::vector<std::string> texts;
    const char* logged = nullptr;  // an error line the good block still writes
};

std::vector<DecodeCase> GoodCases() {
    const std::string rec1999 = VehicleRecord(1999), rec0 = VehicleRecord(0), rec5 = VehicleRecord(5),
                      rec7 = VehicleRecord(7);
    const std::string t163(163, 'T'), r63(63, '\0');
    const std::string head = "{ \"t\" : 1, \"n\" : \"A\"";
    return {
        {"vehicle with components, remap and a two-line plate (second line cut to 31)", RPC_VEHICLE_CREATE,
         [=](Block& b) {
             b.bytes(rec1999).u8(2).u16(1009).u16(4000).text8("remap1").u8(1).text8("AB123").text8(std::string(40, 'x'));
         },
         {1999, 2, 1009, 4000, 1}, {rec1999, "remap1", "AB123", std::string(31, 'x')}},
        {"vehicle with plate kind 0 reads no plate text", RPC_VEHICLE_CREATE,
         [=](Block& b) { b.bytes(rec0).u8(0).u8(0).u8(0); }, {0, 0, 0}, {rec0, ""}},
        {"vehicle with a one-line plate kind", RPC_VEHICLE_CREATE,
         [=](Block& b) { b.bytes(rec5).u8(0).text8("").u8(3).text8("A1"); }, {5, 0, 3}, {rec5, "", "A1"}},
        {"vehicle with an over-long remap name keeps record and components only", RPC_VEHICLE_CREATE,
         [=](Block& b) { b.bytes(rec7).u8(1).u16(1010).text8(std::string(32, 'm')).u8(1); }, {7, 1, 1010}, {rec7},
         "remap name of 32 bytes over its limit of 31"},
        {"dialog", RPC_SHOW_DIALOG,
         [](Block& b) { b.u16(7).u8(2).text8("Title").text8("OK").text8("").huff("hello there"); }, {7, 2},
         {"Title", "OK", "", "hello there"}},
        {"dialog title length above 163 counts as 163", RPC_SHOW_DIALOG,
         [=](Block& b) { b.u16(1).u8(0).u8(200).bytes(t163).text8("Yes").text8("No").huff("body"); }, {1, 0},
         {t163, "Yes", "No", "body"}},
        {"dialog with an empty title reads no body", RPC_SHOW_DIALOG,
         [](Block& b) { b.u16(3).u8(1).text8("").text8("a").text8("b"); }, {3, 1}, {"", "a", "b"}},
        {"3D label", RPC_LABEL_CREATE,
         [](Block& b) {
             b.u16(3051).u32(0xFFAABBCC).f32(1).f32(2).f32(3).f32(50).u8(1).u16(0xFFFF).u16(12).huff("Label text");
         },
         {3051, 0xFFAABBCC, Bits(1), Bits(2), Bits(3), Bits(50), 1, 0xFFFF, 12}, {"Label text"}},
        {"label text longer than its buffer is cut to 4095", RPC_LABEL_UPDATE_TEXT,
         [](Block& b) { b.u16(0).u32(5).huff(std::string(5000, 'e')); }, {0, 5}, {std::string(4095, 'e')}},
        {"player list of three entries and spare bits", RPC_PLAYER_LIST,
         [](Block& b) {
             b.u16(0).u32(10).u32(50).u16(1003).u32(2).u32(80).u16(7).u32(1).u32(30);
             for (int i = 0; i < 7; ++i) b.bit(true);
         },
         {0, 10, 50, 1003, 2, 80, 7, 1, 30}, {}},
        {"empty player list", RPC_PLAYER_LIST, [](Block&) {}, {}, {}},
        {"text draw whose text is cut to 1023 bytes", RPC_TEXTDRAW_SHOW,
         [=](Block& b) { b.u16(4095).bytes(r63).u16(1500).bytes(std::string(1500, 'a')); }, {4095},
         {r63, std::string(1023, 'a')}},
        {"text-draw text cut to 799 bytes", RPC_TEXTDRAW_SET_TEXT,
         [](Block& b) { b.u16(1).u16(900).bytes(std::string(900, 'a')); }, {1}, {std::string(799, 'a')}},
        {"object not attached", RPC_OBJECT_CREATE,
         [](Block& b) { b.u16(999).u32(1337).f32(1).f32(2).f32(3).f32(0).f32(0).f32(90).u32(0).u8(0).u16(0).u16(0); },
         {999, 1337, Bits(1), Bits(2), Bits(3), 0, 0, Bits(90), 0, 0, 0, 0}, {}},
        {"object attached to vehicle id 2000 carries its offset", RPC_OBJECT_CREATE,
         [](Block& b) {
             b.u16(1).u32(7).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u32(0).u8(0).u16(2000).u16(0);
             b.f32(1).f32(2).f32(3).f32(4).f32(5).f32(6);
         },
         {1, 7, 0, 0, 0, 0, 0, 0, 0, 0, 2000, 0, Bits(1), Bits(2), Bits(3), Bits(4), Bits(5), Bits(6)}, {}},
        {"stream at a position", RPC_AUDIO_STREAM_PLAY,
         [](Block& b) { b.u32(3).text8("http://radio").u32(1).f32(0.5f).bit(true).u8(0).f32(1).f32(2).f32(3); },
         {3, 1, Bits(0.5f), 1, 0, Bits(1), Bits(2), Bits(3)}, {"http://radio"}},
        {"stream without position", RPC_AUDIO_STREAM_PLAY,
         [](Block& b) { b.u32(4).text8("a.mp3").u32(0).f32(1).bit(false); }, {4, 0, Bits(1), 0}, {"a.mp3"}},
        {"stream on a player", RPC_AUDIO_STREAM_PLAY,
         [](Block& b) { b.u32(4).text8("a").u32(0).f32(1).bit(true).u8(1).u16(1003); }, {4, 0, Bits(1), 1, 1, 1003},
         {"a"}},
        {"stream with an unknown attach kind", RPC_AUDIO_STREAM_PLAY,
         [](Block& b) { b.u32(4).text8("a").u32(0).f32(1).bit(true).u8(9); }, {4, 0, Bits(1), 1, 9}, {"a"}},
        {"stream control: resume", RPC_AUDIO_STREAM_CONTROL, [](Block& b) { b.u32(2).u8(1).u8(3); }, {2, 1, 3}, {}},
        {"stream control: position", RPC_AUDIO_STREAM_CONTROL,
         [](Block& b) { b.u32(2).u8(4).f32(1).f32(2).f32(3); }, {2, 4, Bits(1), Bits(2), Bits(3)}, {}},
        {"stream control: loop", RPC_AUDIO_STREAM_CONTROL, [](Block& b) { b.u32(2).u8(7).bit(true); }, {2, 7, 1}, {}},
        {"stream control: remove all", RPC_AUDIO_STREAM_CONTROL, [](Block& b) { b.u32(0xFFFFFFFF).u8(0); },
         {0xFFFFFFFF, 0}, {}},
        {"vehicle toner colours", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1999).u8(0).u32(1).u32(2).u32(3).u32(4); },
         {1999, 0, 1, 2, 3, 4}, {}},
        {"vehicle remap", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(5).u8(12).text8("remap"); }, {5, 12}, {"remap"}},
        {"vehicle fuel and mileage", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(5).u8(14).u32(80).f32(12345); },
         {5, 14, 80, Bits(12345)}, {}},
        {"vehicle property without a value", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(5).u8(11); }, {5, 11}, {}},
        {"vehicle engine sound", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(5).u8(24).u16(7); }, {5, 24, 7}, {}},
        {"custom: donation limits", RPC_CUSTOM, [](Block& b) { b.u8(28).u16(2).u16(3).u16(10).u16(5).u16(0); },
         {28, 2, 3, 10, 5, 0}, {}},
        {"custom: trunk items of both forms", RPC_CUSTOM,
         [=](Block& b) { b.u8(36).text8(head).u16(2).u16(51).u16(4).text8("Keys").u16(7).u16(1).u16(9); },
         {36, 2, 51, 4, 7, 1, 9}, {head, "Keys"}},
        {"custom: HUD switch without its bit", RPC_CUSTOM, [](Block& b) { b.u8(16); }, {16}, {}},
        {"custom: HUD switch", RPC_CUSTOM, [](Block& b) { b.u8(16).bit(true).u32(0); }, {16, 1, 0}, {}},
        {"custom: two-line plate", RPC_CUSTOM, [](Block& b) { b.u8(7).u16(12).u8(1).text8("A").text8("B"); },
         {7, 12, 1}, {"A", "B"}},
        {"custom: plate kind 0 reads no text", RPC_CUSTOM, [](Block& b) { b.u8(7).u16(12).u8(0); }, {7, 12, 0}, {}},
        {"custom: route target off", RPC_CUSTOM, [](Block& b) { b.u8(26).u32(0); }, {26, 0}, {}},
        {"custom: chat line", RPC_CUSTOM, [](Block& b) { b.u8(1).u32(0xFF0000FF).u32(5).bytes("hello"); },
         {1, 0xFF0000FF}, {"hello"}},
        {"custom: family list", RPC_CUSTOM, [](Block& b) { b.u8(29).u16(1).text8("Fam").u8(1).u8(2); },
         {29, 1, 1, 2}, {"Fam"}},
        {"custom: an ignored sub-type", RPC_CUSTOM, [](Block& b) { b.u8(9); }, {9}, {}},
        {"a joined player's name cut to 24 bytes", RPC_PLAYER_JOINED,
         [](Block& b) { b.u16(5).u32(0).u8(0).text8(std::string(30, 'n')); }, {5, 0, 0}, {std::string(24, 'n')}},
        {"weather 8 of the time cycle's 22", RPC_SET_WEATHER, [](Block& b) { b.u8(8); }, {8}, {}},
        {"weather 21, the last", RPC_SET_WEATHER, [](Block& b) { b.u8(21); }, {21}, {}},
        {"the strongest suspension", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1).u8(1).f32(10); },
         {1, 1, Bits(10)}, {}},
        {"suspension of the model's own", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1).u8(1).f32(-1); },
         {1, 1, Bits(-1)}, {}},
        {"fuel 999 and a distance reading", RPC_VEHICLE_SET_PROPERTY,
         [](Block& b) { b.u16(1).u8(14).u32(999).f32(1e6f); }, {1, 14, 999, Bits(1e6f)}, {}},
        {"a place on the world's edge", RPC_SET_POSITION, [](Block& b) { b.f32(4000).f32(-4000).f32(0); },
         {Bits(4000), Bits(-4000), 0}, {}},
    };
}

std::vector<DecodeCase> BadCases() {
    const std::string rec1 = VehicleRecord(1), r63(63, '\0');
    return {
        {"vehicle record id 2000", RPC_VEHICLE_CREATE, [](Block& b) { b.bytes(VehicleRecord(2000)).u8(0).u8(0).u8(0); },
         {}, {}, "beyond its pool of 2000"},
        {"vehicle record cut short", RPC_VEHICLE_CREATE, [](Block& b) { b.bytes(std::string(100, '\0')); }, {}, {},
         "too short"},
        {"vehicle components missing", RPC_VEHICLE_CREATE, [=](Block& b) { b.bytes(rec1).u8(3).u16(1).u16(2); }, {}, {},
         "too short"},
        {"vehicle plate text shorter than its length", RPC_VEHICLE_CREATE,
         [=](Block& b) { b.bytes(rec1).u8(0).u8(0).u8(2).u8(5).bytes("ab"); }, {}, {}, "too short"},
        {"dialog body longer than the block", RPC_SHOW_DIALOG,
         [](Block& b) {
             b.u16(1).u8(0).text8("T").text8("").text8("");
             BitStream_WritePackedU16(b.s, 500);
         },
         {}, {}, "too short"},
        {"dialog title shorter than its clamped length", RPC_SHOW_DIALOG,
         [](Block& b) { b.u16(1).u8(0).u8(200).bytes("0123456789"); }, {}, {}, "too short"},
        {"label id 3052", RPC_LABEL_CREATE,
         [](Block& b) { b.u16(3052).u32(0).f32(0).f32(0).f32(0).f32(0).u8(0).u16(0).u16(0).huff("x"); }, {}, {},
         "beyond its pool of 3052"},
        {"label update without its text", RPC_LABEL_UPDATE_TEXT, [](Block& b) { b.u16(1).u32(0); }, {}, {},
         "too short"},
        {"player list entry of id 1004", RPC_PLAYER_LIST, [](Block& b) { b.u16(1).u32(0).u32(0).u16(1004).u32(0).u32(0); },
         {}, {}, "beyond its pool of 1004"},
        {"text draw id 4096", RPC_TEXTDRAW_SHOW, [=](Block& b) { b.u16(4096).bytes(r63).u16(0); }, {}, {},
         "beyond its pool of 4096"},
        {"text-draw text shorter than its length", RPC_TEXTDRAW_SHOW,
         [=](Block& b) { b.u16(1).bytes(r63).u16(10).bytes("abc"); }, {}, {}, "too short"},
        {"object id 1000", RPC_OBJECT_CREATE,
         [](Block& b) { b.u16(1000).u32(1).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u32(0).u8(0).u16(0).u16(0); }, {},
         {}, "beyond its pool of 1000"},
        {"object attachment missing", RPC_OBJECT_CREATE,
         [](Block& b) { b.u16(1).u32(1).f32(0).f32(0).f32(0).f32(0).f32(0).f32(0).u32(0).u8(0).u16(5).u16(0); }, {}, {},
         "too short"},
        {"stream on vehicle id 2000", RPC_AUDIO_STREAM_PLAY,
         [](Block& b) { b.u32(1).text8("a").u32(0).f32(1).bit(true).u8(2).u16(2000); }, {}, {},
         "beyond its pool of 2000"},
        {"stream name shorter than its length", RPC_AUDIO_STREAM_PLAY, [](Block& b) { b.u32(1).u8(10).bytes("abc"); },
         {}, {}, "too short"},
        {"stream control on player id 1004", RPC_AUDIO_STREAM_CONTROL, [](Block& b) { b.u32(1).u8(5).u16(1004); }, {},
         {}, "beyond its pool of 1004"},
        {"vehicle remap name of 40 bytes", RPC_VEHICLE_SET_PROPERTY,
         [](Block& b) { b.u16(1).u8(12).text8(std::string(40, 'm')); }, {}, {}, "over its limit of 31"},
        {"vehicle property for id 2000", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(2000).u8(15).u8(1); }, {}, {},
         "beyond its pool of 2000"},
        {"neon colours missing one", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1).u8(9).u32(1).u32(2); }, {}, {},
         "too short"},
        {"custom chat line of 128000 bytes", RPC_CUSTOM, [](Block& b) { b.u8(1).u32(0).u32(128000); }, {}, {},
         "over its limit of 127999"},
        {"custom plate for vehicle id 2000", RPC_CUSTOM, [](Block& b) { b.u8(7).u16(2000).u8(6); }, {}, {},
         "beyond its pool of 2000"},
        {"custom list shorter than its count", RPC_CUSTOM, [](Block& b) { b.u8(29).u16(2).text8("A").u8(1).u8(2); }, {},
         {}, "too short"},
        {"custom trunk item text cut short", RPC_CUSTOM,
         [](Block& b) { b.u8(36).text8("{").u16(1).u16(52).u16(0).u8(9).bytes("ab"); }, {}, {}, "too short"},
        {"custom without its sub-type", RPC_CUSTOM, [](Block&) {}, {}, {}, "too short"},
        // Numbers outside their ranges.
        {"suspension force 1e30", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1).u8(1).f32(1e30f); }, {}, {},
         "suspension force of 1e+30 outside -1 to 10"},
        {"suspension force 1000", RPC_VEHICLE_SET_PROPERTY, [](Block& b) { b.u16(1).u8(1).f32(1000); }, {}, {},
         "suspension force of 1000"},
        {"suspension bias that is not a number", RPC_VEHICLE_SET_PROPERTY,
         [](Block& b) { b.u16(1).u8(2).f32(std::nanf("")); }, {}, {}, "suspension bias of nan"},
        {"fuel beyond the speedometer's digits", RPC_VEHICLE_SET_PROPERTY,
         [](Block& b) { b.u16(1).u8(14).u32(1000).f32(0); }, {}, {}, "fuel of 1000 outside 0 to 999"},
        {"a vehicle's speed of 1e30", RPC_SET_VEHICLE_VELOCITY, [](Block& b) { b.u8(0).f32(0).f32(1e30f).f32(0); },
         {}, {}, "speed of 1e+30"},
        {"map icon sprite 255", RPC_MAP_ICON_SET,
         [](Block& b) { b.u8(3).f32(1).f32(2).f32(3).u8(255).u32(0xFF0000FF).u8(1); }, {}, {},
         "map icon of 255 outside 0 to 63"},
        {"checkpoint size -5", RPC_CHECKPOINT_SET, [](Block& b) { b.f32(1).f32(2).f32(3).f32(-5); }, {}, {},
         "size of -5"},
        {"checkpoint size 1e30", RPC_CHECKPOINT_SET, [](Block& b) { b.f32(1).f32(2).f32(3).f32(1e30f); }, {}, {},
         "size of 1e+30"},
        {"zone corner at 1e38", RPC_ZONE_CREATE, [](Block& b) { b.u16(1).f32(0).f32(0).f32(1e38f).f32(10).u32(0); },
         {}, {}, "place of 1e+38"},
        {"object at -1e38", RPC_OBJECT_CREATE,
         [](Block& b) { b.u16(1).u32(1).f32(-1e38f).f32(0).f32(0).f32(0).f32(0).f32(0).u32(0).u8(0).u16(0).u16(0); },
         {}, {}, "place of -1e+38"},
        {"weather 22 beyond the time cycle's", RPC_SET_WEATHER, [](Block& b) { b.u8(22); }, {}, {},
         "weather of 22 outside 0 to 21"},
        {"a vehicle record with suspension force 1e30", RPC_VEHICLE_CREATE,
         [](Block& b) { b.bytes(VehicleRecordWith(1, 68, 1e30f)).u8(0).u8(0).u8(0); }, {}, {},
         "vehicle record: suspension force of 1e+30"},
        {"a vehicle record placed outside the world", RPC_VEHICLE_CREATE,
         [](Block& b) { b.bytes(VehicleRecordWith(1, 10, 4001)).u8(0).u8(0).u8(0); }, {}, {},
         "vehicle record: place of 4001"},
        {"text-draw letters of 1e30", RPC_TEXTDRAW_SHOW,
         [](Block& b) {
             std::string record(63, '\0');
             const uint32_t bits = Bits(1e30f);
             std::memcpy(&record[1], &bits, 4);  // letter width
             b.u16(1).bytes(record).u16(0);
         },
         {}, {}, "letter size of 1e+30"},
    };
}

TEST(ServerCallTable, DecodesConditionalAndVariableLayoutsToTheirFields) {
    CodecReference codec;
    DebugLog_SetSink(CaptureLog);
    for (const DecodeCase& c : GoodCases()) {
        // Each case as the first of its kind: the refusals are counted per kind.
        CountedLogLine_Flush();
        gLog.clear();
        Block b;
        c.build(b);
        RpcParameters p = b.Params();
        NetCallFields f;
        EXPECT_TRUE(NetGame_DecodeCallForTest(c.id, &p, &f)) << c.what;
        EXPECT_EQ(f.values, c.values) << c.what;
        EXPECT_EQ(f.texts, c.texts) << c.what;
        if (c.logged) {
            ASSERT_EQ(gLog.size(), 1u) << c.what;
            EXPECT_EQ(gLog[0].rfind("[Error]: ", 0), 0u) << c.what;
            EXPECT_NE(gLog[0].find(c.logged), std::string::npos) << c.what << ": " << gLog[0];
        } else {
            EXPECT_TRUE(gLog.empty()) << c.what << ": " << (gLog.empty() ? "" : gLog[0]);
        }
    }
    DebugLog_SetSink(nullptr);
}

TEST(ServerCallTable, RefusesEveryKindOfBadConditionalBlockWithOneErrorLine) {
    CodecReference codec;
    DebugLog_SetSink(CaptureLog);
    for (const DecodeCase& c : BadCases()) {
        // Each case as the first of its kind: the refusals are counted per kind.
        CountedLogLine_Flush();
        gLog.clear();
        Block b;
        c.build(b);
        RpcParameters p = b.Params();
        NetCallFields f;
        EXPECT_FALSE(NetGame_DecodeCallForTest(c.id, &p, &f)) << c.what;
        ASSERT_EQ(gLog.size(), 1u) << c.what;
        EXPECT_EQ(gLog[0].rfind("[Error]: ", 0), 0u) << c.what;
        EXPECT_NE(gLog[0].find(c.logged), std::string::npos) << c.what << ": " << gLog[0];
    }
    // Nor is the last kind left counted for the next test.
    CountedLogLine_Flush();
    DebugLog_SetSink(nullptr);
}

TEST(ServerCallTable, RefusesCodedTextsWhileNoTextCodecExists) {
    ASSERT_EQ(HuffmanStringCodec::Instance(), nullptr);
    Block b;
    b.u16(1).u32(0);
    BitStream_WritePackedU16(b.s, 3);
    b.bit(false).bit(false).bit(false);  // "e"
    RpcParameters p = b.Params();
    NetCallFields f;
    gLog.clear();
    DebugLog_SetSink(CaptureLog);
    EXPECT_FALSE(NetGame_DecodeCallForTest(RPC_LABEL_UPDATE_TEXT, &p, &f));
    DebugLog_SetSink(nullptr);
    ASSERT_EQ(gLog.size(), 1u);
    EXPECT_NE(gLog[0].find("no text codec"), std::string::npos);
}

// Records what the net game registers with its client.
struct RegistrationRecorder : RakClient {
    std::vector<int32_t> ids;
    void RegisterRpc(const int32_t* id, RpcFunction handler) override {
        ids.push_back(*id);
        RakClient::RegisterRpc(id, handler);
    }
};

TEST(ServerCallTable, RegistersEachOfTheNinetyEightServerCallsOnce) {
    const std::set<int32_t> protocol = {
        139, 137, 138, 93,  129, 152, 94,  29,  32,  163, 107, 37,  38,  39,  164, 165, 26,  154, 61,  130,
        95,  63,  36,  58,  59,  155, 96,  106, 166, 171, 172, 173, 175, 176, 178, 174, 12,  22,  21,  145,
        134, 135, 105, 83,  68,  157, 158, 19,  153, 162, 156, 14,  66,  70,  18,  20,  65,  71,  147, 159,
        160, 91,  90,  57,  73,  86,  87,  79,  72,  11,  13,  56,  144, 124, 255, 126, 127, 161, 24,  82,
        108, 120, 121, 85,  44,  45,  47,  99,  133, 15,  67,  113, 148, 149, 41,  42,  167, 168};
    ASSERT_EQ(protocol.size(), 98u);
    RegistrationRecorder client;
    NetGame_RegisterRpcs(&client);
    EXPECT_EQ(client.ids.size(), 98u);
    EXPECT_EQ(std::set<int32_t>(client.ids.begin(), client.ids.end()), protocol);
    EXPECT_EQ(client.ids.front(), RPC_SESSION_START);
}

class NetGamePools : public nettest::NetGameFixture {};

TEST_F(NetGamePools, EveryPoolExistsEmptyWithItsSlotCountAndAResetMakesThemAgain) {
    StartGame();
    for (int pass = 0; pass < 2; ++pass) {
        ASSERT_TRUE(game->GetPlayerPool() && game->GetVehiclePool() && game->GetPickupPool() && game->GetLabelPool() &&
                    game->GetTextDrawPool() && game->GetZonePool() && game->GetServerPedPool() &&
                    game->GetObjectPool() && game->GetChatBubblePool());
        const struct {
            uint32_t slots, expected;
            bool lastInUse, beyondInRange;
        } pools[] = {
            {CNetPlayerPool::kSlots, 1004, game->GetPlayerPool()->IsInUse(1003), CNetPlayerPool::IsInRange(1004)},
            {CNetVehiclePool::kSlots, 2000, game->GetVehiclePool()->IsInUse(1999), CNetVehiclePool::IsInRange(2000)},
            {CNetPickupPool::kSlots, 4096, game->GetPickupPool()->IsInUse(4095), CNetPickupPool::IsInRange(4096)},
            {CNetLabelPool::kSlots, 3052, game->GetLabelPool()->IsInUse(3051), CNetLabelPool::IsInRange(3052)},
            {CNetTextDrawPool::kSlots, 4096, game->GetTextDrawPool()->IsInUse(4095), CNetTextDrawPool::IsInRange(4096)},
            {CNetZonePool::kSlots, 1024, game->GetZonePool()->IsInUse(1023), CNetZonePool::IsInRange(1024)},
            {CNetServerPedPool::kSlots, 1000, game->GetServerPedPool()->IsInUse(999), CNetServerPedPool::IsInRange(1000)},
            {CNetObjectPool::kSlots, 1000, game->GetObjectPool()->IsInUse(999), CNetObjectPool::IsInRange(1000)},
            {CNetChatBubblePool::kSlots, 1004, game->GetChatBubblePool()->IsInUse(1003),
             CNetChatBubblePool::IsInRange(1004)},
        };
        for (const auto& pool : pools) {
            EXPECT_EQ(pool.slots, pool.expected);
            EXPECT_FALSE(pool.lastInUse) << pool.expected;
            EXPECT_FALSE(pool.beyondInRange) << pool.expected;
        }
        // Ids far beyond a pool find nothing rather than reading past it.
        EXPECT_EQ(game->GetVehiclePool()->GetAt(70000), nullptr);
        EXPECT_EQ(game->GetPickupPool()->GetHandle(0xFFFFFFFF), CNetPickupPool::kNoPickup);
        game->ResetPools();
        EXPECT_EQ(game->GetState(), NETSTATE_POOLS_RESET);
    }
}

class ServerCallsOverTheWire : public nettest::NetGameFixture {};

// The test server's raw calls (its --call flag) follow the spawn in order.
TEST_F(ServerCallsOverTheWire, TheTestServersRawCallsReachTheClientInOrder) {
    JoinScriptOptions options;
    options.callsAfterSpawn.push_back({29, {7, 30}});   // RPC_SET_TIME
    options.callsAfterSpawn.push_back({152, {4}});      // RPC_SET_WEATHER
    options.callsAfterSpawn.push_back({94, {9}});       // RPC_SET_HOUR, after the time
    JoinAndSpawn(options);
    for (int i = 0; i < 30; ++i) Frame();
    EXPECT_EQ(game->clockHour, 9);
    EXPECT_EQ(game->clockMinute, 30);
    EXPECT_EQ(game->weather, 4);
}

TEST_F(ServerCallsOverTheWire, ACallFromTheServerReachesItsHandlerOrIsRefused) {
    JoinAndSpawn();
    gLog.clear();
    DebugLog_SetSink(CaptureLog);
    BitStream good;
    BitStream_WriteU8(good, 7);
    BitStream_WriteU8(good, 30);
    server->SendCall(29, good, Client(), 8);  // RPC_SET_TIME
    BitStream bad;
    BitStream_WriteU16(bad, 4000);
    server->SendCall(165, bad, Client(), 8);  // RPC_VEHICLE_DESTROY
    Block dialog;  // the client's peer holds the text codec
    dialog.u16(4).u8(0).text8("Info").text8("OK").text8("").huff("Welcome");
    server->SendCall(RPC_SHOW_DIALOG, dialog.s, Client(), 8);
    for (int i = 0; i < 30; ++i) Frame();
    // The dialog goes to the app's screen router on the dialog window's id; with no game
    // view in this program the router says so.
    ui::MainQueue::runDue();
    DebugLog_SetSink(nullptr);
    bool standIn = false, refused = false, dialogParked = false, dialogRouted = false;
    for (const auto& l : gLog) {
        standIn |= l.find("RPC_SET_TIME") != std::string::npos;
        dialogParked |= l.find("RPC_SHOW_DIALOG") != std::string::npos;
        dialogRouted |= l.find("screen 10 opened") != std::string::npos;
        refused |= l.find("RPC_VEHICLE_DESTROY: id 4000 beyond its pool") != std::string::npos;
    }
    // The clock call has its handler: the time is kept, nothing is left pending.
    EXPECT_FALSE(standIn);
    EXPECT_EQ(game->clockHour, 7);
    EXPECT_EQ(game->clockMinute, 30);
    EXPECT_TRUE(refused);
    EXPECT_FALSE(dialogParked);
    EXPECT_TRUE(dialogRouted);

    // A dialog with an empty title shows nothing.
    gLog.clear();
    DebugLog_SetSink(CaptureLog);
    Block untitled;
    untitled.u16(5).u8(0).text8("").text8("OK").text8("");
    server->SendCall(RPC_SHOW_DIALOG, untitled.s, Client(), 8);
    for (int i = 0; i < 30; ++i) Frame();
    ui::MainQueue::runDue();
    DebugLog_SetSink(nullptr);
    for (const auto& l : gLog)
        EXPECT_EQ(l.find("screen 10"), std::string::npos) << l;
}

}  // namespace
