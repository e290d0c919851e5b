#pragma once
// The loaders of the game's data files: the line reader, the object-type files, the
// instance files and the level file that names them, model files and collision files.
// Every file is untrusted: fields are scanned into buffers as long as a whole line, ids
// go through the model store's bounds, and a line that does not scan is skipped.
// mainThread only (the line reader's buffer is static).

#include <cstddef>
#include <cstdint>

namespace rw {
class Stream;
struct Atomic;
struct Clump;
struct TexDictionary;
struct Texture;
}  // namespace rw
class CColModel;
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

    // Stores the "inst" records of the file in the instance grid, and hands each line of
    // a "cars" section (parked-car generators) to ms_sceneCarLine when one is installed.
    static void LoadScene(const char* path);
    static void (*ms_sceneCarLine)(const char* line);
    // Builds one building or dummy from a record and adds it to the world; null when
    // the model is unknown or its pool is full.
    static CEntity* CreateInstance(const CInstanceRecord& record);

    // ---- The level file and its companions (LevelFile.cpp) ----

    // Reads the level file ("DATA\\CONFIG.DAT") and loads every file it names.
    static void LoadLevel(const char* path);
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

    // The list of texture databases (renderer start-up, "DATA\\TEXDB.DAT"): every line
    // "TEXDB <name>" opens the database <name> under the data folder; other lines are
    // ignored. A missing list opens none (logged).
    static void LoadTextureDatabases(const char* path);

    // ---- Model files (StreamedFile.cpp) ----

    // One clump given to model id (a clump, vehicle or ped model).
    static bool LoadClumpFile(rw::Stream* stream, int32_t id);
    // One clump whose atomics move into model id (simple, time, weapon); the rest of
    // the clump is destroyed.
    static bool LoadAtomicFile(rw::Stream* stream, int32_t id);
    // An atomic named "<model>_L<n>" becomes level n of the model being read, any
    // other name level 0; "gunflash" atomics stay in the clump.
    static rw::Atomic* SetAtomicModelInfoCB(rw::Atomic* atomic, void* clump);

    // ---- Collision files (CollisionFile.cpp) ----
    // A chunk is "COLL" or "COL3", a u32 size of what follows, a 24-byte model name and
    // the body. Sizes, counts and offsets are checked against the bytes given.

    static bool ReadColl(const uint8_t* body, size_t size, CColModel& model);
    static bool ReadCol3(const uint8_t* body, size_t size, CColModel& model, const char* name);
    // A collision file of the level, chunk after chunk, into the models it names.
    static void LoadCollisionFile(const char* path, int32_t slot);
    // A streamed collision file's first load: the slot's model range grows.
    static bool LoadCollisionBuffer(const uint8_t* buffer, uint32_t size, int32_t slot);
    // Every later load: the models emptied at removal are refilled.
    static bool ReloadCollisionBuffer(const uint8_t* buffer, uint32_t size, int32_t slot);
};
