/*
 * Gives out small integer handles for files found on disk or, failing that, in data.zip, whose
 * entries are inflated into memory when opened. OpenFile and LoadFile make a path, usually from
 * the current folder, then OpenPath picks a free slot, and GetChar, Read, Seek and ReadLine serve
 * both kinds of file. Text mode is done in GetChar, so text reads and ReadLine go through it byte
 * by byte. Opening, closing and folder changes take gMutex, while reading, writing and seeking do
 * not, so a handle must not be closed while another thread still uses it.
 */
#include "streaming/FileMgr.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>

#include <sys/stat.h>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"
#include "streaming/ZipArchive.h"

namespace {

enum { kSlotCount = kFileMgrMaxOpenFiles + 1, kLoadPathSize = 255, kModeSize = 8 };

// An archive entry inflated at open and read from memory.
struct MemFile {
    // Next byte to read; never above size, which lets Read subtract the two without wrapping.
    uint32_t position;
    uint32_t size;
    uint8_t* data;
};

// Slot 0 is never handed out. A slot is free when it holds neither kind of file.
struct FileSlot {
    bool textMode;
    MemFile* memFile;
    FILE* file;
};

std::mutex gMutex;  // guards the slot table, the folder and the archive handle
char gDir[kFileMgrDirSize];
FileSlot gSlots[kSlotCount];
std::unique_ptr<CZipArchive> gDataZip;

// Null for 0, an out-of-range handle or a free slot, so a stale handle is refused until its slot
// is given out again.
FileSlot* SlotOf(int32_t handle)
{
    if (handle < 1 || handle >= kSlotCount)
        return nullptr;
    FileSlot* slot = &gSlots[handle];
    return slot->memFile || slot->file ? slot : nullptr;
}

bool CopyDir(const char* directory)
{
    const size_t length = directory ? strlen(directory) : 0;
    // The name needs one byte more for its zero. One that does not fit leaves the folder empty
    // instead of cut, since a cut name could point at another folder.
    if (length >= sizeof gDir) {
        DebugLog("[Error]: CFileManager: folder name of %zu chars is too long, using the data folder\n", length);
        gDir[0] = '\0';
        return false;
    }
    if (length > 0)
        memcpy(gDir, directory, length);
    gDir[length] = '\0';
    return true;
}

// Joins the current folder and name as "%s/%s"; false (logged) when it does not fit.
bool JoinWithDir(const char* name, char* out, size_t outSize)
{
    const int written = snprintf(out, outSize, "%s/%s", gDir, name);
    if (written < 0 || static_cast<size_t>(written) >= outSize) {
        DebugLog("[Error]: CFileManager: path of \"%s\" is too long\n", name);
        return false;
    }
    return true;
}

// Inflates the entry named by path, or its first readLimit bytes when it is longer:
// only so much is ever allocated and inflated. An entry declaring more than
// maxEntryBytes is refused.
MemFile* InflateFromDataZip(const char* path, int64_t maxEntryBytes, int64_t readLimit)
{
    if (!gDataZip)
        return nullptr;
    // Entries are looked up without a leading separator; an empty folder makes JoinWithDir give
    // "/name".
    if (*path == '\\' || *path == '/')
        ++path;
    const int32_t index = gDataZip->FindEntry(path);
    if (index < 0)
        return nullptr;
    const int64_t size = gDataZip->GetEntrySize(index);
    if (size < 0) {
        DebugLog("[Error]: CFileManager: data.zip entry %s has no usable size, refused\n", path);
        return nullptr;
    }
    if (size > maxEntryBytes) {
        DebugLog("[Error]: CFileManager: data.zip entry %s declares %lld bytes, more than the %lld allowed; refused\n",
                 path, static_cast<long long>(size), static_cast<long long>(maxEntryBytes));
        return nullptr;
    }
    const int64_t kept = size < readLimit ? size : readLimit;
    auto* memFile = new (std::nothrow) MemFile{0, static_cast<uint32_t>(kept), nullptr};
    if (memFile)
        memFile->data = new (std::nothrow) uint8_t[kept > 0 ? static_cast<size_t>(kept) : 1];
    if (!memFile || !memFile->data) {
        DebugLog("[Error]: CFileManager: no memory for data.zip entry %s of %lld bytes\n", path,
                 static_cast<long long>(kept));
        delete memFile;
        return nullptr;
    }
    if (!gDataZip->ExtractEntryStart(index, memFile->data, static_cast<size_t>(kept))) {
        delete[] memFile->data;
        delete memFile;
        return nullptr;
    }
    return memFile;
}

// Opens path as OpenFilePath does; of an archive entry at most readLimit bytes are read.
int32_t OpenPath(const char* path, const char* mode, int64_t maxEntryBytes, int64_t readLimit);

}  // namespace

