// The input becomes a file decoded to its end as WAVE and as VB (at the first byte's rate).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

#include "src/audio/AudioDecoders.h"
#include "src/core/DebugLog.h"

namespace {

void QuietLog(const char*) {}

void DecodeAll(IDecoder& decoder)
{
    if (!decoder.IsOpen())
        return;
    // One chunk is at most a quarter second of two channels.
    std::vector<int16_t> buffer(size_t(decoder.GetRate() / 4 + 1) * 2 + 64);
    for (int i = 0; i < 64; ++i) {
        const uint32_t bytes = decoder.DecodeChunk(buffer.data());
        if (bytes == 0)
            break;
        if (bytes > buffer.size() * 2)
            __builtin_trap();
    }
    decoder.SeekMs(250);
    decoder.TellMs();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    DebugLog_SetSink(QuietLog);
    static const std::string path = "/tmp/fuzz_sound_file_" + std::to_string(getpid());
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    {
        CWavFile wav(path.c_str());
        DecodeAll(wav);
    }
    {
        CVbFile vb(path.c_str(), size ? 8000u + data[0] * 200u : 22050u);
        DecodeAll(vb);
    }
    std::remove(path.c_str());
    return 0;
}
