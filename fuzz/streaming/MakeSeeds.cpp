// Writes data.zip archives into the corpus folder named on the command line: stored
// and deflated entries under the names the fuzzer opens, text with "\r\n" lines,
// binary records, an empty entry and a folder of several entries.

#include <cstdio>
#include <string>
#include <vector>

#include <sys/stat.h>

#include "tools/datazip/DataZipWriter.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_data_zip_seeds <corpus folder>\n");
        return 2;
    }
    const std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    std::string record;
    for (int i = 0; i < 300; ++i)
        record += static_cast<char>(i * 7);
    const std::string ini = "[Display]\r\nWidth=1334\r\nHeight=750\r\n\r\n[Audio]\r\nVolume=0.8\r\n";
    const std::vector<std::vector<DataZipEntry>> archives = {
        {{"settings.ini", ini}},
        {{"settings.ini", ini, true}, {"files/user.set", record, true}},
        {{"DATA/OBJECT.DAT", "# objects\r\n1, box, 0.5\r\n2, barrel, 0.25\r\n"},
         {"DATA/CARCOLS.DAT", std::string(2000, 'c')},
         {"models/GENERIC.TXT", ""}},
        {{"files/user.set", record}},
    };
    bool ok = true;
    for (size_t i = 0; i < archives.size(); ++i)
        ok = WriteDataZip(dir + "/data" + std::to_string(i) + ".zip", archives[i]) && ok;
    return ok ? 0 : 1;
}
