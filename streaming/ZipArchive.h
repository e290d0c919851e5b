#pragma once
// A zip archive opened for reading: the game archive and data.zip. Entries are found
// by index or by name; names match without regard to ASCII letter case and with "\"
// read as "/". Every call takes the archive's own lock, so the reader thread and
// mainThread may share one archive.

#include <cstddef>
#include <cstdint>
#include <memory>

class CZipArchive
{
public:
    // Null (logged) when the file is missing or no zip archive.
    static std::unique_ptr<CZipArchive> Open(const char* path);
    ~CZipArchive();
    CZipArchive(const CZipArchive&) = delete;
    CZipArchive& operator=(const CZipArchive&) = delete;

    int32_t GetEntryCount() const;
    // The entry's index, or -1.
    int32_t FindEntry(const char* name) const;
    // The entry's name as stored; "" for an index outside the archive.
    const char* GetEntryName(int32_t index) const;
    // The entry's uncompressed size; -1 for an index outside the archive or an entry
    // of 2 GiB or more.
    int64_t GetEntrySize(int32_t index) const;
    // Inflates the whole entry into buffer. Fails (logged) when the index is outside
    // the archive, the entry does not fit in capacity bytes, or the data is damaged;
    // nothing past capacity is ever written. On success *written holds the size.
    bool ExtractEntry(int32_t index, void* buffer, size_t capacity, size_t* written) const;
    // Inflates only the first count bytes of the entry (count at most its size), so a
    // caller that wants a prefix never pays for the rest. Fails (logged) when the index
    // is outside the archive or the data ends or breaks before count bytes. The
    // checksum is checked only when count is the whole entry.
    bool ExtractEntryStart(int32_t index, void* buffer, size_t count) const;

private:
    struct Impl;
    explicit CZipArchive(Impl* impl);
    Impl* m_impl;
};
