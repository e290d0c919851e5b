// Arbitrary bytes as the game's plain map files, read by the loaders the way the level
// file has them read: the first byte picks an object-type file, an instance file or the
// level-of-detail pairs, the rest is the file. Refusal is
// fine; a crash, a read past a buffer or an instance off the grid is not.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "src/core/DebugLog.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/ColModel.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"
#include "streaming/InstanceGrid.h"

namespace {

char gLinesFolder[] = "/tmp/fuzz-data-lines-XXXXXX";

void PrepareOnce()
{
    static const bool made = [] {
        DebugLog_SetSink([](const char*) {});
        if (!mkdtemp(gLinesFolder))
            std::abort();
        Skel_SetDataDirectory(gLinesFolder);
        std::filesystem::create_directories(std::string(gLinesFolder) + "/DATA");
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(gLinesFolder, ignored);
        });
        CFileManager::Initialise();
        CBuiltinColModels::Initialise();
        return true;
    }();
    (void)made;
}

// Records must land in the grid's cells and nowhere else.
void CheckGrid()
{
    for (int32_t x = 0; x < kInstanceGridSize; ++x)
        for (int32_t y = 0; y < kInstanceGridSize; ++y) {
            const CInstanceCell* cell = InstanceGrid::GetCell(x, y);
            if (cell->count > kInstanceCellCapacity || cell->count != cell->records.size())
                std::abort();
            for (const CInstanceRecord& r : cell->records)
                if (InstanceGrid::CellIndex(r.x) != x || InstanceGrid::CellIndex(r.y) != y)
                    std::abort();
        }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    PrepareOnce();
    if (size < 1)
        return 0;
    static const char* const kNames[] = {"DATA/MAP.IDE", "DATA/MAP.IPL", "DATA/LODS.INFO"};
    const int kind = data[0] % 3;
    const std::string path = std::string(gLinesFolder) + "/" + kNames[kind];
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        std::abort();
    std::fwrite(data + 1, 1, size - 1, out);
    std::fclose(out);

    CSpecialModels::Reset();
    CModelInfo::Initialise();  // the built-in models have collision: instances can be stored
    InstanceGrid::Clear();
    switch (kind) {
    case 0: CFileLoader::LoadObjectTypes("DATA\\MAP.IDE"); break;
    case 1:
        CFileLoader::LoadScene("DATA\\MAP.IPL");
        CheckGrid();
        break;
    default: CFileLoader::LoadLods(); break;
    }
    return 0;
}
