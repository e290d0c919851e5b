// The call message on the wire, the handler table and dispatch.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "transport/BitStream.h"
#include "transport/RpcHandlerTable.h"

namespace {

// Reads from the most significant bit of each byte, the order of the stream: 0xA0 from bit 0 with
// a count of 3 gives "101".
std::string Bits(const uint8_t* data, int from, int count) {
    std::string out;
    for (int i = from; i < from + count; ++i) out += ((data[i / 8] >> (7 - i % 8)) & 1) ? '1' : '0';
    return out;
}

struct Seen {
    int calls = 0;
    uint32_t bits = 0;
    std::vector<uint8_t> input;
    bool hadInput = false;
    PeerAddress sender{};
    bool hadReplyStream = false;
};
// Global because handlers are plain functions that get nothing but the call's parameters. The
// fixture resets it before each test.
Seen gSeen;

void Record(RpcParameters* p) {
    ++gSeen.calls;
    gSeen.bits = p->numberOfBitsOfData;
    gSeen.hadInput = p->input != nullptr;
    // Rounds the bit count up to bytes, so 13 bits copy two. A null input gives an empty range
    // instead of arithmetic on a null pointer.
    gSeen.input.assign(p->input, p->input + (p->input ? (p->numberOfBitsOfData + 7) / 8 : 0));
    gSeen.sender = p->sender;
    gSeen.hadReplyStream = p->replyToSender != nullptr && p->replyToSender->GetNumberOfBitsUsed() == 0;
}
// Adds 100 where Record adds 1, so the shared counter tells which handler ran.
void Other(RpcParameters*) { gSeen.calls += 100; }

const PeerAddress kSender{0x0100007F, 4242};

class RpcDispatch : public testing::Test {
protected:
    void SetUp() override { gSeen = Seen{}; }
    // Passes whole bytes, so up to 7 padding bits follow the message and the bit count inside it
    // has to mark the end of the parameters.
    bool Dispatch(const BitStream& message) {
        return RpcMessage_Dispatch(message.GetData(), static_cast<uint32_t>(message.GetNumberOfBytesUsed()), table,
                                   kSender, nullptr);
    }
    RpcHandlerTable table;
};

TEST(RpcMessage, ACallWithFortyParameterBitsHasTheDocumentedLayout) {
    const uint8_t parameters[5] = {0xDE, 0xAD, 0xBE, 0xEF, 0x42};
    BitStream m;
    RpcMessage_Write(m, 93, parameters, 40, false, 0);
    ASSERT_EQ(m.GetNumberOfBitsUsed(), 16 + 12 + 40);
    EXPECT_EQ(m.GetData()[0], 20);
    EXPECT_EQ(m.GetData()[1], 93);
    // The packed count takes 12 bits: three ones for the three zero upper bytes of 40, a 0 because
    // the low byte does not fit in four bits, then that byte in full.
    EXPECT_EQ(Bits(m.GetData(), 16, 12), "1110" "00101000");
    // The parameters start at bit 28, in the middle of a byte, so they are compared as bit strings
    // and not with memcmp.
    EXPECT_EQ(Bits(m.GetData(), 28, 40), Bits(parameters, 0, 40));
}

TEST(RpcMessage, ACallWithoutParametersCarriesTwoPackedZeros) {
    BitStream m;
    RpcMessage_Write(m, 7, nullptr, 0, false, 0);
    ASSERT_EQ(m.GetNumberOfBitsUsed(), 16 + 16);
    // A packed zero is four ones, for three zero bytes and a zero upper nibble, followed by the
    // four low bits: 8 bits each, 16 for the pair.
    EXPECT_EQ(Bits(m.GetData(), 16, 16), "11110000" "11110000");
}

TEST(RpcMessage, ATimestampedCallStartsWithTheClockAndHasTheIdAtByteFive) {
    const uint8_t parameters[1] = {0xA0};
    BitStream m;
    RpcMessage_Write(m, 1, parameters, 3, true, 0x11223344);
    const uint8_t* d = m.GetData();
    EXPECT_EQ(d[0], 40);
    // The clock goes out low byte first, 0x44 at byte 1 to 0x11 at byte 4, which leaves the call
    // id at byte 5.
    EXPECT_EQ(d[1], 0x44);
    EXPECT_EQ(d[4], 0x11);
    EXPECT_EQ(d[5], 20);
    EXPECT_TRUE(RpcMessage_IsCall(d, static_cast<uint32_t>(m.GetNumberOfBytesUsed())));
    // The 20 is at byte 4, still inside the clock field, and there is no byte 5 to hold an id.
    const uint8_t shortTimestamp[5] = {40, 0, 0, 0, 20};
    EXPECT_FALSE(RpcMessage_IsCall(shortTimestamp, 5));
}

TEST_F(RpcDispatch, TheHandlerGetsExactlyTheParameterBitsLeftAligned) {
    table.Add(93, Record, false);
    // 13 bits at an odd offset in the sender's stream.
    BitStream parameters;
    parameters.WriteBitOne();
    const uint8_t value[2] = {0xB3, 0x05};
    parameters.WriteBits(value, 12, true);
    BitStream m;
    RpcMessage_Write(m, 93, parameters.GetData(), 13, false, 0);
    BitStream_WriteU8(m, 0xFF);  // trailing bytes are ignored
    ASSERT_TRUE(Dispatch(m));
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.bits, 13u);
    ASSERT_EQ(gSeen.input.size(), 2u);
    // Compares just the 13 announced bits; the last three bits of the second byte are left
    // unchecked.
    EXPECT_EQ(Bits(gSeen.input.data(), 0, 13), Bits(parameters.GetData(), 0, 13));
    EXPECT_EQ(gSeen.sender, kSender);
    EXPECT_TRUE(gSeen.hadReplyStream);
}

