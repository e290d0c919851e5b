// The sound-file decoders.
//
//  1. Shared helpers (stereo split, extension choice)
//  2. WAVE: PCM and IMA ADPCM
//  3. MP3 and ADF through mpg123
//  4. VB: PlayStation ADPCM

#include "src/audio/AudioDecoders.h"

#include <mpg123.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <vector>

#include "src/core/DebugLog.h"

// ---- 1. Shared helpers ----

namespace {

// Splits n bytes of interleaved 16-bit stereo into left then right halves. The scratch
// buffer belongs to the decoding thread.
void SplitStereo(void* buffer, uint32_t bytes)
{
    thread_local std::vector<int16_t> scratch;
    // Whole stereo frames of 4 bytes: L0 R0 L1 R1 becomes L0 L1 R0 R1. The scratch grows to the
    // largest chunk seen and is then reused, so steady decoding allocates nothing.
    const uint32_t frames = bytes / 4;
    if (scratch.size() < size_t(frames) * 2)
        scratch.resize(size_t(frames) * 2);
    int16_t* samples = static_cast<int16_t*>(buffer);
    for (uint32_t i = 0; i < frames; ++i) {
        scratch[i] = samples[2 * i];
        scratch[frames + i] = samples[2 * i + 1];
    }
    std::memcpy(samples, scratch.data(), size_t(frames) * 4);
}

bool DecoderPathEndsWith(const char* path, const char* suffix)
{
    const size_t n = std::strlen(path), m = std::strlen(suffix);
    return n >= m && strcasecmp(path + n - m, suffix) == 0;
}

const int16_t kImaSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,    25,    28,
    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,    88,    97,    107,   118,
    130,   143,   157,   173,   190,   209,   230,   253,   279,   307,   337,   371,   408,   449,   494,
    544,   598,   658,   724,   796,   876,   963,   1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,
    2272,  2499,  2749,  3024,  3327,  3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,
    9493,  10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
const int8_t kImaIndexMoves[8] = {-1, -1, -1, -1, 2, 4, 6, 8};

int16_t ImaStep(int32_t& predicted, int32_t& index, uint8_t nibble)
{
    const int32_t step = kImaSteps[index];
    // The three low bits add the step, its half and its quarter to a base of an eighth, each
    // division cut to whole numbers. Nibble 7 at index 0 (step 7) gives 0 + 1 + 3 + 7 = 11 and
    // moves the index to 8.
    int32_t difference = step / 8;
    if (nibble & 1)
        difference += step / 4;
    if (nibble & 2)
        difference += step / 2;
    if (nibble & 4)
        difference += step;
    if (nibble & 8)
        difference = -difference;
    predicted = std::clamp(predicted + difference, -32768, 32767);
    index = std::clamp(index + kImaIndexMoves[nibble & 7], 0, 88);
    return int16_t(predicted);
}

uint16_t ReadLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
// The top byte is widened before the shift, as 24 places could push it into the sign bit of an
// int.
uint32_t ReadLe32(const uint8_t* p) { return uint32_t(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24)); }

}  // namespace

// The caller owns the decoder. An unknown extension gives null, but a file that fails to open
// still gives an object. vbRate matters for .vb alone, because CVbFile reads no rate from its
// file.
IDecoder* Decoder_ForPath(const char* path, uint32_t vbRate)
{
    if (DecoderPathEndsWith(path, ".wav"))
        return new CWavFile(path);
    if (DecoderPathEndsWith(path, ".mp3"))
        return new CMP3File(path);
    if (DecoderPathEndsWith(path, ".adf"))
        return new CADFFile(path);
    if (DecoderPathEndsWith(path, ".vb"))
        return new CVbFile(path, vbRate);
    return nullptr;
}

// ---- 2. WAVE ----

CWavFile::CWavFile(const char* path)
{
    // ReadHeader returns from many places with the file or block still held; closing here covers
    // all of them.
    if (!ReadHeader(path))
        Close();
}

