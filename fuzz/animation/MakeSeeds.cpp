// Writes the starting corpus of the package fuzzer into the folder named on the command
// line: the sample package in the three layouts, and a package with 16-bit keyframes.

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/animgen/AnimPackageWriter.h"

namespace {

bool WriteSeed(const std::string& path, const std::vector<uint8_t>& bytes)
{
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    const bool ok = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return fclose(f) == 0 && ok;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    const AnimGenPackage ped = AnimGen_SamplePedPackage();
    AnimGenPackage fixed = ped;
    fixed.name = "fixed";
    for (AnimGenAnimation& anim : fixed.animations)
        for (AnimGenSequence& seq : anim.sequences)
            seq.frameType = seq.frameType == 2 ? 4 : 3;
    const bool ok = WriteSeed(dir + "/anp3", AnimGen_WritePacked(ped, true)) &&
                    WriteSeed(dir + "/anp2", AnimGen_WritePacked(ped, false)) &&
                    WriteSeed(dir + "/chunked", AnimGen_WriteChunked(ped, true)) &&
                    WriteSeed(dir + "/chunked40", AnimGen_WriteChunked(ped, false)) &&
                    WriteSeed(dir + "/fixed", AnimGen_WritePacked(fixed, true));
    return ok ? 0 : 1;
}
