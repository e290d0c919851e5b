// Texture databases. Sections:
//   1. State: databases, entries, the three queues and their locks
//   2. Start, shutdown and format choice
//   3. Opening a database
//   4. Rasters from image records (create, rebuild in place)
//   5. Lookup: reduced image, request, find callback
//   6. The reader thread
//   7. Per frame: applying full images, the release walk, flush

#include "src/tdb/TextureDatabaseRuntime.h"

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "gl3/NativeRaster.h"
#include "gl3/RenderCommands.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/fakerw/fake.h"
#include "src/skel/apple/CasePath.h"
#include "src/skel/apple/Thread.h"
#include "src/tdb/TexDbImage.h"
#include "streaming/ZipArchive.h"

// ---- 1. State ---------------------------------------------------------------------------

namespace {

// Caps how many finished reads one ProcessLoadedTextures call applies: with 25 waiting, three
// calls apply 10, 10 and 5.
constexpr int32_t kApplyBudget = 10;
constexpr int32_t kFlushBudget = 9999999;
// Nodes visited in one database before CollectUnused stops. It must be at least 2: the walk
// resumes on the node it stopped on, so a step of 1 would never move forward.
constexpr int32_t kWalkStep = 50;
constexpr size_t kPathSize = 256;
// No image record of a texture comes near this; larger entries are refused unread.
constexpr int64_t kMaxRecordBytes = 64 << 20;

}  // namespace

// One named texture of a database. The request and result queues hold raw pointers to entries, so
// an entry must keep its address until Shutdown; map nodes do, and nothing is inserted or erased
// after loading.
struct TextureDatabaseRuntime::Entry {
    char name[64];
    int32_t index;     // file index in the index archive
    uint32_t flags;    // of the last image applied
    rw::Texture* texture;  // the database's reference, or null
    uint16_t preview;  // 1 until the full image is applied
};

// An index archive of reduced images and a full archive of the same names. Giving each thread its
// own archive lets both read without a lock; the reader thread otherwise touches just the entry's
// name, which is fixed once loaded.
struct TextureDatabaseRuntime::Database {
    // 32-bit FNV-1: multiply, then XOR each byte.
    struct Fnv1Hash {
        // Names hash and compare byte for byte, so a lookup must use the archive's letter case.
        // Unsigned overflow wraps as the hash needs: "a" gives 0x050c5d7e. Through a signed char,
        // bytes from 0x80 up would be sign-extended and alter the upper 24 bits too.
        size_t operator()(const std::string& name) const
        {
            uint32_t hash = 2166136261u;
            for (unsigned char c : name) {
                hash *= 16777619u;
                hash ^= c;
            }
            return hash;
        }
    };
    using Map = std::unordered_map<std::string, Entry, Fnv1Hash>;
    bool loaded = false;  // the full archive is open
    std::unique_ptr<CZipArchive> full;   // read by the reader thread only
    std::unique_ptr<CZipArchive> index;  // read by mainThread only
    Map entries;
    Map::iterator walk;
    char path[kPathSize] = {};
    char shortName[kPathSize] = {};
};

namespace {

using Entry = TextureDatabaseRuntime::Entry;
using Database = TextureDatabaseRuntime::Database;

// Both pointers are borrowed from gDatabases, so the queues have to be emptied before the
// databases are freed.
struct Request {
    Entry* entry;
    Database* database;
};

// Carries a finished read back to mainThread. Either image or failure is set, not both, and size
// counts the flags word at the front of image.
struct Result {
    Entry* entry;
    std::unique_ptr<uint8_t[]> image;  // null when the full image could not be read
    Database* database;
    uint32_t size;
    const char* failure;  // why image is null (logged by mainThread)
};

// Held by pointer so that a Database keeps its address when the vector grows; requests, results
// and callers hold plain Database pointers. The order of opening is also the search order in
// Lookup.
std::vector<std::unique_ptr<Database>> gDatabases;
// A request starts here without a lock, moves to gRequests once per frame or flush, is read by the
// worker, and comes back through gResults to be applied on mainThread.
std::deque<Request> gPending;  // mainThread only
std::deque<Request> gRequests;  // under gRequestLock
std::deque<Result> gResults;    // under gResultLock
// Never held together: the reader takes one, then the other; so does mainThread. Made
// by the start, freed by the shutdown once the reader has ended.
SkelRecursiveMutex gRequestLock;
SkelRecursiveMutex gResultLock;
std::condition_variable_any gRequestWake;  // a request arrived, or stop
std::condition_variable_any gWorkerIdle;   // the reader finished a request
// 1 from the moment a request leaves gRequests until its result is in gResults. The worker changes
// it while holding gRequestLock, so a waiter holding that lock never sees an empty queue while a
// read is still unreported.
std::atomic<int> gBusy{0};
bool gStopRequested = false;  // under gRequestLock
SkelThread* gThread = nullptr;

int32_t gBudget = kApplyBudget;
int32_t gWalkDatabase = 0;
// Part of the archive file names, so it has to be settled before a database is opened. Before the
// first StartStreamingThread, Open looks for the etc2 files.
TexDbFormat gFormat = kTexDbEtc2;
// Consulted each time an image is prepared: a change affects images read from then on, not rasters
// already built.
bool gMipLevels = true;
bool gStarted = false;
rw::Texture::FindCallback gPreviousFindCallback = nullptr;

// Cuts an overlong name to fit and always terminates it; a null name becomes an empty string.
void CopyName(char* out, size_t size, const char* name) { snprintf(out, size, "%s", name ? name : ""); }

}  // namespace

