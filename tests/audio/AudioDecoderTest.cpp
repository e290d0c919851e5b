// Decoders on files written here: 16-bit PCM and IMA ADPCM WAVE, raw VB, and MP3 / ADF
// encoded from our own tone by lame (skipped where lame is not installed).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <unistd.h>

#include "src/audio/AudioDecoders.h"
#include "src/audio/SampleManagerState.h"
#include "src/audio/StreamPlayer.h"
#include "tests/audio/AudioTestSupport.h"

namespace {

class AudioDecoderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/audio_decoder_XXXXXX";
        m_dir = mkdtemp(pattern);
    }
    void TearDown() override
    {
        std::error_code error;
        std::filesystem::remove_all(m_dir, error);
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        const std::string path = m_dir + "/" + name;
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), long(bytes.size()));
        return path;
    }
    // A WAVE file with the given format fields and data bytes.
    static std::vector<uint8_t> Wave(uint16_t format, uint16_t channels, uint32_t rate, uint16_t blockAlign,
                                     uint16_t bits, const std::vector<uint8_t>& data)
    {
        std::vector<uint8_t> out = {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ', 16, 0, 0, 0};
        auto put = [&out](uint32_t v, int bytes) {
            for (int i = 0; i < bytes; ++i)
                out.push_back(uint8_t(v >> (8 * i)));
        };
        put(format, 2);
        put(channels, 2);
        put(rate, 4);
        put(rate * blockAlign, 4);
        put(blockAlign, 2);
        put(bits, 2);
        out.insert(out.end(), {'L', 'I', 'S', 'T', 2, 0, 0, 0, 'x', 'y'});  // skipped by its length
        out.insert(out.end(), {'d', 'a', 't', 'a'});
        put(uint32_t(data.size()), 4);
        out.insert(out.end(), data.begin(), data.end());
        return out;
    }
    // lame's MP3 of a tone of ours; empty when lame is missing.
    std::string EncodeMp3(const std::string& name, uint16_t channels, double seconds)
    {
        const std::vector<uint8_t> mp3 = AudioTest_EncodeMp3(
            SoundBank_WaveImage(SoundBank_Sine(440.0, 22050, uint32_t(22050 * seconds), 9000, channels), 22050, channels),
            channels);
        return mp3.empty() ? std::string() : Write(name, mp3);
    }
    std::string m_dir;
};

TEST_F(AudioDecoderTest, TheExtensionPicksTheDecoder)
{
    const std::string wav = Write("a.wav", Wave(1, 1, 22050, 2, 16, std::vector<uint8_t>(400)));
    const struct {
        std::string path;
        const char* kind;  // null: refused
    } cases[] = {{wav, "wav"}, {m_dir + "/x.MP3", "mp3"}, {m_dir + "/x.mp3", "mp3"}, {m_dir + "/x.adf", "adf"},
                 {m_dir + "/x.vb", "vb"}, {m_dir + "/x.ogg", nullptr}};
    for (const auto& c : cases) {
        IDecoder* decoder = Decoder_ForPath(c.path.c_str(), 32000);
        const char* kind = !decoder                                ? nullptr
                           : dynamic_cast<CADFFile*>(decoder)       ? "adf"
                           : dynamic_cast<CMP3File*>(decoder)       ? "mp3"
                           : dynamic_cast<CVbFile*>(decoder)        ? "vb"
                           : dynamic_cast<CWavFile*>(decoder)       ? "wav"
                                                                    : "?";
        EXPECT_STREQ(kind, c.kind) << c.path;
        delete decoder;
    }
}

TEST_F(AudioDecoderTest, StereoPcmComesOutPlanar)
{
    // Frames (L0 R0) (L1 R1) as 1, 2, 3, 4.
    const std::string path = Write("s.wav", Wave(1, 2, 16, 4, 16, {1, 0, 2, 0, 3, 0, 4, 0}));
    CWavFile wav(path.c_str());
    ASSERT_TRUE(wav.IsOpen());
    EXPECT_EQ(wav.GetLengthInSamples(), 2u);
    int16_t out[8] = {};
    ASSERT_EQ(wav.DecodeChunk(out), 8u);
    EXPECT_EQ(std::vector<int16_t>(out, out + 4), (std::vector<int16_t>{1, 3, 2, 4}));
}

