// make_data_zip OUT.zip FOLDER: packs every file under FOLDER into OUT.zip, each named
// by its path relative to FOLDER with "/" between components.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tools/datazip/DataZipWriter.h"

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: %s OUT.zip FOLDER\n", argv[0]);
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path root(argv[2]);
    std::vector<DataZipEntry> entries;
    std::error_code error;
    for (fs::recursive_directory_iterator it(root, error), end; !error && it != end; it.increment(error)) {
        if (!it->is_regular_file())
            continue;
        std::ifstream in(it->path(), std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        entries.push_back({fs::relative(it->path(), root).generic_string(), bytes.str(), false});
    }
    if (error) {
        fprintf(stderr, "make_data_zip: cannot read %s: %s\n", argv[2], error.message().c_str());
        return 1;
    }
    return WriteDataZip(argv[1], entries) ? 0 : 1;
}