// ---- 2. Start, shutdown and format choice -------------------------------------------------

namespace {
void WorkerMain(void*);
rw::Texture* DatabaseLookup(const char* name) { return TextureDatabaseRuntime::FindTexture(name); }
}  // namespace

// Preference order is ASTC, DXT, PVRTC, then ETC2: a device with both DXT and PVRTC gets DXT.
TexDbFormat TextureDatabaseRuntime::ChooseFormat(bool astc, bool dxt, bool pvrtc)
{
    // ETC2 is every GLES 3 device's baseline, so its flag is not consulted.
    return astc ? kTexDbAstc : dxt ? kTexDbDxt : pvrtc ? kTexDbPvrtc : kTexDbEtc2;
}

// The result goes into the archive names, so "dxt" leads to files ending in .dxt.zip and
// .dxt.zip.tmb. A value outside the enum falls back to etc2.
const char* TextureDatabaseRuntime::GetFormatName(TexDbFormat format)
{
    switch (format) {
    case kTexDbDxt: return "dxt";
    case kTexDbPvrtc: return "pvrtc";
    case kTexDbEtc2: return "etc2";
    case kTexDbAstc: return "astc";
    }
    return "etc2";
}

TexDbFormat TextureDatabaseRuntime::GetFormat() { return gFormat; }
void TextureDatabaseRuntime::SetMipLevelsEnabled(bool enabled) { gMipLevels = enabled; }

void TextureDatabaseRuntime::StartStreamingThread()
{
    // A second start would create the locks again and save texDBFindCB as its own predecessor, so
    // Shutdown could not restore the earlier callback.
    if (gStarted)
        return;
    gStarted = true;
    gBusy.store(0);
    // The locks must exist before the thread starts, since WorkerMain takes gRequestLock at once.
    gRequestLock.Create();
    gResultLock.Create();
    {
        std::lock_guard<SkelRecursiveMutex> guard(gRequestLock);
        gStopRequested = false;
    }
    gThread = Thread_Create(WorkerMain, nullptr, nullptr, "TexDBStreamingThread", 2);
    // Not fatal: reduced images still load, requests collect in gRequests, and WaitForSentRequests
    // serves them on the calling thread.
    if (!gThread)
        DebugLog("[Error]: texture database: no reader thread; full images are read on flush\n");
    gPreviousFindCallback = rw::Texture::getFindCallback();
    rw::Texture::setFindCallback(texDBFindCB);
    FakeRw_SetTextureDatabaseLookup(DatabaseLookup);
    const rw::gl3::Gl3Caps& caps = rw::gl3::gl3Caps;
    gFormat = ChooseFormat(caps.astcSupported, caps.dxtSupported, caps.pvrtcSupported);
}

