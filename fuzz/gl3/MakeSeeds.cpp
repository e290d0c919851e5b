// Writes native texture chunk bodies into the corpus folder named on the command line:
// each pixel format the reader knows, single level and full mipmap chains, for both
// GL sub-platform values, each followed by its empty extension chunk.

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "platform/rw/Engine.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

using rw::Raster;

namespace {

// The level data is built before anything is streamed, because the struct chunk's header must
// state the full size ahead of it.
std::vector<uint8_t> NativeTexture(int32_t format, int32_t width, int32_t height, int32_t levels, int32_t subPlatform)
{
    std::vector<uint8_t> levelBytes;
    const uint32_t bpp = uint32_t(Raster::formatBytesPerPixel(format));
    for (int32_t l = 0; l < levels; ++l) {
        // Each level halves both sides, never below 1: a 4 by 2 texture with three levels gives
        // 4x2, 2x1 and 1x1.
        const uint32_t w = uint32_t(width >> l > 0 ? width >> l : 1), h = uint32_t(height >> l > 0 ? height >> l : 1);
        const uint32_t size = w * h * bpp;
        // Each level is preceded by its own byte count, low byte first.
        for (int b = 0; b < 4; ++b)
            levelBytes.push_back(uint8_t(size >> (8 * b)));
        // The level number shifts the pattern, so level 0 starts with 0 and level 1 with 1.
        for (uint32_t i = 0; i < size; ++i)
            levelBytes.push_back(uint8_t(i * 13 + uint32_t(l)));
    }
    rw::StreamMemory stream;
    stream.open(nullptr, 0, rw::STREAMWRITE);
    // 104 bytes: platform, filter word, two 32-byte names, format, and seven more 32-bit values.
    // It must match the writes below, or the chunk's stated length is wrong.
    const uint32_t headerSize = 4 + 4 + 32 + 32 + 4 + 7 * 4;
    rw::writeChunkHeader(&stream, rw::ID_STRUCT, headerSize + uint32_t(levelBytes.size()));
    stream.writeU32(rw::PLATFORM_GL3);
    stream.writeU32(0x1102);  // filter and addressing
    // The initialisers fill the rest of both arrays with zeros, so all 32 bytes can be written.
    char name[32] = "seed", mask[32] = "";
    stream.write(name, 32);
    stream.write(mask, 32);
    stream.writeU32(uint32_t(format));
    for (int32_t v : {width, height, int32_t(bpp * 8), levels, subPlatform})
        stream.writeI32(v);
    stream.writeU32(0);  // flags: not compressed
    stream.writeI32(0);
    stream.write(levelBytes.data(), uint32_t(levelBytes.size()));
    rw::writeChunkHeader(&stream, rw::ID_EXTENSION, 0);
    // The bytes are copied out because the stream is local and ends with this call.
    return std::vector<uint8_t>(stream.data(), stream.data() + stream.dataLength());
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_gl3_native_texture_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    // The calls run in this order and the first failure ends the chain; the shutdown at the end
    // goes back in reverse.
    if (!rw::Engine::init(nullptr, 0) || !rw::Engine::open(nullptr) || !rw::Engine::start())
        return 1;
    // The levels of a MIPMAP entry count down to 1x1, so 4x4 has three; entries without the flag
    // have one.
    struct Seed {
        int32_t format, width, height, levels;
    } seeds[] = {
        {Raster::C8888, 4, 4, 1},
        {Raster::C8888 | Raster::MIPMAP, 4, 4, 3},
        {Raster::C888, 8, 2, 1},
        {Raster::C565 | Raster::MIPMAP, 4, 2, 3},
        {Raster::C1555, 2, 2, 1},
        {Raster::C4444, 2, 4, 1},
        {Raster::LUM8, 4, 4, 1},
    };
    bool ok = true;
    int n = 0;
    for (const Seed& s : seeds) {
        // n runs on across both loops, so seven seeds give texture0 to texture13, even numbers for
        // sub-platform 0 and odd for 1.
        for (int32_t subPlatform : {0, 1}) {
            const std::vector<uint8_t> bytes = NativeTexture(s.format, s.width, s.height, s.levels, subPlatform);
            const std::string path = dir + "/texture" + std::to_string(n++) + ".bin";
            FILE* out = std::fopen(path.c_str(), "wb");
            // out is tested first so that fwrite never gets a null file; ok comes last so that a
            // past failure does not skip this write.
            ok = out && std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size() && ok;
            if (out)
                std::fclose(out);
        }
    }
    rw::Engine::stop();
    rw::Engine::close();
    rw::Engine::term();
    return ok ? 0 : 1;
}
