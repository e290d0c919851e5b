/*
 * Exercises an asynchronous archive reader: a read is queued on a channel, a reader thread fills
 * the caller's buffer, and the caller waits or polls for the result. An archive must be registered
 * before its entries can be read, and its registration index forms part of each read position.
 * Holding the reader lock keeps requests pending, which lets tests look at states that would
 * otherwise pass too quickly. Reader state is global, so the fixture starts the channels and stops
 * them for each test.
 */
#include "streaming/CdStream.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "tests/streaming/StreamingTestSupport.h"

namespace {

// Repeatable filler: the same seed gives the same bytes, with the unsigned arithmetic wrapping.
// Only letters a to h occur, so file data can't be mistaken for the '#' or zero bytes that tests
// put in buffers beforehand.
std::string Pattern(size_t size, uint32_t seed)
{
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        bytes[i] = static_cast<char>("abcdefgh"[(seed >> 24) & 7]);
    }
    return bytes;
}

// The archive index sits in the top 8 bits and the entry index in the lower 24, so entry 0 of
// archive 1 is 0x01000000. An entry index above 24 bits would spill into the archive part.
uint32_t Position(int32_t archive, int32_t entry) { return static_cast<uint32_t>(archive) << 24 | static_cast<uint32_t>(entry); }

class ArchiveReader : public ::testing::Test
{
protected:
    ArchiveReader()
    {
        // Order matters, as tests address entries by index: 0 has 3000 bytes, 1 has 300000 and 2
        // has four.
        models = {{"Player.dff", Pattern(3000, 1)}, {"big.dff", Pattern(300000, 2)}, {"generic.col", "COLL"}};
        WriteZipInto(data, "models/vornix.img", models);
        WriteZipInto(data, "models/extra.img", {{"extra.ifp", "ANPK"}});
        CdStream_OpenImage(5);
    }
    // Runs before the members are destroyed, so the reader is stopped while the data directory
    // object still exists.
    ~ArchiveReader() override { CdStreamStop(); }

    TempDataDir data;
    std::vector<DataZipEntry> models;
};

TEST_F(ArchiveReader, WaitReturnsOnlyOnceTheEntryIsInTheChannelBuffer)
{
    ASSERT_TRUE(CdStreamAddImage("MODELS\\VORNIX.IMG"));
    std::vector<char> buffer(300000 + 8, '#');
    // Another thread holds the reader for a while, so that the wait has a pending
    // read to wait for.
    std::promise<void> held;
    std::thread holder([&held] {
        CdStreamLockReader();
        held.set_value();
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        CdStreamUnlockReader();
    });
    // Without this the read could be queued, and even finished, before the other thread has the
    // lock, and the wait would have nothing to wait for.
    held.get_future().wait();
    EXPECT_TRUE(CdStreamRead(1, buffer.data(), Position(0, 1), static_cast<uint32_t>(buffer.size())));
    EXPECT_EQ(CdStreamWait(1), 0);
    EXPECT_EQ(std::string(buffer.data(), 300000), models[1].bytes);
    // The buffer is 8 bytes larger than the entry; the first spare byte must keep its filler.
    EXPECT_EQ(buffer[300000], '#');
    holder.join();
    EXPECT_EQ(CdStreamQueryStatus(1), 0);
}

TEST_F(ArchiveReader, PendingReadsAnswerForTheSameEntryOnly)
{
    ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
    std::vector<char> buffer(4096);
    CdStreamLockReader();
    ASSERT_TRUE(CdStreamRead(0, buffer.data(), Position(0, 0), 4096));
    const int32_t status = CdStreamQueryStatus(0);
    // Either state is accepted, because the reader thread may or may not have picked up the
    // request by now.
    EXPECT_TRUE(status == kCdStreamStatusQueued || status == kCdStreamStatusReading) << status;
    EXPECT_TRUE(CdStreamRead(0, buffer.data(), Position(0, 0), 4096));
    // While a read is pending, a request for the same entry succeeds if it asks for no more than
    // the pending 4096 bytes. A larger size or another entry is refused.
    EXPECT_TRUE(CdStreamRead(0, buffer.data(), Position(0, 0), 3000));
    EXPECT_FALSE(CdStreamRead(0, buffer.data(), Position(0, 0), 8192));
    EXPECT_FALSE(CdStreamRead(0, buffer.data(), Position(0, 2), 16));
    // The last position moves even for a refused read: it is the requested position plus the 16
    // bytes asked for.
    EXPECT_EQ(CdStreamLastPosition(), Position(0, 2) + 16);
    CdStreamUnlockReader();
    EXPECT_EQ(CdStreamWait(0), 0);
    EXPECT_EQ(std::string(buffer.data(), 3000), models[0].bytes);
}

TEST_F(ArchiveReader, FailedReadIsReportedOnceAndNeverOverrunsTheBuffer)
{
    ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
    std::vector<char> buffer(3000 + 16, '#');
    LogCapture log;
    ASSERT_TRUE(CdStreamRead(0, buffer.data(), Position(0, 0), 2999));  // one byte short
    EXPECT_EQ(CdStreamWait(0), kCdStreamStatusError);
    // From offset 2999 to the end of the 3016-byte buffer are 17 bytes, all of which must be
    // untouched.
    EXPECT_EQ(std::string(buffer.begin() + 2999, buffer.end()), std::string(17, '#'));
    // Waiting returns the error without clearing it. The first status query reports it again and
    // clears it, so the next one gives 0.
    EXPECT_EQ(CdStreamQueryStatus(0), kCdStreamStatusError);
    EXPECT_EQ(CdStreamQueryStatus(0), 0);
    EXPECT_TRUE(log.Contains("[Debug]: read fail Player.dff\n"));

    // A missing entry is not noticed when the read is queued; the error appears only once the
    // request is processed.
    ASSERT_TRUE(CdStreamRead(0, buffer.data(), Position(0, 77), 16));  // no such entry
    EXPECT_EQ(CdStreamWait(0), kCdStreamStatusError);
    EXPECT_EQ(CdStreamQueryStatus(0), kCdStreamStatusError);
}