// The order matters: end the reader, empty the queues that point into the databases, then free the
// databases. A read in progress is finished first; requests still queued are dropped.
void TextureDatabaseRuntime::Shutdown()
{
    if (gThread) {
        {
            // Setting the flag under the lock closes the gap between the worker's test and its
            // wait; without it the wake-up could be lost and the join would hang.
            std::lock_guard<SkelRecursiveMutex> guard(gRequestLock);
            gStopRequested = true;
        }
        gRequestWake.notify_all();
        Thread_Join(gThread);
        Thread_Free(gThread);
        gThread = nullptr;
    }
    gPending.clear();
    {
        std::lock_guard<SkelRecursiveMutex> guard(gRequestLock);
        gRequests.clear();
    }
    {
        std::lock_guard<SkelRecursiveMutex> guard(gResultLock);
        gResults.clear();
    }
    // The reader has ended: no other thread takes the locks now.
    gRequestLock.Free();
    gResultLock.Free();
    // Gives back the reference each entry holds. Entries are plain structs with no destructor to
    // do it, so this has to come before the clear.
    for (auto& database : gDatabases)
        for (auto& [name, entry] : database->entries)
            if (entry.texture)
                RwTextureDestroy(entry.texture);
    gDatabases.clear();
    gWalkDatabase = 0;
    gBudget = kApplyBudget;
    gMipLevels = true;
    if (gStarted) {
        rw::Texture::setFindCallback(gPreviousFindCallback);
        FakeRw_SetTextureDatabaseLookup(nullptr);
    }
    gPreviousFindCallback = nullptr;
    gStarted = false;
}

// ---- 3. Opening a database ------------------------------------------------------------------

namespace {

// Null when the path does not resolve or the archive does not open. With a data folder of /d/, the
// name /d/a.etc2.zip is resolved as a.etc2.zip; a name without that prefix is resolved as it
// stands.
std::unique_ptr<CZipArchive> OpenArchive(const char* name)
{
    // The formed name is under the data folder already; resolve its letter case.
    const char* data = Skel_GetDataDirectory();
    const size_t dataLength = strlen(data);
    const char* relative = strncmp(name, data, dataLength) == 0 ? name + dataLength : name;
    char* resolved = CasePath_Resolve(relative, false);
    std::unique_ptr<CZipArchive> archive = resolved ? CZipArchive::Open(resolved) : nullptr;
    // The resolved path is a heap string owned here, and freeing null is harmless when nothing was
    // resolved.
    free(resolved);
    if (!archive)
        DebugLog("[Debug]: No file %s", name);
    return archive;
}

// Opens the index archive first and builds one entry per name from it. Without an index the
// database stays empty and the full archive is not tried.
void LoadDatabase(Database& database, const char* path)
{
    CopyName(database.path, sizeof database.path, path);
    if (char* space = strchr(database.path, ' '))
        *space = '\0';
    const char* slash = strrchr(database.path, '/');
    CopyName(database.shortName, sizeof database.shortName, slash ? slash + 1 : database.path);
    DebugLog("[Debug]: load db %s\n", database.path);

    const char* format = TextureDatabaseRuntime::GetFormatName(gFormat);
    // The longest suffix, .pvrtc.zip.tmb, is 14 characters: with a path of at most 255 and the
    // terminator that makes 270, within the 272 bytes here.
    char name[kPathSize + 16];
    snprintf(name, sizeof name, "%s.%s.zip.tmb", database.path, format);
    database.index = OpenArchive(name);
    database.walk = database.entries.end();
    if (!database.index)
        return;
    // Has to precede reserve, which works out the bucket count from this factor. Together they
    // give room for all the files without a rehash while loading.
    database.entries.max_load_factor(1.0f);
    const int32_t count = database.index->GetEntryCount();
    database.entries.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) {
        const char* file = database.index->GetEntryName(i);
        // Cuts at the first dot, not the last: sky.v2.btx gets the key sky. A name without a dot
        // is kept whole.
        const char* dot = strchr(file, '.');
        std::string key(file, dot ? size_t(dot - file) : strlen(file));
        // Skipped rather than cut short, because the reader rebuilds the file name from
        // Entry::name and a shortened name would ask for a different file. 63 characters is the
        // longest that fits.
        if (key.size() >= sizeof(Entry::name)) {
            DebugLog("[Error]: texture database %s: entry name %s is too long, skipped\n", database.shortName, file);
            continue;
        }
        // Zeroed, so texture starts as null; Lookup takes that as the sign that the reduced image
        // has still to be read.
        Entry entry{};
        CopyName(entry.name, sizeof entry.name, key.c_str());
        entry.index = i;
        entry.preview = 1;
        // A later entry of the same name replaces the earlier one.
        database.entries.insert_or_assign(std::move(key), entry);
    }
    // Taken after the last insertion, since a rehash would invalidate the iterator.
    database.walk = database.entries.begin();