TEST_F(AudioDecoderTest, UnsupportedWavesAreRefusedWithTheirLine)
{
    const struct {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* line;  // null: refused silently
    } cases[] = {
        {"8bit.wav", Wave(1, 1, 22050, 1, 8, std::vector<uint8_t>(10)), "Unsupported PCM (8 bits)"},
        {"float.wav", Wave(3, 1, 22050, 4, 32, std::vector<uint8_t>(10)), "Unsupported wav format 0x3"},
        {"noriff.wav", {'R', 'I', 'F', 'X', 0, 0, 0, 0, 'W', 'A', 'V', 'E'}, nullptr},
        {"short.wav", {'R', 'I', 'F', 'F', 0, 0}, nullptr},
        // An ADPCM block align whose last group of samples would run past the block.
        {"oddblock.wav", Wave(0x11, 1, 22050, 1023, 4, std::vector<uint8_t>(2046)), nullptr},
    };
    for (const auto& c : cases) {
        AudioLogCapture log;
        CWavFile wav(Write(c.name, c.bytes).c_str());
        EXPECT_FALSE(wav.IsOpen()) << c.name;
        if (c.line)
            EXPECT_EQ(log.CountLines(c.line), 1) << c.name << log.Text();
        else
            EXPECT_EQ(log.Text(), "") << c.name;
    }
}

TEST_F(AudioDecoderTest, ImaAdpcmDecodesWholeBlocksOfAQuarterSecond)
{
    // Block align 1024 with two channels: 1017 samples a block; 22050 Hz wants 5512 a
    // chunk, so five whole blocks (5085 samples per channel).
    const std::string path = Write("ima.wav", Wave(0x11, 2, 22050, 1024, 4, std::vector<uint8_t>(1024 * 7)));
    CWavFile wav(path.c_str());
    ASSERT_TRUE(wav.IsOpen());
    EXPECT_EQ(wav.GetLengthInSamples(), 7u * 1017);
    std::vector<int16_t> out(22050);
    EXPECT_EQ(wav.DecodeChunk(out.data()), 5085u * 2 * 2);
    EXPECT_EQ(wav.DecodeChunk(out.data()), 2u * 1017 * 2 * 2);  // what is left: two blocks

    // A quarter second shorter than one block decodes nothing.
    CWavFile slow(Write("slow.wav", Wave(0x69, 2, 2000, 1024, 4, std::vector<uint8_t>(1024 * 2))).c_str());
    ASSERT_TRUE(slow.IsOpen());
    EXPECT_EQ(slow.DecodeChunk(out.data()), 0u);
}

TEST_F(AudioDecoderTest, ImaAdpcmFollowsTheStepRule)
{
    // One mono block of align 8: header (first sample 100, index 0), then 8 nibbles of 4.
    std::vector<uint8_t> block = {100, 0, 0, 0, 0x44, 0x44, 0x44, 0x44};
    CWavFile wav(Write("step.wav", Wave(0x11, 1, 36, 8, 4, block)).c_str());
    ASSERT_TRUE(wav.IsOpen());
    int16_t out[9] = {};
    ASSERT_EQ(wav.DecodeChunk(out), 18u);
    // Nibble 4: difference = step / 8 + step; the index climbs by 2 each time.
    std::vector<int16_t> expected = {100};
    int predicted = 100, index = 0;
    const int steps[] = {7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34};
    for (int i = 0; i < 8; ++i) {
        predicted += steps[index] / 8 + steps[index];
        index += 2;
        expected.push_back(int16_t(predicted));
    }
    EXPECT_EQ(std::vector<int16_t>(out, out + 9), expected);
}

TEST_F(AudioDecoderTest, VbLengthChunksAndSeeking)
{
    std::vector<uint8_t> bytes(3 * 16384, 0);
    bytes[16] = 0x0C;  // channel 0, frame 1: filter 0, shift 12
    bytes[17] = 7;     // its flag ends the frame: nothing written
    bytes[18] = 0x11;
    bytes[2] = 0x11;  // frame 0: nibbles of 1 at shift 0: 4096 each
    const std::string path = Write("m.vb", bytes);
    CVbFile vb(path.c_str(), 32000);
    ASSERT_TRUE(vb.IsOpen());
    EXPECT_EQ(vb.GetLengthInSamples(), 43008u);
    std::vector<int16_t> out(32000, -1);
    EXPECT_EQ(vb.DecodeChunk(out.data()), 7980u * 2 * 2);
    EXPECT_EQ(out[0], 4097);  // 4096 + 0.5 + 0.5
    EXPECT_EQ(out[28], -1);   // frame 1 kept what was there
    EXPECT_EQ(out[7980], 1);  // channel 1 starts halfway: silence rounds to 1

    vb.SeekMs(500);
    EXPECT_EQ(vb.CurrentBlock(), 1u);
    EXPECT_EQ(vb.CurrentFrame(), 59u);
    EXPECT_EQ(vb.TellMs(), 499u);

    CVbFile tiny(Write("t.vb", std::vector<uint8_t>(16000)).c_str(), 32000);
    EXPECT_EQ(tiny.GetLengthInSamples(), 0u);
    EXPECT_EQ(tiny.DecodeChunk(out.data()), 0u);
}