TEST_F(ArchiveReader, WaitOnAnIdleChannelReturnsAtOnceWithItsStatus)
{
    EXPECT_EQ(CdStreamWait(3), 0);
    EXPECT_EQ(CdStreamQueryStatus(3), 0);
}

TEST_F(ArchiveReader, BadChannelsAndArchivesAreRefused)
{
    ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
    char buffer[16];
    LogCapture log;
    EXPECT_FALSE(CdStreamRead(5, buffer, Position(0, 0), 16));
    EXPECT_FALSE(CdStreamRead(-1, buffer, Position(0, 0), 16));
    EXPECT_FALSE(CdStreamRead(0, buffer, Position(1, 0), 16));
    EXPECT_FALSE(CdStreamRead(0, buffer, Position(255, 0), 16));
    EXPECT_FALSE(CdStreamRead(0, nullptr, Position(0, 0), 16));
    // One log line for each of the five refused reads.
    EXPECT_EQ(log.Lines().size(), 5u);
    EXPECT_EQ(CdStreamQueryStatus(9), 0);
    EXPECT_EQ(CdStreamWait(9), 0);
}

TEST_F(ArchiveReader, ArchivesAreRegisteredInOrderAndMissingOnesSkipped)
{
    LogCapture log;
    EXPECT_TRUE(CdStreamAddImage("MODELS/VORNIX.IMG"));
    EXPECT_FALSE(CdStreamAddImage("models/missing.img"));
    EXPECT_TRUE(log.Contains("[Debug]: No CD image models/missing.img\n"));
    EXPECT_TRUE(CdStreamAddImage("models/Extra.img"));
    EXPECT_EQ(CdStreamImageCount(), 2);
    EXPECT_STREQ(CdStreamImageName(0), "MODELS/VORNIX.IMG");
    // The missing archive took no slot, so this one gets index 1. Names are kept as they were
    // passed in, with case unchanged.
    EXPECT_STREQ(CdStreamImageName(1), "models/Extra.img");
    EXPECT_EQ(CdStreamImageName(2), nullptr);
    EXPECT_EQ(CdStreamImageName(-1), nullptr);
    EXPECT_GT(CdStreamImageSize(), 1000u);

    // Zeroed so that the four bytes read end in a terminator for the string comparison.
    char buffer[8] = {};
    ASSERT_TRUE(CdStreamRead(2, buffer, Position(1, 0), sizeof buffer));
    EXPECT_EQ(CdStreamWait(2), 0);
    EXPECT_STREQ(buffer, "ANPK");

    // Registering the same archive again takes a new slot each time, which fills the list up to
    // its limit.
    for (int i = 2; i < kCdStreamMaxImages; ++i)
        ASSERT_TRUE(CdStreamAddImage("models/extra.img"));
    EXPECT_FALSE(CdStreamAddImage("models/extra.img"));
    EXPECT_EQ(CdStreamImageCount(), kCdStreamMaxImages);
}

TEST_F(ArchiveReader, ManyReadsOnEveryChannelAllArriveWhole)
{
    ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
    std::vector<std::vector<char>> buffers(5, std::vector<char>(300008));
    for (int round = 0; round < 40; ++round) {
        for (int32_t channel = 0; channel < 5; ++channel) {
            // In round 0 the channels read entries 0, 1, 2, 0, 1, so some entries are read by two
            // channels at once. Each channel changes entry every round.
            const int32_t entry = (round + channel) % 3;
            std::vector<char>& buffer = buffers[static_cast<size_t>(channel)];
            std::fill(buffer.begin(), buffer.end(), 0);
            ASSERT_TRUE(CdStreamRead(channel, buffer.data(), Position(0, entry), static_cast<uint32_t>(buffer.size())));
        }
        for (int32_t channel = 0; channel < 5; ++channel) {
            // Poll some, wait on the rest.
            if (channel % 2 == 0) {
                // Polling to 0 would also step past an error, since that is reported once; the
                // byte comparison below is what catches a failed read.
                while (CdStreamQueryStatus(channel) != 0)
                    std::this_thread::yield();
            } else {
                ASSERT_EQ(CdStreamWait(channel), 0);
            }
            const std::string& expected = models[static_cast<size_t>((round + channel) % 3)].bytes;
            ASSERT_EQ(std::string(buffers[static_cast<size_t>(channel)].data(), expected.size()), expected);
        }
    }
}

TEST_F(ArchiveReader, StoppingEndsTheReaderAndStatusQueriesAnswerZero)
{
    ASSERT_TRUE(CdStreamAddImage("models/vornix.img"));
    CdStreamStop();
    EXPECT_EQ(CdStreamQueryStatus(0), 0);
    char buffer[8];
    EXPECT_FALSE(CdStreamRead(0, buffer, Position(0, 2), sizeof buffer));
    CdStreamInit(2);
    // The archive is not added again: registrations survive a stop and restart, while the channels
    // do not.
    ASSERT_TRUE(CdStreamRead(0, buffer, Position(0, 2), sizeof buffer));
    EXPECT_EQ(CdStreamWait(0), 0);
    // Only four bytes are compared, as the entry is shorter than the uninitialised buffer.
    EXPECT_EQ(std::string(buffer, 4), "COLL");
}

}  // namespace