    snprintf(name, sizeof name, "%s.%s.zip", database.path, format);
    database.full = OpenArchive(name);
    // With an index but no full archive, reduced images are still served, but no full ones are
    // requested and CollectUnused passes the database by.
    database.loaded = database.full != nullptr;
}

}  // namespace

// The database is added even if its archives could not be opened, so indices follow the order of
// the Open calls. The name is taken relative to the data folder.
void TextureDatabaseRuntime::Open(const char* name)
{
    char path[kPathSize];
    snprintf(path, sizeof path, "%s%s", Skel_GetDataDirectory(), name ? name : "");
    auto database = std::make_unique<Database>();
    LoadDatabase(*database, path);
    gDatabases.push_back(std::move(database));
}

TextureDatabaseRuntime::Database* TextureDatabaseRuntime::GetDatabase(int32_t index)
{
    return index >= 0 && index < int32_t(gDatabases.size()) ? gDatabases[size_t(index)].get() : nullptr;
}
int32_t TextureDatabaseRuntime::GetDatabaseCount() { return int32_t(gDatabases.size()); }
const char* TextureDatabaseRuntime::GetShortName(const Database* database) { return database->shortName; }
bool TextureDatabaseRuntime::IsLoaded(const Database* database) { return database->loaded; }
rw::Texture* TextureDatabaseRuntime::GetEntryTexture(const Entry* entry) { return entry->texture; }

// The pointer stays valid until Shutdown. Null for an unknown name and also for a null database or
// name.
TextureDatabaseRuntime::Entry* TextureDatabaseRuntime::FindEntry(Database* database, const char* name)
{
    if (!database || !name)
        return nullptr;
    const auto found = database->entries.find(name);
    return found == database->entries.end() ? nullptr : &found->second;
}

// ---- 4. Rasters from image records ----------------------------------------------------------

namespace {

// The engine's pixel format of an uncompressed image; 0 when this game has none for it.
int32_t UncompressedFormat(const TexDbImage& image)
{
    // The type alone decides in all cases but 0x1401, where glFormat tells the three- and
    // four-channel results apart.
    switch (image.glType) {
    case 0x8363:
    case 0x8364: return rw::Raster::C565;
    case 0x8033: return rw::Raster::C4444;
    case 0x8058: return rw::Raster::C8888;
    case 0x1401: return image.glFormat == 0x1908 ? rw::Raster::C8888 : image.glFormat == 0x1907 ? rw::Raster::C888 : 0;
    default: return 0;
    }
}

// Reads and checks the image, and works out the raster flags; false (logged) when refused.
bool PrepareImage(const uint8_t* data, uint32_t size, uint32_t flags, TexDbImage* image, int32_t* rasterFlags)
{
    // The record reader wants the flags word in front; it is given apart here.
    std::vector<uint8_t> record(size_t(size) + 4);
    std::memcpy(record.data(), &flags, 4);
    // An empty image is still passed on, as four bytes of flags, and the reader refuses it for its
    // short header.
    if (size)
        std::memcpy(record.data() + 4, data, size);
    // A limit of 1 makes levelCount 1, which in turn leaves out the MIPMAP flag below and the mip
    // filter in the callers.
    if (!TexDb_ReadImage(record.data(), record.size(), gMipLevels ? kTexDbMaxLevels : 1, image))
        return false;
    if (image->faces != 1) {
        DebugLog("error %s\n", "Cube images are not textures here");
        return false;
    }
    // The levels point into record, which goes away: keep them as offsets into data.
    for (uint32_t l = 0; l < image->levelCount; ++l)
        image->levels[l].data = data + (image->levels[l].data - record.data() - 4);
    int32_t format = 0;
    if (image->IsCompressed()) {
        // The raster object gets no pixel storage of its own; FillLevels sets up the compressed
        // storage through createTextureRaster.
        format = rw::Raster::DONTALLOCATE;
    } else {
        format = UncompressedFormat(*image);
        if (!format) {
            DebugLog("error %s\n", "Unsupported texture format");
            return false;
        }
    }
    if (image->levelCount >= 2)
        format |= rw::Raster::MIPMAP;
    *rasterFlags = format | rw::Raster::TEXTURE;
    return true;
}

// Stops at the first level that fails and leaves the raster partly filled, so the caller must deal
// with it. Trusts the sizes in image, which PrepareImage has already checked.
bool FillLevels(rw::Raster* raster, const TexDbImage& image)
{
    if (image.IsCompressed()) {
        if (!rw::gl3::createTextureRaster(raster, int32_t(image.levelCount), int32_t(image.depth),
                                          int32_t(image.glInternalFormat), int32_t(image.glFormat),
                                          int32_t(image.glType), image.HasAlpha()))
            return false;
        for (uint32_t l = 0; l < image.levelCount; ++l)
            if (!rw::gl3::rasterSetCompressedLevel(raster, int32_t(l), image.levels[l].data, image.levels[l].size))
                return false;
        return true;
    }
    const uint32_t pixelBytes = TexDb_PixelBytes(image.glType, image.glFormat);
    for (uint32_t l = 0; l < image.levelCount; ++l) {
        // The lock need not fetch the old pixels, because the rows are overwritten.
        uint8_t* pixels = RwRasterLock(raster, uint8_t(l), rwRASTERLOCKWRITE | rwRASTERLOCKNOFETCH);
        if (!pixels)
            return false;
        // KTX rows are padded to 4 bytes; the raster's rows are its stride apart.
        const uint32_t width = image.width >> l ? image.width >> l : 1;
        // Halving stops at 1: level 5 of a 64 x 16 image is 2 x 1, since 16 >> 5 would give 0.
        const uint32_t height = image.height >> l ? image.height >> l : 1;
        const uint32_t rowBytes = width * pixelBytes;
        // A row of 5 pixels at 3 bytes is 15 bytes and takes (15 + 3) & ~3 = 16 in the record.
        const uint32_t sourceStride = (rowBytes + 3u) & ~3u;
        // Read after the lock and once per level, since locking a level can change the raster's
        // stride and height.
        const uint32_t stride = uint32_t(raster->stride);
        // Rows are limited by the raster's height and bytes by its stride, so a raster smaller
        // than the image is not overrun.
        for (uint32_t y = 0; y < height && y < uint32_t(raster->height); ++y)
            std::memcpy(pixels + size_t(y) * stride, image.levels[l].data + size_t(y) * sourceStride,
                        rowBytes < stride ? rowBytes : stride);
        RwRasterUnlock(raster);
    }
    return true;
}

// Only logs; the callers carry on. A null database is accepted and says nothing.
void LogUnloaded(const char* step, const Database* database)
{
    if (database && !database->loaded)
        DebugLog("[Debug]: Called %s on non-initalised archive %s\n", step, database->shortName);
}

}  // namespace

