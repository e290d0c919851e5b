/*
 * Sends the audio library's output to a temporary file, feeds the sample manager generated banks,
 * and turns what it played into numbers a test can compare. A static object prepares the temporary
 * root before main and deletes it at exit; bank folders, encoder files and the rendered wave all
 * live below it. A test installs a bank set, pumps the sample manager until its slots are loaded,
 * then gets samples from the wave file or the loopback device. Both sources fill the same capture
 * structure, so the loudness, frequency and power measurements work on either. Log text takes a
 * separate path, through one locked buffer.
 */
#include "tests/audio/AudioTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "src/audio/SampleManager.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"

namespace {

// These strings must stay above gWaveBackEndSetup: objects in one source file are constructed in
// order of definition and destroyed in reverse, so both exist when its constructor fills them and
// its destructor reads the root.
std::string gAudioTestRoot;
std::string gAudioWavePath;

// Runs before main: the wave back end renders into a file of this process.
struct WaveBackEndSetup {
    WaveBackEndSetup()
    {
        // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/audio_test_XXXXXX";
        const char* made = mkdtemp(pattern);
        gAudioTestRoot = made ? made : "/tmp";
        gAudioWavePath = gAudioTestRoot + "/out.wav";
        const std::string conf = gAudioTestRoot + "/alsoft.conf";
        // The unnamed stream is flushed and closed at the end of this statement, so the
        // configuration is complete before the environment points to it.
        std::ofstream(conf) << "[general]\ndrivers=wave\nfrequency=32000\nchannels=stereo\nsample-type=int16\n"
                               "[wave]\nfile=" << gAudioWavePath << "\n";
        setenv("ALSOFT_CONF", conf.c_str(), 1);
        setenv("ALSOFT_DRIVERS", "wave", 1);
    }
    ~WaveBackEndSetup()
    {
        // With an error code, remove_all reports file system errors without throwing, which
        // matters in a destructor that runs at exit.
        std::error_code error;
        std::filesystem::remove_all(gAudioTestRoot, error);
    }
} gWaveBackEndSetup;

std::mutex gAudioLogLock;
std::string gAudioLog;

void AudioLogSink(const char* text)
{
    std::lock_guard<std::mutex> lock(gAudioLogLock);
    gAudioLog += text;
}

}  // namespace

const std::string& AudioTest_WaveOutputPath() { return gAudioWavePath; }

std::string AudioTest_UseBankSet(const std::vector<SoundBankPak>& paks)
{
    // Numbering gives each call its own folder (data1, data2 and so on), so files of an earlier
    // set can't mix with the new one.
    static int counter = 0;
    const std::string folder = gAudioTestRoot + "/data" + std::to_string(++counter);
    std::filesystem::create_directories(folder);
    SoundBank_Write(folder, paks);
    Skel_SetDataDirectory(folder.c_str());
    return folder;
}

void AudioTest_DropDataFolder(const std::string& folder)
{
    std::error_code error;
    std::filesystem::remove_all(folder, error);
    Skel_SetDataDirectory("");
}

bool AudioTest_ServiceUntil(const std::function<bool()>& done, const std::string& what)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < end) {
        // Service runs before the condition is tested, so even a condition that already holds
        // costs one Service call.
        SampleManager.Service();
        if (done())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    std::fprintf(stderr, "audio test: still waiting for %s after 60 s\n", what.c_str());
    return false;
}

bool AudioTest_WaitForSlot(int slot)
{
    return AudioTest_ServiceUntil([slot] { return SampleManager.IsBankSlotLoaded(slot); },
                                  "bank slot " + std::to_string(slot) + " to load");
}

AudioLogCapture::AudioLogCapture()
{
    std::lock_guard<std::mutex> lock(gAudioLogLock);
    // All captures share this buffer, so starting a second one discards the text of the first. Use
    // one at a time.
    gAudioLog.clear();
    DebugLog_SetSink(AudioLogSink);
}

AudioLogCapture::~AudioLogCapture() { DebugLog_SetSink(nullptr); }

std::string AudioLogCapture::Text() const
{
    std::lock_guard<std::mutex> lock(gAudioLogLock);
    return gAudioLog;
}

