// Writes the starting corpus of fuzz_data_lines into the folder named on the command
// line: one small file of each kind, the first byte choosing the kind.

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_data_lines_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    // The result is not looked at, so an existing folder is accepted; one that cannot be made
    // shows up when the first file fails to open.
    mkdir(dir.c_str(), 0755);
    // The kind byte is added as a one-character string because a literal beginning with a zero
    // byte would convert to an empty string. The target takes it modulo 3: 0 object types, 1
    // instances, 2 level-of-detail pairs. Lines use both commas and blanks between fields, so both
    // forms are in the corpus.
    const std::vector<std::string> seeds = {
        std::string(1, '\0') +
            "objs\n1000, box, generic, 150, 8\nend\ntobj\n1001 lamp_nt generic 3 30 60 20 0 20 6\nend\n"
            "weap\n1002 colt colt colt45 1 50\nend\nhier\n1003 door generic\nend\n"
            "cars\n1004 car car car h Car_One std normal 10 0 3f 390 0.7 0.7 -1\nend\n"
            "peds\n1005 cop cop COP STAT_COP swat 1f 0 cop 2 3\nend\n"
            "path\n0 -1 loose\n1 1 0 0 0 0 1 1 1 0 0 0.5\nend\n2dfx\nanything\nend\n",
        std::string(1, '\1') +
            "inst\n374, door, 0, 10.5, 20.5, 3, 0, 0, 0.7071, 0.7071, -1\n"
            "375 bumper 2 -4100 3999 0 0 0 0 1 -1\nend\nzone\nx\nend\n",
        std::string(1, '\2') + "# model lod\n374 375\n375 0\n",
    };
    for (size_t i = 0; i < seeds.size(); ++i) {
        const std::string path = dir + "/seed" + std::to_string(i);
        FILE* out = std::fopen(path.c_str(), "wb");
        if (!out)
            return 1;
        // Written by size, since the first seed starts with a zero byte.
        std::fwrite(seeds[i].data(), 1, seeds[i].size(), out);
        std::fclose(out);
    }
    return 0;
}