// data starts after the flags word, which is passed in flags. The caller owns the returned raster;
// null means the image was refused or the raster could not be made, and hasMipmaps may then be
// unset.
rw::Raster* TextureDatabaseRuntime::CreateRaster(Database* database, const uint8_t* data, uint32_t size,
                                                 uint32_t flags, bool* hasMipmaps)
{
    LogUnloaded("CreateRaster", database);
    TexDbImage image;
    int32_t rasterFlags = 0;
    if (!PrepareImage(data, size, flags, &image, &rasterFlags))
        return nullptr;
    if (hasMipmaps)
        *hasMipmaps = image.levelCount != 1;
    rw::Raster* raster = RwRasterCreate(int32_t(image.width), int32_t(image.height), 0, rasterFlags);
    if (!raster)
        return nullptr;
    if (!FillLevels(raster, image)) {
        DebugLog("[Error]: texture database: image of %u x %u refused by the device\n", image.width, image.height);
        raster->destroy();
        return nullptr;
    }
    return raster;
}

// Rebuilds a raster that textures already use. The record is checked before the old native part is
// destroyed, so a malformed one leaves the raster as it was.
bool TextureDatabaseRuntime::UpdateRaster(Database* database, rw::Raster* raster, const uint8_t* data,
                                          uint32_t size, uint32_t flags, bool* hasMipmaps)
{
    LogUnloaded("UpdateRaster", database);
    TexDbImage image;
    int32_t rasterFlags = 0;
    if (!raster || !PrepareImage(data, size, flags, &image, &rasterFlags))
        return false;
    if (hasMipmaps)
        *hasMipmaps = image.levelCount != 1;
    // The same raster object is rebuilt, so every texture that uses it keeps it.
    rw::gl3::destroyNativeRaster(raster);
    // rasterFlags packs type, flags and format into one number; the masks split it into the fields
    // that rasterCreate works from.
    raster->type = rasterFlags & rw::Raster::TYPEMASK;
    raster->flags = rasterFlags & rw::Raster::FLAGSMASK;
    raster->format = rasterFlags & rw::Raster::FORMATMASK;
    raster->width = int32_t(image.width);
    raster->height = int32_t(image.height);
    raster->depth = 0;
    raster->pixels = nullptr;
    // Level uploads restore the raster from its originals, so they must be the new ones.
    raster->originalWidth = raster->width;
    raster->originalHeight = raster->height;
    if (!rw::gl3::rasterCreate(raster) || !FillLevels(raster, image)) {
        DebugLog("[Error]: texture database: image of %u x %u refused by the device\n", image.width, image.height);
        return false;
    }
    return true;
}