void CFileManager::Initialise()
{
    std::lock_guard<std::mutex> lock(gMutex);
    gDir[0] = '\0';
    // Entries already open own their inflated bytes, so dropping the archive does not affect them.
    gDataZip.reset();
    char* path = CasePath_Resolve("data.zip", false);
    struct stat status;
    if (path && stat(path, &status) == 0)
        gDataZip = CZipArchive::Open(path);
    else
        DebugLog("[Debug]: CFileManager: no data.zip, reading plain files only\n");
    free(path);
}

void CFileManager::SetDir(const char* directory)
{
    std::lock_guard<std::mutex> lock(gMutex);
    CopyDir(directory);
}

void CFileManager::SetDir2(const char* directory) { SetDir(directory); }

void CFileManager::SetDirEmpty() { SetDir(""); }

int32_t CFileManager::OpenFile(const char* name, const char* mode, int64_t maxEntryBytes)
{
    if (!name || !mode || !*name)
        return 0;
    char path[kFileMgrPathSize];
    {
        // The lock ends with this block, because OpenPath takes gMutex again and one thread must
        // not lock a std::mutex twice.
        std::lock_guard<std::mutex> lock(gMutex);
        // Absolute paths the app hands out point into the data folder: take the part
        // below it. Every other name stays inside the data folder as well.
        const char* dataDir = Skel_GetDataDirectory();
        const size_t dataDirLength = strlen(dataDir);
        // With a data folder of "/data", the name "/data/DATA/X.DAT" becomes "/DATA/X.DAT" and the
        // current folder is left out. A folder of one character is not compared, since "/" would
        // match every absolute path.
        if (dataDirLength > 1 && strncmp(name, dataDir, dataDirLength) == 0) {
            if (snprintf(path, sizeof path, "%s", name + dataDirLength) >= static_cast<int>(sizeof path)) {
                DebugLog("[Error]: CFileManager: path of \"%s\" is too long\n", name);
                return 0;
            }
        } else if (!JoinWithDir(name, path, sizeof path)) {
            return 0;
        }
    }
    return OpenFilePath(path, mode, maxEntryBytes);
}

int32_t CFileManager::OpenFilePath(const char* path, const char* mode, int64_t maxEntryBytes)
{
    return OpenPath(path, mode, maxEntryBytes, INT64_MAX);
}

