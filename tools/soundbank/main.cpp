// soundbank <data folder>: writes the default generated sound-bank set there.
#include <cstdio>

#include "tools/soundbank/SoundBankWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundbank <data folder>\n");
        return 2;
    }
    if (!SoundBank_Write(argv[1], SoundBank_DefaultSet())) {
        std::fprintf(stderr, "soundbank: cannot write under %s\n", argv[1]);
        return 1;
    }
    return 0;
}