// ---- 5. Lookup --------------------------------------------------------------------------------

namespace {

// The entry's index-archive file, checked for size; null (logged) when unreadable.
std::unique_ptr<uint8_t[]> ReadIndexRecord(Database& database, const Entry& entry, uint32_t* size)
{
    // A missing index archive gives -1 and falls into the size check below. That check also
    // guarantees room for the flags word, so the size - 4 of the callers cannot wrap.
    const int64_t length = database.index ? database.index->GetEntrySize(entry.index) : -1;
    if (length < 4 || length > kMaxRecordBytes) {
        DebugLog("[Error]: texture database %s: entry %s has an unusable size, refused\n", database.shortName,
                 entry.name);
        return nullptr;
    }
    std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(length)]);
    size_t written = 0;
    // A short extraction counts as a failure, as the rest of the buffer would be uninitialised.
    if (!database.index->ExtractEntry(entry.index, buffer.get(), size_t(length), &written) ||
        written != size_t(length)) {
        DebugLog("[Error]: texture database %s: entry %s could not be read\n", database.shortName, entry.name);
        return nullptr;
    }
    *size = uint32_t(length);
    return buffer;
}

}  // namespace

// Builds the texture from the reduced image in the index archive at once, then queues a request
// for the full one. On failure entry->texture stays null, so the next lookup tries again.
void TextureDatabaseRuntime::streamFullEntry(Database* database, Entry* entry)
{
    LogUnloaded("streamFullEntry", database);
    uint32_t size = 0;
    std::unique_ptr<uint8_t[]> record = ReadIndexRecord(*database, *entry, &size);
    if (!record)
        return;
    std::memcpy(&entry->flags, record.get(), 4);
    bool hasMipmaps = false;
    rw::Raster* raster = CreateRaster(database, record.get() + 4, size - 4, entry->flags, &hasMipmaps);
    if (!raster)
        return;
    rw::Texture* texture = RwTextureCreate(raster);
    if (!texture) {
        // No texture has taken the raster over yet, so it must be destroyed here.
        raster->destroy();
        return;
    }
    RwTextureSetFilterMode(texture, hasMipmaps ? rwFILTERLINEARMIPNEAREST : rwFILTERLINEAR);
    texture->setName(entry->name);
    // The entry keeps the reference the texture was created with. A refCount of 1 therefore means
    // nobody else uses it, which is what CollectUnused tests.
    entry->texture = texture;
    entry->preview = 1;
    // Only a full archive can answer the request.
    if (database->loaded)
        gPending.push_back({entry, database});
}

namespace {

// The first database holding the name decides; the texture with a reference added.
rw::Texture* Lookup(const char* name, bool* known)
{
    *known = false;
    // Later databases are not tried once a name is found, even if its image cannot be loaded.
    for (auto& database : gDatabases) {
        Entry* entry = TextureDatabaseRuntime::FindEntry(database.get(), name);
        if (!entry)
            continue;
        *known = true;
        if (!entry->texture)
            TextureDatabaseRuntime::streamFullEntry(database.get(), entry);
        if (!entry->texture) {
            DebugLog("[Debug]: [Warning] Tex %s found in %s but raster is not present\n", name, database->shortName);
            return nullptr;
        }
        // The caller gets its own reference and must release it. While it is held the count is at
        // least 2 and the walk leaves the texture alone.
        entry->texture->addRef();
        return entry->texture;
    }
    return nullptr;
}

}  // namespace

rw::Texture* TextureDatabaseRuntime::FindTexture(const char* name)
{
    bool known = false;
    return name ? Lookup(name, &known) : nullptr;
}

