#include "streaming/ZipArchive.h"

#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <sys/stat.h>
#include <zip.h>
#include <zlib.h>

#include "src/core/DebugLog.h"

namespace {

std::string LookupKey(const char* name)
{
    std::string key(name ? name : "");
    for (char& c : key) {
        if (c == '\\')
            c = '/';
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return key;
}

}  // namespace

struct CZipArchive::Impl {
    zip_t* archive = nullptr;
    mutable std::mutex lock;
    std::vector<std::string> names;
    std::vector<int64_t> sizes;
    std::unordered_map<std::string, int32_t> byName;

    // Deflated bytes of the entry being extracted; reused, under lock.
    mutable std::vector<unsigned char> deflated;

    // An entry opened for reading, under lock; null, and said, when it cannot be.
    zip_file_t* OpenEntry(int32_t index, const char* name, zip_flags_t flags = 0) const
    {
        zip_file_t* file = zip_fopen_index(archive, static_cast<zip_uint64_t>(index), flags);
        if (!file)
            DebugLog("[Error]: zip: cannot open entry %s: %s\n", name, zip_strerror(archive));
        return file;
    }

    // A plain deflated entry of size bytes, under lock: its deflated bytes read whole and
    // inflated in one call straight into buffer, then checked against the entry's length
    // and CRC-32. Reading through the library inflates in small pieces and copies the
    // window as it goes, for about 1.6 times the time. *handled is false (nothing done)
    // for anything else: stored, encrypted, empty, or with a deflated size no deflate
    // stream of that length has.
    bool ExtractDeflated(int32_t index, const char* name, void* buffer, size_t size, bool* handled) const
    {
        *handled = false;
        zip_stat_t status;
        zip_stat_init(&status);
        if (size == 0 || zip_stat_index(archive, static_cast<zip_uint64_t>(index), 0, &status) != 0)
            return false;
        const zip_uint64_t needed = ZIP_STAT_COMP_METHOD | ZIP_STAT_COMP_SIZE | ZIP_STAT_CRC | ZIP_STAT_ENCRYPTION_METHOD;
        if ((status.valid & needed) != needed || status.comp_method != ZIP_CM_DEFLATE ||
            status.encryption_method != ZIP_EM_NONE || status.comp_size == 0 ||
            status.comp_size > size + size / 16 + 1024)
            return false;
        *handled = true;
        zip_file_t* file = OpenEntry(index, name, ZIP_FL_COMPRESSED);
        if (!file)
            return false;
        deflated.resize(static_cast<size_t>(status.comp_size));
        size_t total = 0;
        while (total < deflated.size()) {
            const zip_int64_t got = zip_fread(file, deflated.data() + total, deflated.size() - total);
            if (got <= 0)
                break;
            total += static_cast<size_t>(got);
        }
        zip_fclose(file);
        // The output buffer is exactly the declared size: a stream that would give more,
        // or ends early, does not finish.
        z_stream z{};
        bool ok = total == deflated.size() && inflateInit2(&z, -MAX_WBITS) == Z_OK;
        if (ok) {
            z.next_in = deflated.data();
            z.avail_in = static_cast<uInt>(total);
            z.next_out = static_cast<Bytef*>(buffer);
            z.avail_out = static_cast<uInt>(size);
            ok = inflate(&z, Z_FINISH) == Z_STREAM_END && z.total_out == size;
            inflateEnd(&z);
        }
        ok = ok && crc32(0L, static_cast<const Bytef*>(buffer), static_cast<uInt>(size)) == status.crc;
        if (!ok)
            DebugLog("[Error]: zip: entry %s is damaged\n", name);
        return ok;
    }
};

CZipArchive::CZipArchive(Impl* impl) : m_impl(impl) {}

CZipArchive::~CZipArchive()
{
    if (m_impl->archive)
        zip_discard(m_impl->archive);
    delete m_impl;
}

std::unique_ptr<CZipArchive> CZipArchive::Open(const char* path)
{
    if (!path)
        return nullptr;
    int error = 0;
    zip_t* archive = zip_open(path, ZIP_RDONLY, &error);
    if (!archive) {
        zip_error_t details;
        zip_error_init_with_code(&details, error);
        // A file that is there but will not open as an archive is damaged, whatever
        // libzip's code for it says.
        struct stat file;
        if (error != ZIP_ER_OPEN && error != ZIP_ER_MEMORY && stat(path, &file) == 0 && S_ISREG(file.st_mode))
            DebugLog("[Error]: zip: cannot open %s: the archive is damaged\n", path);
        else
            DebugLog("[Error]: zip: cannot open %s: %s\n", path, zip_error_strerror(&details));
        zip_error_fini(&details);
        return nullptr;
    }
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    if (count < 0 || count > INT32_MAX) {
        DebugLog("[Error]: zip: %s has an unusable entry count, refused\n", path);
        zip_discard(archive);
        return nullptr;
    }
    auto* impl = new Impl;
    impl->archive = archive;
    impl->names.resize(static_cast<size_t>(count));
    impl->sizes.assign(static_cast<size_t>(count), -1);
    for (int32_t i = 0; i < static_cast<int32_t>(count); ++i) {
        zip_stat_t status;
        zip_stat_init(&status);
        if (zip_stat_index(archive, static_cast<zip_uint64_t>(i), 0, &status) != 0)
            continue;
        if (status.valid & ZIP_STAT_NAME)
            impl->names[static_cast<size_t>(i)] = status.name;
        if ((status.valid & ZIP_STAT_SIZE) && status.size < (1ull << 31))
            impl->sizes[static_cast<size_t>(i)] = static_cast<int64_t>(status.size);
        // The first of two entries whose names differ only in case wins.
        impl->byName.emplace(LookupKey(impl->names[static_cast<size_t>(i)].c_str()), i);
    }
    return std::unique_ptr<CZipArchive>(new CZipArchive(impl));
}

int32_t CZipArchive::GetEntryCount() const { return static_cast<int32_t>(m_impl->names.size()); }

int32_t CZipArchive::FindEntry(const char* name) const
{
    if (!name)
        return -1;
    const auto found = m_impl->byName.find(LookupKey(name));
    return found == m_impl->byName.end() ? -1 : found->second;
}

const char* CZipArchive::GetEntryName(int32_t index) const
{
    if (index < 0 || index >= GetEntryCount())
        return "";
    return m_impl->names[static_cast<size_t>(index)].c_str();
}

int64_t CZipArchive::GetEntrySize(int32_t index) const
{
    if (index < 0 || index >= GetEntryCount())
        return -1;
    return m_impl->sizes[static_cast<size_t>(index)];
}

bool CZipArchive::ExtractEntry(int32_t index, void* buffer, size_t capacity, size_t* written) const
{
    if (written)
        *written = 0;
    const int64_t size = GetEntrySize(index);
    if (size < 0) {
        DebugLog("[Error]: zip: no usable entry %d\n", index);
        return false;
    }
    if (static_cast<uint64_t>(size) > capacity || (size > 0 && !buffer)) {
        DebugLog("[Error]: zip: entry %s of %lld bytes does not fit in %zu\n", GetEntryName(index),
                 static_cast<long long>(size), capacity);
        return false;
    }
    std::lock_guard<std::mutex> guard(m_impl->lock);
    bool handled = false;
    const bool inflated = m_impl->ExtractDeflated(index, GetEntryName(index), buffer, static_cast<size_t>(size), &handled);
    if (handled) {
        if (inflated && written)
            *written = static_cast<size_t>(size);
        return inflated;
    }
    zip_file_t* file = m_impl->OpenEntry(index, GetEntryName(index));
    if (!file)
        return false;
    // Read one byte more than the entry claims: a longer stream means a lying header.
    size_t total = 0;
    bool ok = true;
    char extra;
    while (ok) {
        const size_t room = static_cast<size_t>(size) - total;
        void* into = room > 0 ? static_cast<char*>(buffer) + total : &extra;
        const zip_int64_t got = zip_fread(file, into, room > 0 ? room : 1);
        if (got < 0) {
            ok = false;
        } else if (got == 0) {
            break;
        } else if (room == 0) {
            ok = false;
        } else {
            total += static_cast<size_t>(got);
        }
    }
    if (zip_fclose(file) != 0)
        ok = false;
    if (!ok || total != static_cast<size_t>(size)) {
        DebugLog("[Error]: zip: entry %s is damaged\n", GetEntryName(index));
        return false;
    }
    if (written)
        *written = total;
    return true;
}

bool CZipArchive::ExtractEntryStart(int32_t index, void* buffer, size_t count) const
{
    const int64_t size = GetEntrySize(index);
    if (size < 0 || count > static_cast<uint64_t>(size) || (count > 0 && !buffer)) {
        DebugLog("[Error]: zip: no usable entry %d for %zu bytes\n", index, count);
        return false;
    }
    if (count == static_cast<uint64_t>(size))
        return ExtractEntry(index, buffer, count, nullptr);
    std::lock_guard<std::mutex> guard(m_impl->lock);
    zip_file_t* file = m_impl->OpenEntry(index, GetEntryName(index));
    if (!file)
        return false;
    size_t total = 0;
    while (total < count) {
        const zip_int64_t got = zip_fread(file, static_cast<char*>(buffer) + total, count - total);
        if (got <= 0)
            break;
        total += static_cast<size_t>(got);
    }
    zip_fclose(file);  // stopped early on purpose: the checksum cannot be known yet
    if (total != count) {
        DebugLog("[Error]: zip: entry %s is damaged\n", GetEntryName(index));
        return false;
    }
    return true;
}
