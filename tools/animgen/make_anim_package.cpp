// Writes the sample pedestrian animation package: make_anim_package <out.ifp> [anp2|anp3|chunked]
#include <cstdio>
#include <cstring>

#include "tools/animgen/AnimPackageWriter.h"

// The exit status is 2 for a missing output path, 1 when the file cannot be opened or fully
// written, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc < 2) {
        fprintf(stderr, "usage: %s <out.ifp> [anp2|anp3|chunked]\n", argv[0]);
        return 2;
    }
    const char* layout = argc > 2 ? argv[2] : "anp3";
    const AnimGenPackage package = AnimGen_SamplePedPackage();
    // Only "chunked" and "anp2" are matched here; any other word gives ANP3, as the default does.
    const std::vector<uint8_t> bytes = strcmp(layout, "chunked") == 0 ? AnimGen_WriteChunked(package, true)
                                                                      : AnimGen_WritePacked(package, strcmp(layout, "anp2") != 0);
    FILE* f = fopen(argv[1], "wb");
    // The null test comes first, so fwrite is not called without an open file.
    if (!f || fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) {
        fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    fclose(f);
    return 0;
}
