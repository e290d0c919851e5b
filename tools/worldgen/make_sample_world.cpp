// Writes the sample world into a data folder (the game's files/ folder under its data
// home): make_sample_world --scramble config/stream_scramble.ini DATA_FOLDER
#include <cstdio>
#include <cstring>
#include <string>

#include "tools/worldgen/SampleWorld.h"

int main(int argc, char** argv)
{
    if (argc != 4 || std::strcmp(argv[1], "--scramble") != 0) {
        fprintf(stderr, "usage: make_sample_world --scramble STREAM_SCRAMBLE_INI DATA_FOLDER\n");
        return 2;
    }
    StreamScrambleSettings scramble{};
    if (!Worldgen_ReadScrambleSettings(argv[2], &scramble))
        return 1;
    WorldgenEngine engine;
    if (!engine.Ok()) {
        fprintf(stderr, "make_sample_world: the engine library did not start\n");
        return 1;
    }
    SampleWorld world;
    if (!SampleWorld_Build(scramble, &world) || !SampleWorld_Write(world, argv[3]))
        return 1;
    printf("make_sample_world: wrote the sample world into %s\n", argv[3]);
    return 0;
}