// The engine's find callback. A name that gives no texture gets the one called replaceme, loaded
// on demand and with a reference added like any other.
rw::Texture* texDBFindCB(const char* name)
{
    if (rw::Texture* texture = TextureDatabaseRuntime::FindTexture(name))
        return texture;
    bool known = false;
    rw::Texture* fallback = Lookup("replaceme", &known);
    if (!fallback)
        AssertFailed("0 && \"No replaceme texture\"", "src/tdb/TextureDatabaseRuntime", 23, "texDBFindCB");
    DebugLog("[Debug]: [Error] Tex not found %s\n", name ? name : "");
    return fallback;
}

// ---- 6. The reader thread ---------------------------------------------------------------------

namespace {

// Reads "<name>.btx" from the database's full archive. Logs nothing: the log is
// mainThread's; a failure travels with the result.
Result ReadFullImage(const Request& request)
{
    // failure stays null on success; each failing path sets it and leaves image null.
    Result result{request.entry, nullptr, request.database, 0, nullptr};
    CZipArchive* archive = request.database->full.get();
    char name[90];
    snprintf(name, sizeof name, "%s.btx", request.entry->name);
    // Searched by name because entry->index counts files in the index archive and means nothing in
    // the full one.
    const int32_t index = archive ? archive->FindEntry(name) : -1;
    const int64_t length = index >= 0 ? archive->GetEntrySize(index) : -1;
    if (index < 0) {
        result.failure = "no full-size image";
    } else if (length < 4 || length > kMaxRecordBytes) {
        result.failure = "full-size image has an unusable size";
    } else {
        std::unique_ptr<uint8_t[]> buffer(new uint8_t[size_t(length)]);
        size_t written = 0;
        if (archive->ExtractEntry(index, buffer.get(), size_t(length), &written) && written == size_t(length)) {
            result.image = std::move(buffer);
            result.size = uint32_t(length);
        } else {
            result.failure = "full-size image could not be read";
        }
    }
    return result;
}

// Holds gRequestLock except while waiting or reading a file, so mainThread can send more requests
// during a slow read.
void WorkerMain(void*)
{
    std::unique_lock<SkelRecursiveMutex> requests(gRequestLock);
    for (;;) {
        // The predicate is tested before sleeping, so requests sent before the thread got here are
        // not missed. Stop is checked first and wins over queued work.
        gRequestWake.wait(requests, [] { return gStopRequested || !gRequests.empty(); });
        if (gStopRequested)
            return;
        const Request request = gRequests.front();
        gRequests.pop_front();
        // Set in the same hold of the lock as the pop, so WaitForSentRequests cannot find the
        // queue empty and the worker idle with this request still unread.
        gBusy.store(1);
        requests.unlock();
        Result result = ReadFullImage(request);
        {
            std::lock_guard<SkelRecursiveMutex> results(gResultLock);
            gResults.push_back(std::move(result));
        }
        // The result is already queued when gBusy drops to 0, so a waiter that wakes finds every
        // finished image in gResults.
        requests.lock();
        gBusy.store(0);
        gWorkerIdle.notify_all();
    }
}

// gPending needs no lock, being used by mainThread alone. The whole batch moves under one short
// hold, in request order.
void MovePendingToRequests()
{
    if (gPending.empty())
        return;
    {
        std::lock_guard<SkelRecursiveMutex> guard(gRequestLock);
        gRequests.insert(gRequests.end(), gPending.begin(), gPending.end());
    }
    gPending.clear();
    // One wake-up is enough for a batch: there is a single reader, and it tests the queue again
    // before it sleeps.
    gRequestWake.notify_one();
}

}  // namespace

// ---- 7. Per frame -------------------------------------------------------------------------------

void TextureDatabaseRuntime::SendRequests() { MovePendingToRequests(); }

int32_t TextureDatabaseRuntime::GetResultCount()
{
    std::lock_guard<SkelRecursiveMutex> guard(gResultLock);
    return int32_t(gResults.size());
}