// Opens the file and reads up to the data chunk; false on any failed read or check.
bool CWavFile::ReadHeader(const char* path)
{
    m_file = std::fopen(path, "rb");
    if (!m_file)
        return false;
    uint8_t header[20];
    if (std::fread(header, 1, 12, m_file) != 12 || std::memcmp(header, "RIFF", 4) != 0 ||
        std::memcmp(header + 8, "WAVE", 4) != 0)
        return false;
    if (std::fread(header, 1, 8, m_file) != 8 || std::memcmp(header, "fmt ", 4) != 0)
        return false;
    const uint32_t formatLength = ReadLe32(header + 4);
    // The chunk must fit the 20-byte buffer and hold the 16 bytes read below. It is expected
    // directly after the WAVE mark.
    if (formatLength > 20 || formatLength < 16 || std::fread(header, 1, formatLength, m_file) != formatLength)
        return false;
    m_format = ReadLe16(header);
    m_channels = ReadLe16(header + 2);
    m_rate = ReadLe32(header + 4);
    m_blockAlign = ReadLe16(header + 12);
    const uint16_t bits = ReadLe16(header + 14);
    // Channel counts and rates beyond what the players carry are refused like bad headers.
    if (m_channels < 1 || m_channels > 2 || m_rate == 0 || m_rate > 192000)
        return false;
    if (m_format == 1) {
        if (bits != 16) {
            DebugLog("[Debug]: Unsupported PCM (%d bits), only signed 16-bit is supported (%s)\n", bits, path);
            return false;
        }
        m_samplesPerBlock = 1;
        // For PCM a block is one frame, 2 or 4 bytes, whatever the header says, so the seek and
        // length sums work for both formats and cannot divide by zero.
        m_blockAlign = m_channels * 2;
    } else if (m_format == 0x11 || m_format == 0x69) {
        m_format = 0x11;
        if (m_blockAlign < m_channels * 4 + 4)
            return false;
        // Each channel's share starts with 4 bytes that carry one sample, and each further byte
        // holds two. With 1024 bytes in stereo that is 512 * 2 - 7 = 1017 samples, in 127 groups,
        // and 8 + 127 * 8 = 1024 bytes just fit.
        m_samplesPerBlock = (m_blockAlign / m_channels) * 2 - 7;
        // The block's groups of eight samples must lie inside the block.
        const uint32_t groups = (m_samplesPerBlock - 1 + 7) / 8;
        if (m_channels * 4 + groups * m_channels * 4 > m_blockAlign)
            return false;
        m_block = static_cast<uint8_t*>(std::malloc(m_blockAlign));
        if (!m_block)
            return false;
    } else {
        DebugLog("[Debug]: Unsupported wav format 0x%x (%s)\n", m_format, path);
        return false;
    }
    for (;;) {
        if (std::fread(header, 1, 8, m_file) != 8)
            return false;
        const uint32_t length = ReadLe32(header + 4);
        if (std::memcmp(header, "data", 4) == 0) {
            m_dataStart = std::ftell(m_file);
            m_totalSamples = m_samplesPerBlock * (length / m_blockAlign);
            m_open = true;
            return true;
        }
        if (std::fseek(m_file, long(length), SEEK_CUR) != 0)
            return false;
    }
}

CWavFile::~CWavFile() { Close(); }

void CWavFile::Close()
{
    // Runs after a failed open and again from the destructor, so each pointer is cleared once
    // released.
    if (m_file)
        std::fclose(m_file);
    m_file = nullptr;
    std::free(m_block);
    m_block = nullptr;
    m_open = false;
}

void CWavFile::SeekMs(uint32_t ms)
{
    if (!m_open)
        return;
    const uint32_t samples = uint32_t(double(ms) / 1000.0 * m_rate);
    // Rounded down to a block, since an ADPCM block can be decoded only from its start. One second
    // at 44100 Hz with 1017 samples a block goes to block 43, sample 43731.
    const uint32_t block = samples / m_samplesPerBlock;
    std::fseek(m_file, m_dataStart + long(block) * long(m_blockAlign), SEEK_SET);
    m_samplesRead = block * m_samplesPerBlock;
}

uint32_t CWavFile::TellMs()
{
    if (!m_open)
        return 0;
    const long position = std::ftell(m_file);
    if (position < m_dataStart)
        return 0;
    // Counts blocks already read from the file, so the position moves in whole blocks; the 64-bit
    // product leaves room for the factor of 1000.
    return uint32_t(uint64_t(m_samplesPerBlock) * uint64_t((position - m_dataStart) / long(m_blockAlign)) * 1000 /
                    m_rate);
}

uint32_t CWavFile::DecodeChunk(void* buffer)
{
    if (!m_open)
        return 0;
    if (m_format == 0x11)
        return DecodeAdpcm(static_cast<int16_t*>(buffer));
    // A quarter second, 44100 bytes for 44100 Hz stereo, which the caller's buffer must hold.
    const size_t wanted = size_t(m_channels) * (m_rate / 4) * 2;
    const uint32_t bytes = uint32_t(std::fread(buffer, 1, wanted, m_file)) & ~uint32_t(m_channels * 2 - 1);
    m_samplesRead += bytes / (m_channels * 2);
    if (m_channels == 2)
        SplitStereo(buffer, bytes);
    return bytes;
}

