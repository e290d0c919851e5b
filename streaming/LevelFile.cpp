// The level file and what it names: texture dictionaries merged into the level
// dictionary, model and hierarchy files, object-type and instance files, collision
// files, texture databases and the streaming archives; and its companion, the
// level-of-detail pairs (the texture-database list has its reader in FileLoader.cpp).
//
// 1. What the level file asks of streaming and the collision store
// 2. Texture dictionaries
// 3. Model and hierarchy files
// 4. The level file
// 5. The level-of-detail pairs

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/rw/Clump.h"
#include "src/core/DebugLog.h"
#include "src/core/LoadingScreen.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/RwHelper.h"
#include "src/rw/TxdStore.h"
#include "streaming/CdStream.h"
#include "streaming/CollisionStore.h"
#include "streaming/FileLoader.h"
#include "streaming/FileLoaderLinks.h"
#include "streaming/FileMgr.h"
#include "streaming/Streaming.h"
#include "streaming/StreamingServices.h"

// 1. Streaming and the collision store ---------------------------------------------------

namespace {

// Collision files of the level file go to the generic slot, whatever level they name.
void LevelFileLoadCollisionFile(const char* path) { CFileLoader::LoadCollisionFile(path, 0); }
void LevelFileInitialiseStreaming() { CStreaming::Initialise(); }
void LevelFileLoadAllCollision() { CCollisionStore::LoadAllCollision(); }
void LevelFileGrowCollisionAreas(float margin) { CCollisionStore::GrowAreas(margin); }
// A clump for a clump-kind model; the model keeps it or destroys it.
void LevelFileSetClump(CBaseModelInfo* info, RpClump* clump) { Streaming_GetLinks().setClump(info, clump); }

}  // namespace

// 2. Texture dictionaries ----------------------------------------------------------------

RwTexDictionary* CFileLoader::LoadTexDictionaryFile(const char* path)
{
    RwTexDictionary* dictionary = nullptr;
    if (RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path)) {
        DebugLog("[Debug]: Loading texture dictionary file %s\n", path);
        RwUInt32 length = 0, version = 0;
        if (RwStreamFindChunk(stream, rwID_TEXDICTIONARY, &length, &version))
            dictionary = TexDictionaryStreamRead(stream);
        RwStreamClose(stream, nullptr);
    }
    return dictionary ? dictionary : RwTexDictionaryCreate();
}

RwTexture* CFileLoader::MoveTextureCB(RwTexture* texture, void* dictionary)
{
    RwTexDictionaryAddTexture(static_cast<RwTexDictionary*>(dictionary), texture);
    return texture;
}

// 3. Model and hierarchy files -----------------------------------------------------------

namespace {

enum { kLevelFileModelNameSize = 25 };  // 24 characters of a name without a level suffix

// The atomic naming rule: the part before the last "_L"/"_l" that a digit follows is
// the model name and the number after it the level; else the whole name (at most 24
// characters) and level 0.
int32_t LevelFileSplitName(const char* name, char (&model)[kLevelFileModelNameSize])
{
    const char* split = nullptr;
    for (const char* p = name; p[0] && p[1] && p[2]; ++p)
        if (p[0] == '_' && (p[1] == 'L' || p[1] == 'l') && p[2] >= '0' && p[2] <= '9')
            split = p;
    const size_t length = split ? static_cast<size_t>(split - name) : strlen(name);
    snprintf(model, sizeof model, "%.*s", static_cast<int>(length < sizeof model ? length : sizeof model - 1),
             name);
    return split ? atoi(split + 2) : 0;
}

RpAtomic* LevelFileSetupPipeline(RpAtomic* atomic, void*)
{
    ModelInfoServices_SetupAtomicPipeline(atomic);
    return atomic;
}

bool LevelFileIsAtomicKind(const CBaseModelInfo* info)
{
    return info->m_type == MITYPE_SIMPLE || info->m_type == MITYPE_TIME || info->m_type == MITYPE_WEAPON;
}

}  // namespace