TEST_F(AudioDecoderTest, Mp3AndItsAdfFormMeasureTheSame)
{
    const std::string mp3 = EncodeMp3("tone.mp3", 2, 1.0);
    if (mp3.empty())
        GTEST_SKIP() << "lame is not installed";
    CMP3File decoder(mp3.c_str());
    ASSERT_TRUE(decoder.IsOpen());
    EXPECT_EQ(decoder.GetRate(), 22050u);
    EXPECT_EQ(decoder.GetChannelCount(), 2u);
    EXPECT_NEAR(double(decoder.GetLengthInSamples()), 22050.0, 1200.0);
    std::vector<int16_t> out(22050);
    const uint32_t bytes = decoder.DecodeChunk(out.data());
    EXPECT_GT(bytes, 0u);
    EXPECT_LE(bytes, 22050u / 4 * 2 * 2);

    // The same data with every byte combined with the key.
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (uint8_t& b : data)
        b ^= CADFFile::kKey;
    CADFFile adf(Write("tone.adf", data).c_str());
    ASSERT_TRUE(adf.IsOpen());
    EXPECT_EQ(adf.GetLengthInSamples(), decoder.GetLengthInSamples());
    EXPECT_EQ(adf.GetChannelCount(), 2u);
}

TEST_F(AudioDecoderTest, DecodedBankSoundsAreTrimmedOnlyWhenShortOrLooped)
{
    // 600 quiet samples, a sign run into the loud part, 900 loud, 600 quiet.
    std::vector<int16_t> pcm(600, 5);
    pcm.insert(pcm.end(), {-3, 7, 9});
    for (int i = 0; i < 900; ++i)
        pcm.push_back(int16_t(i % 2 ? 5000 : 4000));
    pcm.insert(pcm.end(), 600, 0);
    const struct {
        int32_t loopStart;
        uint32_t durationMs;
        bool trimmed;
    } cases[] = {{-1, 1200, false}, {-1, 800, true}, {0, 1200, true}};
    for (const auto& c : cases) {
        const int16_t* data = pcm.data();
        uint32_t bytes = uint32_t(pcm.size() * 2);
        SoundBanks_TrimSilence(data, bytes, c.loopStart, c.durationMs);
        if (!c.trimmed) {
            EXPECT_EQ(data, pcm.data());
            EXPECT_EQ(bytes, pcm.size() * 2);
            continue;
        }
        // The start backs up to the last sign change before the loud part (the 7).
        EXPECT_EQ(data - pcm.data(), 601) << c.durationMs;
        EXPECT_EQ(bytes, (2u + 900u) * 2) << c.durationMs;
    }
    // 1024 bytes or less: never trimmed.
    std::vector<int16_t> small(512, 0);
    const int16_t* data = small.data();
    uint32_t bytes = 1024;
    SoundBanks_TrimSilence(data, bytes, 0, 10);
    EXPECT_EQ(bytes, 1024u);
}

TEST_F(AudioDecoderTest, AnMp3BankSoundDecodesInMemory)
{
    const std::string mp3 = EncodeMp3("bank.mp3", 1, 0.5);
    if (mp3.empty())
        GTEST_SKIP() << "lame is not installed";
    std::ifstream in(mp3, std::ios::binary);
    std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    uint8_t* out = nullptr;
    uint32_t bytes = 0, rate = 0, channels = 0;
    ASSERT_TRUE(SoundBanks_DecodeMp3(data.data(), uint32_t(data.size()), &out, &bytes, &rate, &channels));
    EXPECT_EQ(rate, 22050u);
    EXPECT_EQ(channels, 1u);
    EXPECT_NEAR(double(bytes) / 2.0, 11025.0, 2000.0);
    std::free(out);
    const uint8_t junk[64] = {1, 2, 3};
    EXPECT_FALSE(SoundBanks_DecodeMp3(junk, sizeof(junk), &out, &bytes, &rate, &channels));
}

TEST_F(AudioDecoderTest, AClosedPlayerMeasuresNothingAndAnOpenOneOpensOnce)
{
    CStreamPlayer player;
    EXPECT_EQ(player.GetLengthMs(), 0u);
    const std::string path = Write("p.wav", Wave(1, 1, 22050, 2, 16, std::vector<uint8_t>(22050 * 2)));
    ASSERT_TRUE(player.Open(path.c_str(), 32000));
    EXPECT_FALSE(player.Open(path.c_str(), 32000));
    EXPECT_EQ(player.GetLengthMs(), 1000u);
    EXPECT_FALSE(CStreamPlayer().Open((m_dir + "/none.ogg").c_str(), 32000));
    player.Close();
    EXPECT_EQ(player.GetLengthMs(), 0u);
    StopAudioLoader();  // deletes what the closed player handed over
}

}  // namespace
