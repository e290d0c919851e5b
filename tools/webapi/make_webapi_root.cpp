// Makes the local web API's folder: the sample configuration files and, under cdn/, the
// sample world as the game files with their list (SampleWebRoot.h).
//   make_webapi_root --scramble STREAM_SCRAMBLE_INI --sample SAMPLE_FOLDER ROOT
#include <cstdio>
#include <cstring>
#include <string>

#include "src/core/StreamScramble.h"
#include "tools/webapi/SampleWebRoot.h"
#include "tools/worldgen/WorldgenWriter.h"

int main(int argc, char** argv)
{
    if (argc != 6 || std::strcmp(argv[1], "--scramble") != 0 || std::strcmp(argv[3], "--sample") != 0) {
        fprintf(stderr, "usage: make_webapi_root --scramble STREAM_SCRAMBLE_INI --sample SAMPLE_FOLDER ROOT\n");
        return 2;
    }
    StreamScrambleSettings scramble{};
    if (!Worldgen_ReadScrambleSettings(argv[2], &scramble))
        return 1;
    std::string error;
    if (!SampleWebRoot_Write(argv[5], argv[4], scramble, &error)) {
        fprintf(stderr, "make_webapi_root: %s\n", error.c_str());
        return 1;
    }
    printf("make_webapi_root: wrote %s\n", argv[5]);
    return 0;
}