RpAtomic* CFileLoader::SetRelatedModelInfoCB(RpAtomic* atomic, void* clumpData)
{
    auto* clump = static_cast<RpClump*>(clumpData);
    const char* name = NodeName_GetName(RpAtomicGetFrame(atomic));
    char model[kLevelFileModelNameSize];
    const int32_t n = LevelFileSplitName(name ? name : "", model);
    CBaseModelInfo* info = CModelInfo::FindByName(model, nullptr);
    if (!info || !LevelFileIsAtomicKind(info)) {
        DebugLog("[Debug]: Can't find Atomic %s\n", model);
        return atomic;
    }
    auto* simple = static_cast<CSimpleModelInfo*>(info);
    // A level the model does not have, or holds already, stays in the clump and goes
    // with it.
    if (n < 0 || n >= simple->m_numAtomics || n >= kMaxSimpleAtomics || simple->m_atomics[n]) {
        DebugLog("[Debug]: %s: atomic level %d refused\n", model, n);
        return atomic;
    }
    EntityVisibility_SetAtomicRenderCallback(atomic, nullptr);
    simple->SetAtomic(n, atomic);
    RpClumpRemoveAtomic(clump, atomic);
    RpAtomicSetFrame(atomic, RwFrameCreate());
    StoreAtomicModelInfo(atomic, simple);
    return atomic;
}

void CFileLoader::LoadModelFile(const char* path)
{
    DebugLog("[Debug]: Loading model file %s\n", path);
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
    if (!stream)
        return;
    RwUInt32 length = 0, version = 0;
    if (RwStreamFindChunk(stream, rwID_CLUMP, &length, &version))
        if (RpClump* clump = RpClumpStreamRead(stream)) {
            RpClumpForAllAtomics(clump, ConvertNativeAtomicCB, nullptr);
            RpClumpForAllAtomics(clump, LevelFileSetupPipeline, nullptr);
            // Listed first: the callback takes atomics out of the clump.
            std::vector<RpAtomic*> atomics;
            for (RpAtomic* a = clump->atomicHead; a; a = a->inClumpNext)
                atomics.push_back(a);
            for (RpAtomic* atomic : atomics)
                SetRelatedModelInfoCB(atomic, clump);
            RpClumpDestroy(clump);
        }
    RwStreamClose(stream, nullptr);
}

void CFileLoader::LoadHierFile(const char* path)
{
    DebugLog("[Debug]: Loading model file %s\n", path);
    RwStream* stream = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path);
    if (!stream)
        return;
    RwUInt32 length = 0, version = 0;
    while (RwStreamFindChunk(stream, rwID_CLUMP, &length, &version)) {
        RpClump* clump = RpClumpStreamRead(stream);
        if (!clump)
            continue;
        const char* name = NodeName_GetName(RpClumpGetFrame(clump));
        char model[kLevelFileModelNameSize];
        LevelFileSplitName(name ? name : "", model);
        CBaseModelInfo* info = CModelInfo::FindByName(model, nullptr);
        if (!info) {
            RpClumpDestroy(clump);
            continue;
        }
        RpClumpForAllAtomics(clump, ConvertNativeAtomicCB, nullptr);
        RpClumpForAllAtomics(clump, LevelFileSetupPipeline, nullptr);
        LevelFileSetClump(info, clump);
    }
    RwStreamClose(stream, nullptr);
}

// 4. The level file ----------------------------------------------------------------------

namespace {

enum { kLevelFileTxdPathSize = 64 };

// The argument of a keyword line from its fixed column; empty when the line is shorter.
const char* LevelFileArgument(const char* line, size_t column)
{
    return strlen(line) >= column ? line + column : "";
}

// A keyword line without its argument names nothing to load (an empty path would
// name the data folder itself).
bool LevelFileNamesAFile(const char* line)
{
    static constexpr struct {
        const char* keyword;
        size_t column;
    } kKeywords[] = {{"IMAGEPATH", 10}, {"TEXDICTION", 11}, {"COLFILE", 10}, {"MODELFILE", 10}, {"HIERFILE", 9},
                     {"IDE", 4},        {"TEXDB", 6},       {"IPL", 4},      {"CDIMAGE", 8}};
    for (const auto& k : kKeywords)
        if (strncmp(line, k.keyword, strlen(k.keyword)) == 0)
            return *LevelFileArgument(line, k.column) != '\0';
    return true;
}

// "Loading <file name>" on the loading screen, the name being what follows the last
// backslash.
void LevelFileShowStep(const char* path)
{
    const char* slash = strrchr(path, '\\');
    char detail[300];
    snprintf(detail, sizeof detail, "Loading %s", slash ? slash + 1 : path);
    LoadingScreen_Show("Loading the Game", detail, nullptr);
}

// Before the first instance file: the object data, streaming, every collision file,
// and the models' animation blocks.
void LevelFilePrepareInstances()
{
    LoadingScreen_Show("Loading the Game", "Loading Collision", nullptr);
    FileLoader_GetLinks().initialiseObjectData("DATA\\OBJECT.DAT");
    LevelFileInitialiseStreaming();
    LevelFileLoadAllCollision();
    for (int32_t id = 0; id < kNumModelInfos; ++id)
        if (CBaseModelInfo* info = CModelInfo::GetModelInfo(id))
            info->ResolveAnimBlockName();
}

}  // namespace