namespace {

int32_t OpenPath(const char* path, const char* mode, int64_t maxEntryBytes, int64_t readLimit)
{
    if (!path || !mode || !*path)
        return 0;
    // Plain files are always opened binary; text mode is done here.
    char usedMode[kModeSize];
    size_t used = 0;
    for (const char* m = mode; *m; ++m) {
        if (*m == 'b' || *m == 't')
            continue;
        // Leaves room for the added 'b' and the zero: at most six characters of the mode are kept.
        if (used + 2 >= sizeof usedMode)
            return 0;
        usedMode[used++] = *m;
    }
    usedMode[used++] = 'b';
    usedMode[used] = '\0';

    std::lock_guard<std::mutex> lock(gMutex);
    int32_t handle = 1;
    while (handle < kSlotCount && (gSlots[handle].memFile || gSlots[handle].file))
        ++handle;
    if (handle == kSlotCount) {
        DebugLog("[Error]: CFileManager: no free file handle for \"%s\"\n", path);
        return 0;
    }
    FileSlot& slot = gSlots[handle];
    // Taken from the caller's mode, as usedMode carries a 'b' in any case: "r" and "rt" give text,
    // "rb" binary.
    slot.textMode = strchr(mode, 'b') == nullptr;
    slot.file = CasePath_Open(path, usedMode);
    if (!slot.file && path[0] == '\\')
        slot.file = CasePath_Open(path + 1, usedMode);
    // The archive is asked last, so a plain file overrides an entry of the same name. If both
    // fail, both pointers stay null and the slot remains free.
    if (!slot.file)
        slot.memFile = InflateFromDataZip(path, maxEntryBytes, readLimit);
    return slot.file || slot.memFile ? handle : 0;
}

}  // namespace

int32_t CFileManager::GetChar(int32_t handle)
{
    FileSlot* slot = SlotOf(handle);
    if (!slot)
        return -1;
    if (slot->file) {
        const int c = fgetc(slot->file);
        // Only "\r\n" becomes one '\n'; a lone '\r' is returned as it is, and the byte read after
        // it is pushed back for the next call.
        if (c == '\r' && slot->textMode) {
            const int next = fgetc(slot->file);
            if (next == '\n')
                return '\n';
            if (next != EOF)
                ungetc(next, slot->file);
        }
        return c == EOF ? -1 : c;
    }
    MemFile* mem = slot->memFile;
    if (mem->position >= mem->size)
        return -1;
    const uint8_t c = mem->data[mem->position++];
    // The same rule by peeking: a '\r' as the last byte has no successor to test and is returned
    // unchanged.
    if (c == '\r' && slot->textMode && mem->position < mem->size && mem->data[mem->position] == '\n') {
        ++mem->position;
        return '\n';
    }
    return c;
}

int32_t CFileManager::Read(int32_t handle, void* buffer, int32_t length)
{
    FileSlot* slot = SlotOf(handle);
    if (!slot || !buffer || length <= 0)
        return 0;
    auto* out = static_cast<uint8_t*>(buffer);
    // Here length counts converted bytes: from "a\r\nb" a request for 3 gives 'a', '\n', 'b' and
    // consumes 4.
    if (slot->textMode) {
        int32_t count = 0;
        for (int c; count < length && (c = GetChar(handle)) != -1;)
            out[count++] = static_cast<uint8_t>(c);
        return count;
    }
    if (slot->file)
        return static_cast<int32_t>(fread(out, 1, static_cast<size_t>(length), slot->file));
    MemFile* mem = slot->memFile;
    const uint32_t left = mem->size - mem->position;
    const uint32_t count = static_cast<uint32_t>(length) < left ? static_cast<uint32_t>(length) : left;
    memcpy(out, mem->data + mem->position, count);
    mem->position += count;
    return static_cast<int32_t>(count);
}

int32_t CFileManager::Write(int32_t handle, const void* data, int32_t length)
{
    FileSlot* slot = SlotOf(handle);
    if (!slot || !slot->file || !data || length <= 0)
        return 0;
    return static_cast<int32_t>(fwrite(data, 1, static_cast<size_t>(length), slot->file));
}

// Returns 0 for success and 1 for failure. Offsets count stored bytes, before any text conversion.
int32_t CFileManager::Seek(int32_t handle, int32_t offset, int32_t origin)
{
    FileSlot* slot = SlotOf(handle);
    if (!slot)
        return 1;
    if (slot->file) {
        int whence;
        switch (origin) {
        case 0: whence = SEEK_SET; break;
        case 1: whence = SEEK_CUR; break;
        case 2: whence = SEEK_END; break;
        default: return 1;
        }
        return fseek(slot->file, offset, whence) == 0 ? 0 : 1;
    }
    MemFile* mem = slot->memFile;
    int64_t target;
    switch (origin) {
    case 0: target = offset; break;
    case 1: target = static_cast<int64_t>(mem->position) + offset; break;
    case 2:
        target = static_cast<int64_t>(mem->size) + offset;
        // Only from the end may the position equal size: with 100 bytes, offset 0 from the end is
        // accepted, while offset 100 from the start fails the test below.
        if (target < 0 || target > mem->size)
            return 1;
        mem->position = static_cast<uint32_t>(target);
        return 0;
    default: return 0;
    }
    if (target < 0 || target >= mem->size)
        return 1;
    mem->position = static_cast<uint32_t>(target);
    return 0;
}