// Sends new requests, then applies finished reads, oldest first. What exceeds gBudget stays queued
// for the next call.
void TextureDatabaseRuntime::ProcessLoadedTextures()
{
    MovePendingToRequests();
    std::vector<Result> batch;
    {
        std::lock_guard<SkelRecursiveMutex> guard(gResultLock);
        while (!gResults.empty() && int32_t(batch.size()) < gBudget) {
            batch.push_back(std::move(gResults.front()));
            gResults.pop_front();
        }
    }
    // The images are applied after gResultLock is released, so the reader can deliver results
    // during the uploads.
    for (Result& result : batch) {
        Entry& entry = *result.entry;
        // Released by the walk meanwhile: nothing to apply to.
        if (!entry.texture)
            continue;
        // The texture keeps preview at 1 and is not requested again while it lives, since a
        // request is made only when the reduced image is loaded.
        if (!result.image) {
            DebugLog("[Error]: texture database %s: %s for %s; the reduced image stays\n",
                     result.database->shortName, result.failure, entry.name);
            continue;
        }
        uint32_t flags = 0;
        std::memcpy(&flags, result.image.get(), 4);
        if (flags & kTexDbFlagDebug)
            DebugLog("[Debug]: full image of %s is uncompressed\n", entry.name);
        bool hasMipmaps = false;
        if (!UpdateRaster(result.database, RwTextureGetRaster(entry.texture), result.image.get() + 4,
                          result.size - 4, flags, &hasMipmaps)) {
            DebugLog("[Error]: texture database %s: full image of %s refused; the reduced image stays\n",
                     result.database->shortName, entry.name);
            continue;
        }
        // The entry changes only after the raster has been rebuilt, so flags describes the last
        // image applied.
        entry.flags = flags;
        entry.preview = 0;
        RwTextureSetFilterMode(entry.texture, hasMipmaps ? rwFILTERLINEARMIPLINEAR : rwFILTERLINEAR);
    }
}

// Releases textures that only the database still holds. True means the walk reached the end, false
// that it stopped after kWalkStep nodes. With 120 entries, three calls cover positions 0-49, 49-98
// and 98-119.
bool TextureDatabaseRuntime::CollectUnused(Database* database)
{
    // Without a full archive nothing is released, and the reduced textures stay until Shutdown.
    if (!database->loaded)
        return true;
    auto& entries = database->entries;
    auto node = database->walk;
    for (int32_t visited = 1; node != entries.end(); ++node, ++visited) {
        Entry& entry = node->second;
        if (entry.texture && entry.texture->refCount == 1) {
            RwTextureDestroy(entry.texture);
            // Null makes the next lookup load the reduced image again, and makes
            // ProcessLoadedTextures drop a result that arrives late.
            entry.texture = nullptr;
        }
        // The node the walk stops on is visited again first next time.
        if (visited == kWalkStep) {
            database->walk = node;
            return false;
        }
    }
    database->walk = entries.begin();
    return true;
}

// The frame's entry point. The walk goes through the databases in turn and ends the frame at the
// first that uses up its step; gWalkDatabase makes the next frame resume there.
void TextureDatabaseRuntime::Update()
{
    ProcessLoadedTextures();
    const int32_t count = int32_t(gDatabases.size());
    for (int32_t i = gWalkDatabase; i < count; ++i) {
        if (!CollectUnused(gDatabases[size_t(i)].get())) {
            gWalkDatabase = i;
            return;
        }
    }
    gWalkDatabase = 0;
}

// Covers only requests already in gRequests, so MovePendingToRequests has to run first.
void TextureDatabaseRuntime::WaitForSentRequests()
{
    if (gThread) {
        std::unique_lock<SkelRecursiveMutex> requests(gRequestLock);
        // The wait gives up gRequestLock while it sleeps, which the worker needs to take requests
        // and to report itself idle.
        gWorkerIdle.wait(requests, [] { return gRequests.empty() && gBusy.load() == 0; });
        return;
    }
    // No reader thread: serve the requests here.
    for (;;) {
        Request request;
        {
            std::lock_guard<SkelRecursiveMutex> guard(gRequestLock);
            if (gRequests.empty())
                break;
            request = gRequests.front();
            gRequests.pop_front();
        }
        // Read with gRequestLock released, as in WorkerMain, so the two locks are not held
        // together.
        Result result = ReadFullImage(request);
        std::lock_guard<SkelRecursiveMutex> guard(gResultLock);
        gResults.push_back(std::move(result));
    }
}

// Brings in all outstanding full images before returning: send, wait, then apply with the budget
// raised so that the usual 10 per call does not leave any behind. The normal budget is restored
// for the next frame.
void TextureDatabaseRuntime::FlushStreaming()
{
    MovePendingToRequests();
    WaitForSentRequests();
    gBudget = kFlushBudget;
    ProcessLoadedTextures();
    gBudget = kApplyBudget;
}