// Counts occurrences, not lines: a needle found twice in one line adds two. The search resumes one
// character after each hit, so overlapping hits count too.
int AudioLogCapture::CountLines(const std::string& needle) const
{
    const std::string text = Text();
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

std::vector<uint8_t> AudioTest_EncodeMp3(const std::vector<uint8_t>& waveImage, uint16_t channels)
{
    static int counter = 0;
    const std::string base = gAudioTestRoot + "/enc" + std::to_string(++counter);
    std::ofstream(base + ".wav", std::ios::binary)
        .write(reinterpret_cast<const char*>(waveImage.data()), long(waveImage.size()));
    const std::string command = "lame --quiet -b 64 " + std::string(channels == 1 ? "-m m " : "-m s ") + base +
                                ".wav " + base + ".mp3 2>/dev/null";
    if (std::system(command.c_str()) != 0)
        return {};
    std::ifstream in(base + ".mp3", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

WaveCapture AudioTest_ReadWaveOutput()
{
    WaveCapture capture;
    std::ifstream in(gAudioWavePath, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() < 12)
        return capture;
    size_t at = 12;
    uint16_t channels = 0, bits = 0;
    // Walks the chunks, each an 8-byte header (id, length) and its body. A 16-byte "fmt " chunk at
    // 12 puts the next header at 12 + 8 + 16 = 36.
    while (at + 8 <= bytes.size()) {
        const std::string id(bytes.begin() + long(at), bytes.begin() + long(at) + 4);
        uint32_t length = 0;
        std::memcpy(&length, &bytes[at + 4], 4);
        if (id == "fmt " && at + 24 <= bytes.size()) {
            std::memcpy(&channels, &bytes[at + 10], 2);
            std::memcpy(&capture.rate, &bytes[at + 12], 4);
            std::memcpy(&bits, &bytes[at + 22], 2);
        }
        if (id == "data") {
            // The size field is only final once the device closed; read to the end.
            at += 8;
            break;
        }
        at += 8 + length;
    }
    if (bits != 16 || channels == 0)
        return capture;
    // Steps by whole frames, 4 bytes for stereo, and takes the first sample of each; an incomplete
    // last frame is dropped.
    for (size_t i = at; i + size_t(channels) * 2 <= bytes.size(); i += size_t(channels) * 2) {
        int16_t v = 0;
        std::memcpy(&v, &bytes[i], 2);
        capture.left.push_back(v);
    }
    return capture;
}

AudioLoopbackScope::AudioLoopbackScope() { CSampleManager::SetLoopbackForTest(true); }
AudioLoopbackScope::~AudioLoopbackScope() { CSampleManager::SetLoopbackForTest(false); }

bool AudioTest_RenderLoopbackFrame(WaveCapture& recording)
{
    // Left and right samples alternate, hence twice the frame count and the even indices below.
    int16_t mixed[kAudioTestLoopbackFrameSamples * 2];
    if (!CSampleManager::RenderForTest(mixed, kAudioTestLoopbackFrameSamples))
        return false;
    recording.rate = 32000;
    for (int i = 0; i < kAudioTestLoopbackFrameSamples; ++i)
        recording.left.push_back(mixed[i * 2]);
    return true;
}

LoudSpan AudioTest_LoudSpan(const WaveCapture& capture)
{
    size_t first = 0, last = 0;
    for (size_t i = 0; i < capture.left.size(); ++i)
        if (std::abs(capture.left[i]) > 1000) {
            if (!first)
                first = i;
            last = i;
        }
    return last > first ? LoudSpan{first, last - first} : LoudSpan{};
}

double AudioTest_MeasureFrequency(const WaveCapture& capture)
{
    const std::vector<int16_t>& s = capture.left;
    const LoudSpan loud = AudioTest_LoudSpan(capture);
    if (!capture.rate || !loud.count)
        return 0.0;
    const size_t first = loud.first, last = loud.first + loud.count;
    size_t firstRise = 0, lastRise = 0;
    int rises = 0;
    for (size_t i = first + 1; i <= last; ++i)
        if (s[i - 1] < 0 && s[i] >= 0) {
            if (!rises)
                firstRise = i;
            lastRise = i;
            ++rises;
        }
    if (rises < 2)
        return 0.0;
    // N rises enclose N - 1 periods. Eleven rises from sample 100 to sample 900 at 32000 Hz give
    // 10 * 32000 / 800 = 400 Hz.
    return double(rises - 1) * capture.rate / double(lastRise - firstRise);
}

double AudioTest_TonePower(const WaveCapture& capture, size_t first, size_t count, double hz)
{
    if (!capture.rate || first + count > capture.left.size() || count == 0)
        return 0.0;
    const double w = 2.0 * M_PI * hz / capture.rate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = first; i < first + count; ++i) {
        const double s0 = capture.left[i] / 32768.0 + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    // A full-scale sine at hz sums to a magnitude of about count / 2; squared and divided by count
    // squared, that is 0.25 whatever the window length.
    return power / (double(count) * double(count));
}

double AudioTest_PeakFrequency(const WaveCapture& capture, size_t first, size_t count, double lo, double hi,
                               double step, double* power)
{
    double best = 0.0, bestPower = 0.0;
    // The step must be positive or the loop doesn't end. A window resolves about rate / count Hz,
    // 10 Hz for 3200 samples at 32000, so a much coarser step can miss a tone between two probes.
    for (double hz = lo; hz <= hi; hz += step) {
        const double p = AudioTest_TonePower(capture, first, count, hz);
        if (p > bestPower) {
            bestPower = p;
            best = hz;
        }
    }
    if (power)
        *power = bestPower;
    return best;
}