void CFileLoader::LoadLevel(const char* path)
{
    RwTexDictionary* levelDictionary = RwTexDictionaryGetCurrent();
    if (!levelDictionary) {
        levelDictionary = RwTexDictionaryCreate();
        RwTexDictionarySetCurrent(levelDictionary);
    }
    const int32_t file = CFileManager::OpenFile(path, "r");
    bool instancesPrepared = false;
    while (const char* line = file ? ReadDataLine(file) : nullptr) {
        if (*line == '#')
            continue;
        if (strncmp(line, "EXIT", 4) == 0)
            break;
        if (!LevelFileNamesAFile(line))
            continue;
        if (strncmp(line, "IMAGEPATH", 9) == 0) {
            RwImageSetPath(LevelFileArgument(line, 10));
        } else if (strncmp(line, "TEXDICTION", 10) == 0) {
            const char* argument = LevelFileArgument(line, 11);
            if (strlen(argument) >= kLevelFileTxdPathSize) {
                DebugLog("[Debug]: texture dictionary path too long, skipped: %.63s...\n", argument);
                continue;
            }
            char txdPath[kLevelFileTxdPathSize];
            snprintf(txdPath, sizeof txdPath, "%s", argument);
            LevelFileShowStep(txdPath);
            RwTexDictionary* loaded = LoadTexDictionaryFile(txdPath);
            RwTexDictionaryForAllTextures(loaded, MoveTextureCB, levelDictionary);
            RwTexDictionaryDestroy(loaded);
        } else if (strncmp(line, "COLFILE", 7) == 0) {
            // The level digit between is not used: every such file goes to slot 0.
            const char* argument = LevelFileArgument(line, 10);
            LevelFileShowStep(argument);
            LevelFileLoadCollisionFile(argument);
        } else if (strncmp(line, "MODELFILE", 9) == 0) {
            const char* argument = LevelFileArgument(line, 10);
            LevelFileShowStep(argument);
            LoadModelFile(argument);
        } else if (strncmp(line, "HIERFILE", 8) == 0) {
            const char* argument = LevelFileArgument(line, 9);
            LevelFileShowStep(argument);
            LoadHierFile(argument);
        } else if (strncmp(line, "IDE", 3) == 0) {
            const char* argument = LevelFileArgument(line, 4);
            LevelFileShowStep(argument);
            LoadObjectTypes(argument);
        } else if (strncmp(line, "TEXDB", 5) == 0) {
            const char* argument = LevelFileArgument(line, 6);
            LevelFileShowStep(argument);
            FileLoader_GetLinks().openTextureDatabase(argument);
        } else if (strncmp(line, "IPL", 3) == 0) {
            // The preparation reads data files through the shared line buffer: keep
            // the name apart first. A line is at most 255 characters.
            char iplPath[256];
            snprintf(iplPath, sizeof iplPath, "%s", LevelFileArgument(line, 4));
            if (!instancesPrepared) {
                LevelFilePrepareInstances();
                instancesPrepared = true;
            }
            LevelFileShowStep(iplPath);
            LoadScene(iplPath);
        } else if (strncmp(line, "CDIMAGE", 7) == 0) {
            CdStreamAddImage(LevelFileArgument(line, 8));
        }
        // SPLASH and everything else: nothing.
    }
    if (file)
        CFileManager::CloseFile(file);
    RwTexDictionarySetCurrent(levelDictionary);
    LevelFileGrowCollisionAreas(120.0f);
    FileLoader_GetLinks().placeStreetFurnitureOnGround();
}

// 5. The level-of-detail pairs ------------------------------------------------------------

void CFileLoader::LoadLods()
{
    const int32_t file = CFileManager::OpenFile("DATA\\LODS.INFO", "r");
    if (!file)
        return;
    while (const char* line = ReadDataLine(file)) {
        if (*line == '#')
            continue;
        int32_t id = 0, lodId = 0;
        if (sscanf(line, "%d %d", &id, &lodId) < 2)
            continue;
        CBaseModelInfo* info = CModelInfo::GetModelInfo(id);
        // Only models with atomics carry a level-of-detail model.
        if (info && LevelFileIsAtomicKind(info))
            static_cast<CSimpleModelInfo*>(info)->m_lodModelId = lodId;
    }
    CFileManager::CloseFile(file);
}