uint32_t CWavFile::DecodeAdpcm(int16_t* out)
{
    const uint32_t left = m_totalSamples > m_samplesRead ? m_totalSamples - m_samplesRead : 0;
    // Whole blocks only: a quarter second at 44100 Hz is 11025 samples, which becomes 10 blocks of
    // 1017, or 10170.
    const uint32_t wanted = std::min(m_rate / 4, left) / m_samplesPerBlock * m_samplesPerBlock;
    if (wanted < m_samplesPerBlock)
        return 0;
    for (uint32_t written = 0; written < wanted; written += m_samplesPerBlock) {
        if (std::fread(m_block, 1, m_blockAlign, m_file) != m_blockAlign)
            return 0;
        // A channel stride of wanted puts the right channel straight behind the left, so no
        // SplitStereo is needed.
        ImaAdpcm_DecodeBlock(m_block, m_channels, m_samplesPerBlock, out + written, 1, wanted);
    }
    m_samplesRead += wanted;
    return wanted * 2 * m_channels;
}

void ImaAdpcm_DecodeBlock(const uint8_t* block, uint32_t channels, uint32_t samplesPerBlock, int16_t* out,
                          size_t frameStride, size_t channelStride)
{
    // State for two channels, so channels must be 1 or 2.
    int32_t predicted[2] = {};
    int32_t stepIndex[2] = {};
    const uint8_t* p = block;
    for (uint32_t c = 0; c < channels; ++c, p += 4) {
        predicted[c] = int16_t(ReadLe16(p));
        stepIndex[c] = std::min<int32_t>(p[2], 88);  // indexes past the table clamp
        out[c * channelStride] = int16_t(predicted[c]);
    }
    // Each group gives 4 bytes to one channel, then 4 to the next, low nibble first. In a last
    // group that runs past samplesPerBlock the surplus bytes are consumed but not decoded.
    for (uint32_t done = 1; done < samplesPerBlock; done += 8) {
        for (uint32_t c = 0; c < channels; ++c) {
            for (uint32_t b = 0; b < 4; ++b, ++p) {
                for (uint32_t half = 0; half < 2; ++half) {
                    const uint8_t nibble = half ? uint8_t(*p >> 4) : uint8_t(*p & 15);
                    const uint32_t at = done + b * 2 + half;
                    if (at < samplesPerBlock)
                        out[at * frameStride + c * channelStride] = ImaStep(predicted[c], stepIndex[c], nibble);
                }
            }
        }
    }
}

// ---- 3. MP3 and ADF ----