TEST_F(RpcDispatch, ACallWithoutParametersReachesItsHandlerWithNoInput) {
    table.Add(5, Record, false);
    BitStream m;
    // Also takes the timestamped form through dispatch, where the id follows the clock.
    RpcMessage_Write(m, 5, nullptr, 0, true, 99);
    ASSERT_TRUE(Dispatch(m));
    EXPECT_EQ(gSeen.calls, 1);
    EXPECT_EQ(gSeen.bits, 0u);
    EXPECT_FALSE(gSeen.hadInput);
}

TEST_F(RpcDispatch, DropsCallsItCannotHonour) {
    table.Add(9, Record, false);
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    // 16 bits of ids, 12 of packed count and 60 ones make 88 bits, exactly 11 bytes, so no padding
    // adds to what is there.
    BitStream shortBlock;  // announces 100 bits, holds 60
    BitStream_WriteU8(shortBlock, 20);
    BitStream_WriteU8(shortBlock, 9);
    BitStream_WritePackedU32(shortBlock, 100);
    for (int i = 0; i < 60; ++i) shortBlock.WriteBitOne();
    // Well formed in itself, so the lookup of id 10 is what has to fail; the table holds 9 alone.
    BitStream unknown;
    RpcMessage_Write(unknown, 10, nullptr, 0, false, 0);
    const std::vector<Case> cases = {
        {"fewer bits than announced",
         std::vector<uint8_t>(shortBlock.GetData(), shortBlock.GetData() + shortBlock.GetNumberOfBytesUsed())},
        {"unknown id", std::vector<uint8_t>(unknown.GetData(), unknown.GetData() + unknown.GetNumberOfBytesUsed())},
        {"no bit count", {20, 9}},
        {"no id", {20}},
        {"nothing after a non-zero count", {20, 9, 0x20}},  // 0, then 8 bits of 0x20's tail: a count of 1 and no bits
        {"not a call", {21, 9, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(RpcMessage_Dispatch(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), table, kSender,
                                         nullptr))
            << c.what;
    }
    EXPECT_EQ(gSeen.calls, 0);
}

TEST(RpcHandlerTableRules, KeepsTheFirstHandlerAndReusesFreedSlots) {
    RpcHandlerTable table;
    table.Add(1, Record, false);
    table.Add(2, Record, false);
    // The id is already taken, so this call leaves both the record and the slot count as they
    // were.
    table.Add(1, Other, false);
    EXPECT_EQ(table.RecordAt(table.IndexOf(1))->handler, &Record);
    EXPECT_EQ(table.IndexOf(2), 1);
    table.Remove(1);
    EXPECT_EQ(table.IndexOf(1), RpcHandlerTable::kNotFound);
    // Removal empties slot 0 without moving id 2 out of slot 1. The next new id then fills the
    // gap, which is why the count is still 2 at the end.
    EXPECT_EQ(table.RecordAt(0), nullptr);
    table.Add(3, Other, true);
    EXPECT_EQ(table.IndexOf(3), 0);
    EXPECT_TRUE(table.RecordAt(0)->isMemberFunction);
    table.Remove(77);  // not there: nothing changes
    EXPECT_EQ(table.SlotCount(), 2u);
}

TEST(RpcHandlerTableRules, OnlyTheFirst255SlotsCanBeFound) {
    RpcHandlerTable table;
    // Ids are added in order, so id n lands in slot n - 1. Id 255 is in slot 254, the last that a
    // lookup reaches; 256 goes into slot 255 and is not found.
    for (int id = 1; id <= 300; ++id) table.Add(id, Record, false);
    EXPECT_EQ(table.IndexOf(255), 254);
    EXPECT_EQ(table.IndexOf(256), RpcHandlerTable::kNotFound);
    EXPECT_EQ(table.IndexOf(300), RpcHandlerTable::kNotFound);
}

TEST(RpcHandlerTableRules, MappingPutsAPlaceholderAtTheIdsOwnIndex) {
    RpcHandlerTable table;
    table.Add(4, Record, false);  // slot 0
    // Empties slot 0, grows the table to five slots and puts a record without a handler at index
    // 4. Mapping the same id again changes nothing, so the count stays at 5.
    table.MapAtOwnIndex(4);
    EXPECT_EQ(table.RecordAt(0), nullptr);
    ASSERT_NE(table.RecordAt(4), nullptr);
    EXPECT_EQ(table.RecordAt(4)->handler, nullptr);
    EXPECT_EQ(table.SlotCount(), 5u);
    table.MapAtOwnIndex(4);
    EXPECT_EQ(table.SlotCount(), 5u);
}

}  // namespace
