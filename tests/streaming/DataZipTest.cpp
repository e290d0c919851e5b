/*
 * Checks what callers of CFileManager and CFileLoader get when game data lies in an archive named
 * data.zip, in plain files, or in both. A test fills a temporary data folder, lets Initialise open
 * the archive, then opens entries by name and compares what Read, ReadLine, GetChar, Seek or
 * LoadFile deliver. Since the archive is opened by Initialise, a test that patches data.zip
 * afterwards calls Initialise again before it looks. The damage tests write a proper zip first and
 * then overwrite a few bytes in place, so that one entry contradicts its header while the rest of
 * the archive stays readable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "tests/streaming/StreamingTestSupport.h"

namespace {

class DataFiles : public ::testing::Test
{
protected:
    // data.zip holds the entries; Initialise opens it as the game does at start.
    void UseDataZip(const std::vector<DataZipEntry>& entries)
    {
        // ASSERT_TRUE returns from this helper only: after a failed write Initialise is skipped,
        // but the calling test goes on.
        ASSERT_TRUE(WriteZipInto(data, "data.zip", entries));
        CFileManager::Initialise();
    }
    // Reads from the current position to the end in pieces of at most five bytes, so longer texts
    // also prove that the position carries over between Read calls: "zip only" has eight bytes and
    // needs at least two. A result of zero ends the loop, so a handle of 0 gives an empty string.
    // The handle stays open for the caller to close.
    std::string ReadAll(int32_t handle)
    {
        std::string text;
        char buffer[5];
        for (int32_t got; (got = CFileManager::Read(handle, buffer, sizeof buffer)) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        return text;
    }

    TempDataDir data;
};

TEST_F(DataFiles, ArchiveEntryIsFoundUnderAnyCaseAndEitherSlash)
{
    // The third field set to true stores an entry uncompressed; the other one is deflated. Both
    // kinds have to be found in the same way.
    UseDataZip({{"data/Object.dat", "objects"}, {"models/GENERIC.TXT", "generic", true}});
    struct Case {
        const char* dir;
        const char* name;
        const char* expected;
    };
    // The folder from SetDir is joined to the name and matched just as loosely: DATA with
    // object.DAT reaches the entry data/Object.dat.
    for (const Case& c : {Case{"", "DATA\\OBJECT.DAT", "objects"}, Case{"", "data/object.dat", "objects"},
                          Case{"DATA", "object.DAT", "objects"},
                          Case{"", "Models\\generic.txt", "generic"}, Case{"models", "GENERIC.txt", "generic"}}) {
        SCOPED_TRACE(std::string(c.dir) + " | " + c.name);
        CFileManager::SetDir(c.dir);
        const int32_t file = CFileManager::OpenFile(c.name, "rb");
        ASSERT_NE(file, 0);
        EXPECT_EQ(ReadAll(file), c.expected);
        EXPECT_EQ(CFileManager::CloseFile(file), 1);
    }
    // The current folder belongs to the static CFileManager and not to the fixture; the last case
    // leaves it at models.
    CFileManager::SetDir("");
}

TEST_F(DataFiles, PlainFileWinsOverTheArchiveAndMissingNamesGiveZero)
{
    // Plain file, archive entry and requested name all differ in case, so the plain file has to
    // win even when no spelling matches exactly.
    data.Write("DATA/Object.dat", "plain");
    UseDataZip({{"DATA/OBJECT.DAT", "zipped"}, {"DATA/ONLYZIP.DAT", "zip only"}});
    int32_t file = CFileManager::OpenFile("data\\object.dat", "rb");
    ASSERT_NE(file, 0);
    EXPECT_EQ(ReadAll(file), "plain");
    // CloseFile tells the kinds apart: 0 for a plain file, 1 for an archive entry, and -1 for a
    // handle that is no longer open, as the last check of this test shows.
    EXPECT_EQ(CFileManager::CloseFile(file), 0);
    file = CFileManager::OpenFile("data\\onlyzip.dat", "rb");
    EXPECT_EQ(ReadAll(file), "zip only");
    CFileManager::CloseFile(file);
    EXPECT_EQ(CFileManager::OpenFile("data\\nowhere.dat", "rb"), 0);
    EXPECT_EQ(CFileManager::CloseFile(file), -1);
}

TEST_F(DataFiles, TextModeFoldsCarriageReturnLineFeedForBothKinds)
{
    // Seven bytes with three carriage returns, of which only the first is followed by a line feed.
    // Text mode drops that one and keeps the other two, giving six bytes; the last stands at the
    // very end, where there is no next byte to compare with.
    const std::string bytes = "a\r\nb\rc\r";
    data.Write("plain.txt", bytes);
    UseDataZip({{"zipped.txt", bytes}});
    for (const char* name : {"plain.txt", "zipped.txt"}) {
        SCOPED_TRACE(name);
        int32_t file = CFileManager::OpenFile(name, "r");
        ASSERT_NE(file, 0);
        EXPECT_EQ(ReadAll(file), "a\nb\rc\r");
        CFileManager::CloseFile(file);
        file = CFileManager::OpenFile(name, "rb");
        EXPECT_EQ(ReadAll(file), bytes);
        CFileManager::CloseFile(file);
        file = CFileManager::OpenFile(name, "rt");
        std::string chars;
        // The result stays an int32_t until it has been compared with -1. Narrowed to char first,
        // a data byte of 0xFF could pass for the end.
        for (int32_t c; (c = CFileManager::GetChar(file)) != -1;)
            chars += static_cast<char>(c);
        EXPECT_EQ(chars, "a\nb\rc\r");
        CFileManager::CloseFile(file);
    }
}

// Seek gives 0 when it is accepted and 1 when it is refused, and a refusal must not move the
// position. After the first seek to 4 come four refusals, and the read that follows still delivers
// '4'.
TEST_F(DataFiles, SeekingAnArchiveEntryStaysInsideIt)
{
    UseDataZip({{"seek.bin", "0123456789"}});
    const int32_t file = CFileManager::OpenFile("seek.bin", "rb");
    ASSERT_NE(file, 0);
    char c = 0;
    ASSERT_EQ(CFileManager::Seek(file, 4, 0), 0);
    EXPECT_EQ(CFileManager::Seek(file, 10, 0), 1);  // exactly the size: refused, position kept
    EXPECT_EQ(CFileManager::Seek(file, -1, 0), 1);
    // Relative to the current position, 4 + 6 = 10 is the size again, and 4 - 5 = -1 on the next
    // line lies before the start.
    EXPECT_EQ(CFileManager::Seek(file, 6, 1), 1);
    EXPECT_EQ(CFileManager::Seek(file, -5, 1), 1);
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '4');
    // The read moved the position from 4 to 5, so two further on is 7.
    ASSERT_EQ(CFileManager::Seek(file, 2, 1), 0);
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '7');
    // Position 10 is accepted when counted from the end, although the same position was refused
    // from the start and from the current position. Reading there gives zero bytes.
    EXPECT_EQ(CFileManager::Seek(file, 0, 2), 0);  // the end itself
    EXPECT_EQ(CFileManager::Read(file, &c, 1), 0);
    EXPECT_EQ(CFileManager::Seek(file, 1, 2), 1);
    // 10 - 11 = -1 is refused, while 10 - 10 = 0 below is the first byte and is accepted.
    EXPECT_EQ(CFileManager::Seek(file, -11, 2), 1);
    ASSERT_EQ(CFileManager::Seek(file, -10, 2), 0);
    EXPECT_EQ(CFileManager::Seek(file, 3, 7), 0);  // unknown origin: nothing moves
    ASSERT_EQ(CFileManager::Read(file, &c, 1), 1);
    EXPECT_EQ(c, '0');
    CFileManager::CloseFile(file);
}

TEST_F(DataFiles, ReadLineStopsAtTheLineFeedOrTheBufferAndZeroAtTheEnd)
{
    UseDataZip({{"lines.txt", "first\nsecond line\n"}});
    const int32_t file = CFileManager::OpenFile("lines.txt", "r");
    // Eight bytes hold seven characters and the closing zero. The second line has twelve
    // characters with its line feed, so it arrives as "second " and "line\n"; a piece without a
    // line feed tells the caller that the line goes on.
    char line[8];
    ASSERT_EQ(CFileManager::ReadLine(file, line, sizeof line), 1);
    EXPECT_STREQ(line, "first\n");
    ASSERT_EQ(CFileManager::ReadLine(file, line, sizeof line), 1);
    EXPECT_STREQ(line, "second ");
    ASSERT_EQ(CFileManager::ReadLine(file, line, sizeof line), 1);
    EXPECT_STREQ(line, "line\n");
    // At the end the buffer is emptied as well, so the previous piece cannot be taken for a new
    // line.
    EXPECT_EQ(CFileManager::ReadLine(file, line, sizeof line), 0);
    EXPECT_STREQ(line, "");
    CFileManager::CloseFile(file);
}

TEST_F(DataFiles, DataLinesComeNormalised)
{
    const std::string longLine(300, 'x');
    // Leading blanks are dropped, and a comma or tab becomes a space. The last line has no line
    // feed and must still be delivered.
    data.Write("DATA/TEST.DAT", "  12,word\tword\n\n" + longLine + "\n#end");
    const int32_t file = CFileManager::OpenFile("data/test.dat", "r");
    ASSERT_NE(file, 0);
    EXPECT_STREQ(CFileLoader::ReadDataLine(file), "12 word word");
    // A blank line is an empty string and not the end; the end is nullptr, so callers have to test
    // the pointer before the text.
    EXPECT_STREQ(CFileLoader::ReadDataLine(file), "");
    EXPECT_EQ(strlen(CFileLoader::ReadDataLine(file)), 255u);  // a long line goes on as the next
    EXPECT_EQ(strlen(CFileLoader::ReadDataLine(file)), 45u);
    EXPECT_STREQ(CFileLoader::ReadDataLine(file), "#end");
    EXPECT_EQ(CFileLoader::ReadDataLine(file), nullptr);
    CFileManager::CloseFile(file);
}

TEST_F(DataFiles, LoadFileFillsTheBufferAndNeverWritesPastIt)
{
    const std::string text(40000, 'q');  // more than two blocks
    data.Write("DATA/BIG.DAT", text);
    UseDataZip({{"DATA/CRLF.DAT", "a\r\nb"}});
    CFileManager::SetDir("DATA");

    // One byte more than the text for the closing zero, then 16 guard bytes. The 0xEE fill shows
    // whether LoadFile wrote beyond the size it was given.
    std::vector<uint8_t> buffer(text.size() + 1 + 16, 0xEE);
    EXPECT_EQ(CFileManager::LoadFile("BIG.DAT", buffer.data(), static_cast<int32_t>(text.size() + 1), "rb"), 40000);
    EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 40000), text);
    EXPECT_EQ(buffer[40000], 0);
    EXPECT_EQ(buffer[40001], 0xEE);

    std::fill(buffer.begin(), buffer.end(), 0xEE);
    LogCapture log;
    // One byte too small: 39,999 characters and the zero at index 39999 use up the 40,000 bytes,
    // index 40000 stays untouched, and the result is -1 rather than a shortened length.
    EXPECT_EQ(CFileManager::LoadFile("big.dat", buffer.data(), 40000, "rb"), -1);
    EXPECT_TRUE(log.Contains("does not fit"));
    EXPECT_EQ(buffer[39999], 0);
    EXPECT_EQ(buffer[40000], 0xEE);

    // The result counts delivered bytes: the four stored bytes fold to three.
    EXPECT_EQ(CFileManager::LoadFile("crlf.dat", buffer.data(), 100, "r"), 3);
    EXPECT_STREQ(reinterpret_cast<char*>(buffer.data()), "a\nb");
    EXPECT_EQ(CFileManager::LoadFile("missing.dat", buffer.data(), 100, "r"), -1);
    CFileManager::SetDir("");
    // Every handle was given back.
    for (int i = 0; i < kFileMgrMaxOpenFiles; ++i)
        EXPECT_NE(CFileManager::OpenFile("DATA/BIG.DAT", "rb"), 0);
    // Handles are numbered from 1. The loop above took every slot without keeping the numbers, so
    // all of them are closed by counting.
    for (int32_t handle = 1; handle <= kFileMgrMaxOpenFiles; ++handle)
        CFileManager::CloseFile(handle);
}

TEST_F(DataFiles, DamagedArchivesAreReportedAndServeNothing)
{
    // A stored entry whose bytes are changed after writing fails its checksum.
    UseDataZip({{"DATA/GOOD.DAT", "good bytes here", true}});
    const std::string zipPath = data.Path() + "/data.zip";
    {
        std::fstream zip(zipPath, std::ios::in | std::ios::out | std::ios::binary);
        std::string all((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
        const size_t at = all.find("good bytes");
        ASSERT_NE(at, std::string::npos);
        // The iterators read the stream buffer directly and leave the stream's state bits alone,
        // so no clear() is needed here. A seek is required anyway when a file stream changes from
        // reading to writing.
        zip.seekp(static_cast<std::streamoff>(at));
        zip.write("GOOD", 4);
    }
    // The block above has closed the stream, so the changed bytes are in the file before the
    // archive is opened again.
    CFileManager::Initialise();
    {
        LogCapture log;
        EXPECT_EQ(CFileManager::OpenFile("DATA/GOOD.DAT", "rb"), 0);
        EXPECT_TRUE(log.Contains("damaged"));
    }
    data.Write("data.zip", "not a zip at all");
    data.Write("plain.txt", "p");
    LogCapture log;
    CFileManager::Initialise();
    EXPECT_TRUE(log.Contains("[Error]: zip: cannot open"));
    EXPECT_TRUE(log.Contains("the archive is damaged")) << "a file that is there is not missing";
    // An archive that cannot be opened must not keep plain files from being served.
    const int32_t file = CFileManager::OpenFile("plain.txt", "rb");
    EXPECT_NE(file, 0);
    CFileManager::CloseFile(file);
}

// Rewrites the uncompressed size an entry declares, in its local header and in the
// central directory, leaving its data as it is.
void DeclareEntrySize(const std::string& zipPath, const std::string& name, uint32_t size)
{
    std::fstream zip(zipPath, std::ios::in | std::ios::out | std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
    // Zip stores numbers with the low byte first: 2,000,000,000 is 0x77359400 and is written as 00
    // 94 35 77.
    const char word[4] = {char(size), char(size >> 8), char(size >> 16), char(size >> 24)};
    int patched = 0;
    // Local header: signature PK\3\4, size at 22, name at 30. Central: PK\1\2, size at 24, name at 46.
    for (auto [signature, sizeAt, nameAt] : {std::tuple{std::string("PK\3\4"), 22, 30},
                                             std::tuple{std::string("PK\1\2"), 24, 46}}) {
        for (size_t at = all.find(signature); at != std::string::npos; at = all.find(signature, at + 1)) {
            // Other entries have the same signatures, so the name decides. Only name.size()
            // characters are compared, so a longer name with the same beginning would match too.
            if (all.compare(at + static_cast<size_t>(nameAt), name.size(), name) != 0)
                continue;
            zip.seekp(static_cast<std::streamoff>(at + static_cast<size_t>(sizeAt)));
            zip.write(word, 4);
            ++patched;
        }
    }
    // One local header and one central record must have been changed. A misspelt name would give 0
    // and leave the archive intact, and the tests would then prove nothing.
    ASSERT_EQ(patched, 2);
}

TEST_F(DataFiles, AnArchiveEntryIsReadOnlyAsFarAsTheCallerAllows)
{
    // A small entry claiming 2,000,000,000 bytes, and an honest one of 4 KB.
    std::string lines;
    for (int i = 0; i < 30; ++i)
        lines += "\r\n";
    UseDataZip({{"DATA/CLAIM.DAT", std::string(3000, 'x')},
                {"DATA/RECORD.DAT", std::string(4096, 'r')},
                {"DATA/LINES.TXT", lines}});
    DeclareEntrySize(data.Path() + "/data.zip", "DATA/CLAIM.DAT", 2000000000u);
    CFileManager::Initialise();
    {
        LogCapture log;
        // Without a third argument OpenFile still has a limit, and the declared size alone is
        // enough for the refusal.
        EXPECT_EQ(CFileManager::OpenFile("DATA/CLAIM.DAT", "rb"), 0);
        EXPECT_TRUE(log.Contains("2000000000")) << log.All();
        EXPECT_TRUE(log.Contains("refused")) << log.All();
    }
    {
        LogCapture log;
        EXPECT_EQ(CFileManager::OpenFile("DATA/RECORD.DAT", "rb", 1024), 0) << "beyond the caller's bound";
        EXPECT_TRUE(log.Contains("refused")) << log.All();
        // The bound is inclusive: 4096 bytes pass a limit of 4096.
        const int32_t file = CFileManager::OpenFile("DATA/RECORD.DAT", "rb", 4096);
        ASSERT_NE(file, 0);
        EXPECT_EQ(ReadAll(file), std::string(4096, 'r'));
        CFileManager::CloseFile(file);
    }
    // A whole-file load reads only as far as its buffer: the claim is never inflated, and
    // what does not fit is refused with the buffer holding a terminated prefix.
    std::vector<uint8_t> buffer(2048 + 16, 0xEE);
    LogCapture log;
    // The entry really holds 3000 bytes, of which 2047 fit before the closing zero at index 2047.
    EXPECT_EQ(CFileManager::LoadFile("DATA/CLAIM.DAT", buffer.data(), 2048, "rb"), -1);
    EXPECT_TRUE(log.Contains("does not fit")) << log.All();
    EXPECT_EQ(std::count(buffer.begin(), buffer.begin() + 2047, 'x'), 2047);
    EXPECT_EQ(buffer[2047], 0);
    EXPECT_EQ(buffer[2048], 0xEE);
    // In text mode two bytes may make one: 60 bytes of "\r\n" fit 30 bytes and a zero.
    EXPECT_EQ(CFileManager::LoadFile("DATA/LINES.TXT", buffer.data(), 31, "r"), 30);
    // The string is built up to the first zero. The earlier load left 'x' in these places, so a
    // missing zero after the 30 line feeds would show as a longer string.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data())), std::string(30, '\n'));
    EXPECT_EQ(CFileManager::LoadFile("DATA/LINES.TXT", buffer.data(), 30, "r"), -1);
}

// The first byte of an entry's data: after its local header, name and extra field.
size_t EntryDataOffset(const std::string& all, const std::string& name)
{
    for (size_t at = all.find("PK\3\4"); at != std::string::npos; at = all.find("PK\3\4", at + 1)) {
        if (all.compare(at + 30, name.size(), name) != 0)
            continue;
        // Two bytes, low byte first. The step through uint8_t keeps bytes above 0x7F from turning
        // negative where char is signed.
        const auto word = [&](size_t i) { return size_t(uint8_t(all[at + i])) | size_t(uint8_t(all[at + i + 1])) << 8; };
        // The fixed header takes 30 bytes and gives the lengths of the name and the extra field at
        // 26 and 28. DATA/TEXT.DAT has 13 characters, so without an extra field its data starts 43
        // bytes after the signature.
        return at + 30 + word(26) + word(28);
    }
    return std::string::npos;
}

// A deflated entry is served only when its stream gives exactly the declared length and
// checksum: longer, shorter or altered, it is damaged and nothing of it is served.
TEST_F(DataFiles, DeflatedEntriesThatDisagreeWithTheirHeaderAreDamaged)
{
    std::string text;
    // The numbers jump about (0, 856, 703, 550) and do not repeat within the 400 lines, so the
    // deflated stream stays far longer than the 40 bytes skipped when one of its bytes is altered.
    for (int i = 0; i < 400; ++i)
        text += "line " + std::to_string(i * 7919 % 1009) + " of the data file\r\n";
    const uint32_t length = static_cast<uint32_t>(text.size());
    struct Case {
        const char* what;
        std::function<void(const std::string& zipPath)> damage;
    };
    const Case cases[] = {
        {"declared a byte short", [&](const std::string& zip) { DeclareEntrySize(zip, "DATA/TEXT.DAT", length - 1); }},
        {"declared a byte long", [&](const std::string& zip) { DeclareEntrySize(zip, "DATA/TEXT.DAT", length + 1); }},
        {"a deflated byte altered",
         [&](const std::string& zipPath) {
             std::fstream zip(zipPath, std::ios::in | std::ios::out | std::ios::binary);
             std::string all((std::istreambuf_iterator<char>(zip)), std::istreambuf_iterator<char>());
             const size_t at = EntryDataOffset(all, "DATA/TEXT.DAT");
             ASSERT_NE(at, std::string::npos);
             zip.seekp(static_cast<std::streamoff>(at + 40));
             // XOR with a value other than zero changes the byte whatever it was.
             const char altered = static_cast<char>(all[at + 40] ^ 0x5A);
             zip.write(&altered, 1);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The archive is written afresh for each case, so the damage of one case does not carry
        // over into the next.
        UseDataZip({{"DATA/TEXT.DAT", text}, {"DATA/OTHER.DAT", text}});
        c.damage(data.Path() + "/data.zip");
        CFileManager::Initialise();
        LogCapture log;
        EXPECT_EQ(CFileManager::OpenFile("DATA/TEXT.DAT", "rb"), 0);
        EXPECT_TRUE(log.Contains("damaged")) << log.All();
        // The archive's other entries are still served whole.
        const int32_t other = CFileManager::OpenFile("DATA/OTHER.DAT", "rb");
        ASSERT_NE(other, 0);
        EXPECT_EQ(ReadAll(other), text);
        CFileManager::CloseFile(other);
    }
}

TEST_F(DataFiles, AbsoluteNamesInsideTheDataFolderIgnoreTheCurrentFolderAndOthersStayInside)
{
    data.Write("files/user.set", "settings");
    CFileManager::SetDir("DATA");
    // With DATA as the current folder, putting it in front of this full path would miss the file.
    // The case of USER.SET is still matched loosely.
    int32_t file = CFileManager::OpenFile((data.Path() + "/files/USER.SET").c_str(), "rb");
    ASSERT_NE(file, 0);
    EXPECT_EQ(ReadAll(file), "settings");
    CFileManager::CloseFile(file);
    CFileManager::SetDir("");
    // These files commonly exist on Linux, so 0 here shows that absolute names outside the data
    // folder are not opened.
    EXPECT_EQ(CFileManager::OpenFile("/etc/passwd", "rb"), 0);
    EXPECT_EQ(CFileManager::OpenFile("/etc/hostname", "rb"), 0);
}

TEST_F(DataFiles, WriteGoesToPlainFilesOnly)
{
    UseDataZip({{"zipped.txt", "z"}});
    int32_t file = CFileManager::OpenFile("out.txt", "w");
    ASSERT_NE(file, 0);
    EXPECT_EQ(CFileManager::Write(file, "line\n", 5), 5);
    CFileManager::CloseFile(file);
    file = CFileManager::OpenFile("out.txt", "rb");
    EXPECT_EQ(ReadAll(file), "line\n");
    CFileManager::CloseFile(file);
    file = CFileManager::OpenFile("zipped.txt", "rb");
    // A handle on an archive entry takes no bytes, and the call reports that with 0.
    EXPECT_EQ(CFileManager::Write(file, "x", 1), 0);
    CFileManager::CloseFile(file);
}

}  // namespace
