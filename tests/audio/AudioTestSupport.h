#pragma once
// Audio test support: every audio test program renders through OpenAL Soft's wave back
// end into a file of its own (set up before main, since the library reads its
// configuration once), on a generated sound-bank set in a temporary data folder.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "tools/soundbank/SoundBankWriter.h"

// The wave back end's output file of this process.
const std::string& AudioTest_WaveOutputPath();
// A fresh temporary data folder holding the given set; it becomes the data directory.
std::string AudioTest_UseBankSet(const std::vector<SoundBankPak>& paks);
// Removes the folder and clears the data directory.
void AudioTest_DropDataFolder(const std::string& folder);
// Calls the sample manager's Service until done() holds; false (with a line on stderr
// naming what) only after a 60 s safety limit, which no load should reach.
bool AudioTest_ServiceUntil(const std::function<bool()>& done, const std::string& what);
// The same until the slot is loaded (the "BankLoading" thread's work).
bool AudioTest_WaitForSlot(int slot);

// lame's MP3 (64 kbit/s) of a WAVE image of ours; empty when lame is not installed.
std::vector<uint8_t> AudioTest_EncodeMp3(const std::vector<uint8_t>& waveImage, uint16_t channels);

// Log lines written while a capture is alive (the sink is restored on destruction).
class AudioLogCapture {
public:
    AudioLogCapture();
    ~AudioLogCapture();
    std::string Text() const;
    int CountLines(const std::string& needle) const;
};

// The left channel of the wave back end's file (16-bit stereo) and its rate.
struct WaveCapture {
    std::vector<int16_t> left;
    uint32_t rate = 0;
};
WaveCapture AudioTest_ReadWaveOutput();
// While it lives, the sample manager's next Initialise opens the loopback device.
class AudioLoopbackScope {
public:
    AudioLoopbackScope();
    ~AudioLoopbackScope();
};
// On the sample manager's loopback device (CSampleManager::SetLoopbackForTest): mixes the
// next 20 ms and appends its left channel to the recording; false without that device.
bool AudioTest_RenderLoopbackFrame(WaveCapture& recording);
inline constexpr int kAudioTestLoopbackFrameSamples = 640;  // 20 ms at 32000 Hz
// The loud part of the left channel: from the first to the last sample above 1000 in
// size; count 0 when there is none.
struct LoudSpan {
    size_t first = 0, count = 0;
};
LoudSpan AudioTest_LoudSpan(const WaveCapture& capture);
// Dominant frequency of the loud part, from rising zero crossings; 0 when silent.
double AudioTest_MeasureFrequency(const WaveCapture& capture);

// Power of one frequency (Goertzel) over count samples of the left channel from first,
// normalised so that a full-scale sine gives about 0.25; 0 past the end.
double AudioTest_TonePower(const WaveCapture& capture, size_t first, size_t count, double hz);
// The strongest frequency between lo and hi Hz (in steps of step Hz) over the window, and
// its power; 0 when the window lies past the end.
double AudioTest_PeakFrequency(const WaveCapture& capture, size_t first, size_t count, double lo, double hi,
                               double step, double* power = nullptr);