// Keeps the '\n' in the buffer, so an empty line still counts as read and returns 1; 0 means that
// no byte was stored. With length 256, up to 255 characters are taken and the rest of a longer
// line comes with the next call.
int32_t CFileManager::ReadLine(int32_t handle, char* buffer, int32_t length)
{
    if (!buffer || length < 1)
        return 0;
    int32_t count = 0;
    while (count < length - 1) {
        const int32_t c = GetChar(handle);
        if (c == -1)
            break;
        buffer[count++] = static_cast<char>(c);
        if (c == '\n')
            break;
    }
    buffer[count] = '\0';
    return count > 0 ? 1 : 0;
}

// A closed archive entry gives 1, a plain file the result of fclose (0 on success), and a handle
// that is not open -1.
int32_t CFileManager::CloseFile(int32_t handle)
{
    std::lock_guard<std::mutex> lock(gMutex);
    FileSlot* slot = SlotOf(handle);
    if (!slot)
        return -1;
    int32_t result = 1;
    if (slot->memFile) {
        delete[] slot->memFile->data;
        delete slot->memFile;
        slot->memFile = nullptr;
    } else {
        result = fclose(slot->file);
        slot->file = nullptr;
    }
    return result;
}

int32_t CFileManager::LoadFile(const char* name, uint8_t* buffer, int32_t bufferSize, const char* mode)
{
    if (!name || !buffer || bufferSize < 1)
        return -1;
    char path[kLoadPathSize];
    {
        std::lock_guard<std::mutex> lock(gMutex);
        if (!JoinWithDir(name, path, sizeof path))
            return -1;
    }
    // The last byte of the buffer is kept for the terminating zero. Of an archive
    // entry, only what can show that it fits or not is inflated: one byte more than
    // the buffer takes, doubled in text mode where "\r\n" gives one byte.
    const int32_t capacity = bufferSize - 1;
    const bool textMode = !mode || strchr(mode, 'b') == nullptr;
    // For a 1001-byte buffer capacity is 1000 and the limit 1001 bytes, or 2002 in text mode: 2002
    // bytes made up of "\r\n" pairs still give 1001 characters, enough for the probe below to see
    // that the file is too long.
    const int64_t readLimit = (static_cast<int64_t>(capacity) + 1) * (textMode ? 2 : 1);
    const int32_t handle = OpenPath(path, mode, INT64_MAX, readLimit);
    if (!handle)
        return -1;
    int32_t total = 0;
    for (;;) {
        const int32_t room = capacity - total;
        // The buffer is full: a file of exactly capacity bytes passes, one more byte refuses it.
        // On refusal the first capacity bytes stay in the buffer, ended with a zero.
        if (room == 0) {
            uint8_t probe;
            if (Read(handle, &probe, 1) > 0) {
                DebugLog("[Error]: CFileManager: %s does not fit in its %d-byte buffer, refused\n", path, bufferSize);
                buffer[total] = 0;
                CloseFile(handle);
                return -1;
            }
            break;
        }
        const int32_t want = room < kFileMgrBlockSize ? room : kFileMgrBlockSize;
        const int32_t got = Read(handle, buffer + total, want);
        total += got;
        if (got < want)
            break;
    }
    // There is always room, since total never exceeds capacity; the zero is not counted in the
    // result.
    buffer[total] = 0;
    CloseFile(handle);
    return total;
}
