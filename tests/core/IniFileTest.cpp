/*
 * Tests the INI reader from text in memory and from files in a temporary data folder. Parse loads
 * a text and Value looks up one key, turning a failed lookup into "<missing>" so that an absent
 * key and an empty value can be told apart. The table of cases covers the line syntax, and the
 * getter tests cover number conversion, missing keys and small buffers. The load tests check the
 * path lookup and size limit, and that a failed load leaves the instance empty.
 */
#include "src/core/IniFile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "tests/core/SettingsTestSupport.h"

namespace {

CIniFile Parse(const std::string& text)
{
    CIniFile ini;
    // The length is passed along, so the text needs no terminating NUL.
    ini.LoadFromText(text.data(), text.size());
    return ini;
}

// The value text, or "<missing>".
std::string Value(const CIniFile& ini, const char* section, const char* key)
{
    char buffer[256];
    return ini.GetString(section, key, buffer, sizeof buffer) ? std::string(buffer) : "<missing>";
}

struct ParseCase {
    // Printed when the case fails, to say which rule was broken.
    const char* what;
    const char* text;
    const char* section;
    const char* key;
    const char* expected;
};

class IniParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(IniParsing, FindsTheValueTheTextDefines)
{
    const ParseCase& c = GetParam();
    EXPECT_EQ(Value(Parse(c.text), c.section, c.key), c.expected) << c.what;
}

// Two cases share one text to show both sides of an unclosed bracket: "[Audio" has no equals sign
// and is ignored, so X lands in General and no Audio section exists. In the escaped case the file
// holds a single backslash before the first equals sign; the key becomes "Sfx=Vol" and the second
// sign splits the line.
INSTANTIATE_TEST_SUITE_P(
    Lines, IniParsing,
    ::testing::Values(
        ParseCase{"section line with a trailing comment", "[Audio] ; volumes\nSfxVolume = 3\n", "Audio", "SfxVolume",
                  "3"},
        ParseCase{"unclosed bracket is an ignored key line", "[General]\n[Audio\nX = 1\n", "General", "X", "1"},
        ParseCase{"unclosed bracket makes no section", "[General]\n[Audio\nX = 1\n", "Audio", "X", "<missing>"},
        ParseCase{"escaped equals belongs to the key", "[S]\nSfx\\=Vol = 3\n", "S", "Sfx=Vol", "3"},
        ParseCase{"key before any section is ignored", "K = 1\n[S]\n", "S", "K", "<missing>"},
        ParseCase{"a repeated key keeps the later value", "[S]\nK = 1\nK = 2\n", "S", "K", "2"},
        ParseCase{"a section named twice is one section", "[S]\nA = 1\n[T]\n[S]\nB = 2\n", "S", "A", "1"},
        ParseCase{"section names are case-sensitive", "[audio]\nSfxVolume = 3\n", "Audio", "SfxVolume",
                  "<missing>"},
        ParseCase{"key names are case-sensitive", "[S]\nkey = 3\n", "S", "Key", "<missing>"},
        ParseCase{"an inline semicolon is part of the value", "[S]\nName = a;b\n", "S", "Name", "a;b"},
        ParseCase{"comment lines are skipped", "[S]\n; K = 1\nK = 2\n", "S", "K", "2"},
        ParseCase{"carriage returns are dropped", "[S]\r\nK = v\r\n", "S", "K", "v"},
        ParseCase{"the text after the last line feed is a line", "[S]\nK = last", "S", "K", "last"},
        ParseCase{"section and key are trimmed", "  [ Spaced ]  \n\t Key \t=\t v w \n", "Spaced", "Key", "v w"},
        ParseCase{"lookup arguments are trimmed", "[S]\nK = 1\n", " S ", "\tK ", "1"},
        ParseCase{"a line without equals is ignored", "[S]\njust words\nK = 1\n", "S", "just words",
                  "<missing>"},
        ParseCase{"an empty value is a value", "[S]\nK =\n", "S", "K", ""},
        ParseCase{"only the first equals splits", "[S]\nK = a=b\n", "S", "K", "a=b"}));

TEST(IniLines, NulInsideALineIsDropped)
{
    const char text[] = "[S]\nK = a\0b\n";
    CIniFile ini;
    // Loaded directly, as Parse would build its string only up to the inner NUL. The - 1 leaves
    // out the literal's own terminator and keeps the one inside the line.
    ini.LoadFromText(text, sizeof text - 1);
    EXPECT_EQ(Value(ini, "S", "K"), "ab");
}

TEST(IniGetters, ConvertNumbersWithBaseZero)
{
    // The prefix picks the base: 0x400 is 1024 and 010 is octal, 8.
    const CIniFile ini = Parse("[N]\nHex = 0x400\nOctal = 010\nBig = 300\nNeg = -1\nZero = 0\nTwo = 2\n"
                               "Float = 1.5\nText = abc\n");
    uint32_t u = 0;
    ASSERT_TRUE(ini.GetUInt("N", "Hex", u));
    EXPECT_EQ(u, 1024u);
    ASSERT_TRUE(ini.GetUInt("N", "Octal", u));
    EXPECT_EQ(u, 8u);
    int32_t i = 0;
    ASSERT_TRUE(ini.GetInt("N", "Neg", i));
    EXPECT_EQ(i, -1);
    uint8_t b = 0;
    ASSERT_TRUE(ini.GetByte("N", "Big", b));
    // Only the low byte is kept: 300 - 256 = 44.
    EXPECT_EQ(b, 44);
    // Starts as the opposite of the expected result, so the getter has to write it. Any non-zero
    // number, such as 2, reads as true.
    bool flag = true;
    ASSERT_TRUE(ini.GetBool("N", "Zero", flag));
    EXPECT_FALSE(flag);
    ASSERT_TRUE(ini.GetBool("N", "Two", flag));
    EXPECT_TRUE(flag);
    float f = 0.0f;
    ASSERT_TRUE(ini.GetFloat("N", "Float", f));
    EXPECT_FLOAT_EQ(f, 1.5f);
    // Success means that the key exists, not that its text is a number: "abc" gives true and 0,
    // replacing the -1 left from above.
    ASSERT_TRUE(ini.GetInt("N", "Text", i));
    EXPECT_EQ(i, 0);
}

TEST(IniGetters, MissingSectionOrKeyLeavesTheOutputUntouched)
{
    const CIniFile ini = Parse("[S]\nK = 5\n");
    // Recognisable values, so that a getter which writes before it finds the key would show. The
    // lookups miss by another name, by case ("k", "s") and by an empty key.
    uint32_t u = 77;
    int32_t i = 77;
    uint8_t b = 77;
    bool flag = true;
    float f = 7.0f;
    char text[8] = "keep";
    EXPECT_FALSE(ini.GetUInt("S", "Other", u));
    EXPECT_FALSE(ini.GetInt("Other", "K", i));
    EXPECT_FALSE(ini.GetByte("S", "k", b));
    EXPECT_FALSE(ini.GetBool("s", "K", flag));
    EXPECT_FALSE(ini.GetFloat("S", "", f));
    EXPECT_FALSE(ini.GetString("S", "X", text, sizeof text));
    EXPECT_EQ(u, 77u);
    EXPECT_EQ(i, 77);
    EXPECT_EQ(b, 77);
    EXPECT_TRUE(flag);
    EXPECT_EQ(f, 7.0f);
    EXPECT_STREQ(text, "keep");
    EXPECT_EQ(ini.GetKeyCount("S"), 1u);
    EXPECT_EQ(ini.GetKeyCount("Other"), 0u);
}

TEST(IniGetters, GetStringCutsToTheBufferAndAlwaysEndsWithNul)
{
    const CIniFile ini = Parse("[S]\nK = abcdef\n");
    char buffer[4];
    // Filled with non-zero bytes, so the NUL after "abc" can only come from GetString: four bytes
    // hold three characters and the terminator.
    memset(buffer, 'x', sizeof buffer);
    ASSERT_TRUE(ini.GetString("S", "K", buffer, sizeof buffer));
    EXPECT_STREQ(buffer, "abc");
    char none[1] = {'x'};
    // With no room even for the NUL the call fails and writes nothing, although the key exists.
    // One byte is enough to succeed with an empty string.
    EXPECT_FALSE(ini.GetString("S", "K", none, 0));
    EXPECT_EQ(none[0], 'x');
    ASSERT_TRUE(ini.GetString("S", "K", none, 1));
    EXPECT_EQ(none[0], '\0');
}

TEST(IniLoad, ReadsTheFileCaseInsensitivelyFromTheDataFolder)
{
    TempDataDir data;
    data.Write("Conf/Test.INI", "[S]\nK = 1\n");
    CIniFile ini;
    ASSERT_TRUE(CIniFile::Load("conf/test.ini", ini));
    EXPECT_EQ(Value(ini, "S", "K"), "1");
}

TEST(IniLoad, EmptiesTheInstanceEvenWhenTheFileIsMissing)
{
    TempDataDir data;
    CIniFile ini = Parse("[S]\nK = 1\n");
    LogCapture log;
    EXPECT_FALSE(CIniFile::Load("missing.ini", ini));
    EXPECT_EQ(Value(ini, "S", "K"), "<missing>");
    // Filled again, because the failed load above emptied it; an empty path must fail and empty it
    // in the same way.
    ini = Parse("[S]\nK = 1\n");
    EXPECT_FALSE(CIniFile::Load("", ini));
    EXPECT_EQ(ini.GetKeyCount("S"), 0u);
}

TEST(IniLoad, RefusesAFileLargerThanASettingsFileCanBe)
{
    TempDataDir data;
    std::string big = "[S]\nK = 1\n";
    // Makes the file ten bytes larger than the limit. The filler is one long comment line, so size
    // is the only reason to refuse it, and the valid key before it must not be kept.
    big.append(CIniFile::kMaxFileSize, ';');
    data.Write("big.ini", big);
    LogCapture log;
    CIniFile ini;
    EXPECT_FALSE(CIniFile::Load("big.ini", ini));
    EXPECT_TRUE(log.Contains("[Error]: big.ini: larger than"));
    EXPECT_EQ(ini.GetKeyCount("S"), 0u);
}

TEST(IniLoad, ReadsBinaryGarbageWithoutHarm)
{
    TempDataDir data;
    std::string garbage;
    // 131 is odd, so the low byte runs through all 256 values, sixteen times over, including NUL,
    // line feeds, brackets and equals signs.
    for (int i = 0; i < 4096; ++i)
        garbage.push_back(static_cast<char>((i * 131 + 7) & 0xFF));
    // The leading line feed ends the garbage, so the section header stands on a line of its own
    // and must still be found.
    data.Write("garbage.ini", garbage + "\n[S]\nK = 1");
    CIniFile ini;
    ASSERT_TRUE(CIniFile::Load("garbage.ini", ini));
    EXPECT_EQ(Value(ini, "S", "K"), "1");
}

}  // namespace
