// Feeds arbitrary bytes to the image-record reader with each level limit; every level
// it accepts must lie inside the input and have the size its format needs.

#include "src/core/DebugLog.h"
#include "src/tdb/TexDbImage.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool silenced = (DebugLog_SetSink([](const char*) {}), true);
    (void)silenced;
    for (uint32_t maxLevels : {1u, 16u}) {
        TexDbImage image;
        if (!TexDb_ReadImage(data, size, maxLevels, &image))
            continue;
        if (image.levelCount < 1 || image.levelCount > maxLevels)
            abort();
        for (uint32_t l = 0; l < image.levelCount; ++l) {
            const TexDbLevel& level = image.levels[l];
            if (level.data < data || level.data + level.size > data + size)
                abort();
            const uint32_t w = image.width >> l ? image.width >> l : 1;
            const uint32_t h = image.height >> l ? image.height >> l : 1;
            if (level.size != TexDb_LevelSize(image.IsCompressed(), image.glInternalFormat, image.glType,
                                              image.glFormat, w, h))
                abort();
            // Touch every byte so the sanitizer sees any read outside the input.
            volatile uint8_t sum = 0;
            for (uint32_t i = 0; i < level.size; ++i)
                sum = uint8_t(sum + level.data[i]);
        }
    }
    return 0;
}
