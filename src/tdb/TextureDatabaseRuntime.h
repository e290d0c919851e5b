#pragma once
// Texture databases: pairs of zip archives made for one GPU compression format. The
// index archive ("<path>.<format>.zip.tmb") holds a reduced image of every texture,
// the full archive ("<path>.<format>.zip") the full-size one as "<name>.btx". A
// texture is made from its reduced image on first lookup; its full image is read on
// the thread "TexDBStreamingThread" and swapped into the same raster when a later
// frame applies it. A walk of a few entries per frame frees textures only the
// database still holds. Everything runs on mainThread except the reader thread.

#include <cstdint>

namespace rw {
struct Texture;
struct Raster;
}  // namespace rw

enum TexDbFormat : int32_t { kTexDbDxt = 0, kTexDbPvrtc = 1, kTexDbEtc2 = 2, kTexDbAstc = 3 };

class TextureDatabaseRuntime
{
public:
    struct Entry;
    struct Database;

    // Starts the reader thread, installs the texture-find callbacks (the engine's and
    // the RW-style read's) and chooses the format from the device's capabilities.
    static void StartStreamingThread();
    // Stops the reader, frees every database and its textures' database references and
    // removes the callbacks. Safe when not started.
    static void Shutdown();

    // Opens the database at the data folder followed by name (e.g. "texdb/base").
    static void Open(const char* name);
    // The texture with one reference added for the caller, or null.
    static rw::Texture* FindTexture(const char* name);
    // Once a frame: applies up to 10 finished full images, then one release step.
    static void Update();
    // Waits for every requested full image and applies them all.
    static void FlushStreaming();
    // Waits until the reader has read every full image it was sent (the lookups up to the
    // last Update), applying none: the next Update then applies them however busy the
    // machine is, so a frame shows them by the frame count rather than the reader's pace.
    static void WaitForSentRequests();

    // The mip-level switch: while off only level 0 of an image is used.
    static void SetMipLevelsEnabled(bool enabled);
    static TexDbFormat GetFormat();
    static const char* GetFormatName(TexDbFormat format);
    // Format choice from capability flags: ASTC, else DXT, else PVRTC, else ETC2.
    static TexDbFormat ChooseFormat(bool astc, bool dxt, bool pvrtc);

    // Internal steps, public for tests and benchmarks.
    static Entry* FindEntry(Database* database, const char* name);
    static Database* GetDatabase(int32_t index);
    static int32_t GetDatabaseCount();
    static const char* GetShortName(const Database* database);
    static bool IsLoaded(const Database* database);
    static rw::Texture* GetEntryTexture(const Entry* entry);
    // Finished images waiting to be applied.
    static int32_t GetResultCount();
    static void ProcessLoadedTextures();
    // Hands the lookups' requests to the reader (the first step of applying).
    static void SendRequests();
    // One release step (at most 50 entries); true when the walk finished the database.
    static bool CollectUnused(Database* database);
    static void streamFullEntry(Database* database, Entry* entry);
    // Raster from an image record's KTX part (flags given apart); null, logged, when
    // the image is refused.
    static rw::Raster* CreateRaster(Database* database, const uint8_t* data, uint32_t size, uint32_t flags,
                                    bool* hasMipmaps);
    // Rebuilds raster in place from the image; false (raster untouched) when refused.
    static bool UpdateRaster(Database* database, rw::Raster* raster, const uint8_t* data, uint32_t size,
                             uint32_t flags, bool* hasMipmaps);
};

// The engine's texture-find callback: the lookup, falling back to "replaceme".
rw::Texture* texDBFindCB(const char* name);
