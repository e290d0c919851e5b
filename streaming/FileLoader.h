#pragma once
// The loaders of the game's plain data files, model files and collision files.
// mainThread only.

#include <cstddef>
#include <cstdint>

namespace rw {
class Stream;
struct Atomic;
struct Clump;
}  // namespace rw
class CColModel;

class CFileLoader
{
public:
    // The next line of an open data file, at most 255 characters (a longer line goes
    // on as the next one), with every control character and "," turned into a blank
    // and leading blanks skipped; null at end of file. The text lives in one static
    // buffer shared by every caller until the next call.
    static char* ReadDataLine(int32_t handle);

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
