#pragma once
// The loaders of the game's plain data files: the line reader, the object-type files,
// the instance files and the level file that names them. Every file is untrusted:
// fields are scanned into buffers as long as a whole line, ids go through the model
// store's bounds, and a line that does not scan is skipped. mainThread only (the line
// reader's buffer is static).

#include <cstdint>

namespace rw {
struct Atomic;
struct Clump;
struct TexDictionary;
struct Texture;
}  // namespace rw
class CEntity;
struct CInstanceRecord;

class CFileLoader
{
public:
    // The next line of an open data file, at most 255 characters (a longer line goes
    // on as the next one), with every control character and "," turned into a blank
    // and leading blanks skipped; null at end of file. The text lives in one static
    // buffer shared by every caller until the next call.
    static char* ReadDataLine(int32_t handle);

    // ---- Object-type files (ObjectTypeLoader.cpp) ----

    // Reads every section of the file and makes one model info per model line.
    static void LoadObjectTypes(const char* path);
    // The section readers, one line each (already normalised by ReadDataLine).
    static void LoadObject(const char* line);
    static void LoadTimeObject(const char* line);
    static void LoadWeaponObject(const char* line);
    static void LoadHierObject(const char* line);
    static void LoadVehicleObject(const char* line);
    static void LoadPedObject(const char* line);
    static void LoadClumpObject(const char* line);
    // A footpath (kind 0) or road (kind 1, 2) node of the group opened by the last
    // header; node is 0..11 within the group.
    static void LoadPedPathNode(const char* line, int32_t modelId, int32_t node);
    static void LoadCarPathNode(const char* line, int32_t modelId, int32_t node, bool kind2);

    // ---- Instance files (InstanceGrid.cpp) ----

    // Stores the "inst" records of the file in the instance grid.
    static void LoadScene(const char* path);
    // Builds one building or dummy from a record and adds it to the world; null when
    // the model is unknown or its pool is full.
    static CEntity* CreateInstance(const CInstanceRecord& record);

    // ---- The level file and its companions (LevelFile.cpp) ----

    // Reads the level file ("DATA\\CONFIG.DAT") and loads every file it names.
    static void LoadLevel(const char* path);
    // Opens the texture database of every "TEXDB" line.
    static void LoadTexDbList(const char* path);
    // "DATA\\LODS.INFO": pairs of model id and level-of-detail model id.
    static void LoadLods();
    // The dictionary of a texture-dictionary file; a new empty one when it fails.
    static rw::TexDictionary* LoadTexDictionaryFile(const char* path);
    // A file of atomics, each handed to the model its name gives.
    static void LoadModelFile(const char* path);
    // A file of clumps, each handed to the model its root frame names.
    static void LoadHierFile(const char* path);
    static rw::Atomic* SetRelatedModelInfoCB(rw::Atomic* atomic, void* clump);
    static rw::Texture* MoveTextureCB(rw::Texture* texture, void* dictionary);
};