void* Mp3_NewSigned16Handle()
{
    mpg123_handle* handle = mpg123_new(nullptr, nullptr);
    if (!handle)
        return nullptr;
    mpg123_param(handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // mpg123 accepts other encodings by default, so the list is emptied and refilled with signed
    // 16-bit for each rate it knows. The caller must delete the handle.
    mpg123_format_none(handle);
    const long* rates = nullptr;
    size_t count = 0;
    mpg123_rates(&rates, &count);
    for (size_t i = 0; i < count; ++i)
        mpg123_format(handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
    return handle;
}

CMP3File::CMP3File(const char* path, bool finishNow)
{
    // Copied because a derived decoder opens the file later, when the caller's string may be gone.
    m_path = strdup(path);
    int error = MPG123_OK;
    m_handle = mpg123_new(nullptr, &error);
    if (!m_handle)
        return;
    // MPG123_FLAGS replaces the whole flag set, so the quiet flag has to be added after it.
    mpg123_param(static_cast<mpg123_handle*>(m_handle), MPG123_FLAGS, MPG123_GAPLESS | MPG123_SEEKBUFFER, 0.0);
    mpg123_param(static_cast<mpg123_handle*>(m_handle), MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
    // Open without finished means the handle exists but no file is attached; the reading calls
    // test both flags.
    m_open = true;
    m_finished = false;
    // A derived decoder finishes its own way, from its own constructor.
    if (finishNow)
        FinishOpen();
}

CMP3File::~CMP3File()
{
    if (m_handle) {
        mpg123_close(static_cast<mpg123_handle*>(m_handle));
        mpg123_delete(static_cast<mpg123_handle*>(m_handle));
    }
    std::free(m_path);
}

bool CMP3File::OpenHandle()
{
    mpg123_handle* handle = static_cast<mpg123_handle*>(m_handle);
    long rate = 0;
    int channels = 0, encoding = 0;
    if (mpg123_getformat(handle, &rate, &channels, &encoding) != MPG123_OK || rate <= 0 || channels < 1 ||
        channels > 2) {
        m_open = false;
        return false;
    }
    m_rate = uint32_t(rate);
    m_channels = uint32_t(channels);
    // Output is fixed to the format just found, with 2 bytes per sample, which DecodeChunk counts
    // on for its sizes.
    mpg123_format_none(handle);
    mpg123_format(handle, rate, channels, MPG123_ENC_SIGNED_16);
    m_open = true;
    return true;
}

void CMP3File::FinishOpen()
{
    if (m_finished || !m_handle)
        return;
    m_finished = true;
    if (mpg123_open(static_cast<mpg123_handle*>(m_handle), m_path) != MPG123_OK) {
        m_open = false;
        return;
    }
    OpenHandle();
}

uint32_t CMP3File::GetLengthInSamples()
{
    if (!m_open || !m_finished)
        return 0;
    const off_t length = mpg123_length(static_cast<mpg123_handle*>(m_handle));
    return length > 0 ? uint32_t(length) : 0;
}

void CMP3File::SeekMs(uint32_t ms)
{
    if (m_open && m_finished)
        mpg123_seek(static_cast<mpg123_handle*>(m_handle), off_t(double(ms) / 1000.0 * m_rate), SEEK_SET);
}

uint32_t CMP3File::TellMs()
{
    if (!m_open || !m_finished || !m_rate)
        return 0;
    const off_t position = mpg123_tell(static_cast<mpg123_handle*>(m_handle));
    return position > 0 ? uint32_t(uint64_t(position) * 1000 / m_rate) : 0;
}

uint32_t CMP3File::DecodeChunk(void* buffer)
{
    if (!m_open || !m_finished)
        return 0;
    size_t done = 0;
    const int result = mpg123_read(static_cast<mpg123_handle*>(m_handle), static_cast<unsigned char*>(buffer),
                                   size_t(m_channels) * (m_rate / 4) * 2, &done);
    // MPG123_DONE can still come with the last samples, so it is not treated as a failure.
    if (result != MPG123_OK && result != MPG123_DONE)
        return 0;
    if (m_channels == 2)
        SplitStereo(buffer, uint32_t(done));
    return uint32_t(done);
}

namespace {

mpg123_ssize_t AdfRead(void* handle, void* buffer, size_t count)
{
    const size_t n = std::fread(buffer, 1, count, static_cast<FILE*>(handle));
    uint8_t* bytes = static_cast<uint8_t*>(buffer);
    // The same byte is applied everywhere, so a read after a seek needs no record of the position.
    for (size_t i = 0; i < n; ++i)
        bytes[i] ^= CADFFile::kKey;
    return mpg123_ssize_t(n);
}

off_t AdfSeek(void* handle, off_t offset, int whence)
{
    FILE* file = static_cast<FILE*>(handle);
    if (std::fseek(file, long(offset), whence) != 0)
        return -1;
    return off_t(std::ftell(file));
}

void AdfCleanup(void* handle) { std::fclose(static_cast<FILE*>(handle)); }

}  // namespace

CADFFile::~CADFFile()
{
    // mpg123_close (in the base destructor) runs the clean-up that closes the file.
}

void CADFFile::FinishOpen()
{
    if (m_finished || !m_handle)
        return;
    m_finished = true;
    mpg123_handle* handle = static_cast<mpg123_handle*>(m_handle);
    m_file = std::fopen(m_path, "rb");
    // The reader functions must be in place before the handle is opened, as mpg123 reaches the
    // file through them from then on.
    if (!m_file || mpg123_replace_reader_handle(handle, AdfRead, AdfSeek, AdfCleanup) != MPG123_OK ||
        mpg123_open_handle(handle, m_file) != MPG123_OK) {
        if (m_file)
            std::fclose(m_file);
        m_file = nullptr;
        m_open = false;
        return;
    }
    OpenHandle();
}

// ---- 4. VB ----

namespace {

const double kVbFilters[5][2] = {
    {0.0, 0.0}, {60.0 / 64.0, 0.0}, {115.0 / 64.0, -52.0 / 64.0}, {98.0 / 64.0, -55.0 / 64.0}, {122.0 / 64.0, -60.0 / 64.0}};
// A block holds 512 frames of 16 bytes, each giving 28 samples: 512 * 28 = 14336 per channel.
constexpr uint32_t kVbBlockBytes = 8192;
constexpr uint32_t kVbFramesPerBlock = 512;
constexpr uint32_t kVbSamplesPerBlock = 14336;

}  // namespace

CVbFile::CVbFile(const char* path, uint32_t rate) : m_rate(rate)
{
    m_file = std::fopen(path, "rb");
    if (!m_file)
        return;
    // The rate is a divisor in TellMs, so 0 is refused, and a null m_file makes DecodeChunk return
    // 0.
    if (rate == 0) {
        std::fclose(m_file);
        m_file = nullptr;
        return;
    }
    std::fseek(m_file, 0, SEEK_END);
    const long size = std::ftell(m_file);
    // Blocks come in pairs, one per channel, so 16384 bytes make one block here; a remainder is
    // ignored.
    m_blocks = size > 0 ? uint32_t(size / (2 * kVbBlockBytes)) : 0;
}

CVbFile::~CVbFile()
{
    if (m_file)
        std::fclose(m_file);
}

bool CVbFile::LoadBlock()
{
    if (std::fseek(m_file, long(m_block) * 2 * kVbBlockBytes, SEEK_SET) != 0)
        return false;
    for (int c = 0; c < 2; ++c)
        if (std::fread(m_data[c], 1, kVbBlockBytes, m_file) != kVbBlockBytes)
            return false;
    m_loaded = true;
    return true;
}

void CVbFile::DecodeFrame(int channel, int16_t* out)
{
    // A 16-byte frame is a filter and shift byte, a second control byte and 14 bytes with 28
    // nibbles, low one first.
    const uint8_t* frame = m_data[channel] + m_frame * 16;
    const int filter = std::min(frame[0] >> 4, 4);  // filters past the table use the last
    const int shift = frame[0] & 15;
    if (frame[1] == 7)
        return;
    double* history = m_history[channel];
    for (int i = 0; i < 28; ++i) {
        const uint8_t byte = frame[2 + i / 2];
        const uint8_t nibble = (i & 1) ? uint8_t(byte >> 4) : uint8_t(byte & 15);
        // The nibble goes to the top of 16 bits so that the right shift carries its sign down: 15
        // with shift 12 is -4096 >> 12 = -1.
        const int32_t sample = int32_t(int16_t(uint16_t(nibble << 12))) >> shift;
        const double value = sample + history[0] * kVbFilters[filter][0] + history[1] * kVbFilters[filter][1];
        // The history keeps the value before rounding and clamping, and it runs on over frame and
        // block borders.
        history[1] = history[0];
        history[0] = value;
        const double rounded = value + 0.5 + 0.5;
        out[i] = int16_t(std::clamp<int64_t>(int64_t(rounded), -32768, 32767));
    }
}

uint32_t CVbFile::DecodeChunk(void* buffer)
{
    if (!m_file || m_block >= m_blocks)
        return 0;
    if (!m_loaded && !LoadBlock())
        return 0;
    const uint32_t framesLeft = (m_blocks - m_block) * kVbFramesPerBlock - m_frame;
    // Whole frames in a quarter second: 32000 Hz gives 8000 / 28 = 285 frames, 15960 bytes per
    // channel at 56 bytes a frame.
    const uint32_t frames = std::min((m_rate / 4) / 28, framesLeft);
    const uint32_t bytesPerChannel = frames * 56;
    int16_t* out = static_cast<int16_t*>(buffer);
    for (uint32_t f = 0; f < frames; ++f) {
        for (int c = 0; c < 2; ++c)
            DecodeFrame(c, out + c * (bytesPerChannel / 2) + f * 28);
        if (++m_frame >= kVbFramesPerBlock) {
            m_frame = 0;
            ++m_block;
            m_loaded = false;
            if (m_block >= m_blocks || !LoadBlock())
                break;
        }
    }
    return bytesPerChannel * 2;
}

void CVbFile::SeekMs(uint32_t ms)
{
    const uint32_t samples = uint32_t(double(ms) / 1000.0 * m_rate);
    uint32_t block = samples / kVbSamplesPerBlock;
    // At 32000 Hz one second is sample 32000: block 2 begins at 28672, and the other 3328 samples
    // lead to frame 118.
    uint32_t frame = (samples - block * kVbSamplesPerBlock) / 28;
    if (block >= m_blocks) {
        block = 0;
        frame = 0;
    }
    // Data stays loaded within a block, and a seek to the current frame returns before the history
    // is lost.
    if (block != m_block)
        m_loaded = false;
    else if (frame == m_frame)
        return;
    m_block = block;
    m_frame = frame;
    // The samples before the new position were not decoded, so prediction starts from silence.
    std::memset(m_history, 0, sizeof(m_history));
}

uint32_t CVbFile::TellMs()
{
    return m_rate ? uint32_t((uint64_t(m_block) * kVbSamplesPerBlock + m_frame * 28) * 1000 / m_rate) : 0;
}
