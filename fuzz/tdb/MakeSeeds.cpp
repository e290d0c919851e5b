// Writes valid image records into the corpus folder named on the command line:
// uncompressed and compressed, one level and full chains, so fuzzing starts from
// records that read.

#include "tools/texdb/TexDbWriter.h"

#include <cstdio>
#include <filesystem>
#include <string>

// Builds a fixed table of solid-colour images, turns each into record bytes and writes those to a
// file named after its seed. A wrong argument count returns 2. A folder or file that fails returns
// 1 at once, so seeds later in the table are then not written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::filesystem::path folder = argv[1];
    std::error_code error;
    // With the error code overload a failure does not throw, and a folder that already exists is
    // not an error.
    std::filesystem::create_directories(folder, error);
    if (error) {
        fprintf(stderr, "cannot make %s\n", argv[1]);
        return 1;
    }
    struct Seed {
        const char* name;
        TexDbWriterImage image;
    };
    // The chains run down to 1x1, each side halving but never below 1: 3x5 gives 3x5, 1x2, 1x1,
    // hence 3 levels.
    const Seed seeds[] = {
        {"rgba8_1", TexDbWriter_SolidRgba8(4, 4, 1, 0x336699FF)},
        {"rgba8_chain", TexDbWriter_SolidRgba8(8, 4, 4, 0x10203040)},
        {"rgba8_odd", TexDbWriter_SolidRgba8(3, 5, 3, 0xFFFFFFFF)},
        {"dxt_chain", TexDbWriter_SolidCompressed("dxt", 16, 16, 5, 0xFF0000FF)},
        {"astc_chain", TexDbWriter_SolidCompressed("astc", 16, 8, 5, 0x00FF00FF)},
        {"etc2_1", TexDbWriter_SolidCompressed("etc2", 8, 8, 1, 0x0000FFFF)},
    };
    for (const Seed& seed : seeds) {
        const std::string record = TexDbWriter_Record(seed.image);
        FILE* file = fopen((folder / seed.name).c_str(), "wb");
        if (!file || fwrite(record.data(), 1, record.size(), file) != record.size()) {
            fprintf(stderr, "cannot write %s\n", seed.name);
            if (file)
                fclose(file);
            return 1;
        }
        fclose(file);
    }
    return 0;
}
