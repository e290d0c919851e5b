#pragma once
// Writes a zip archive of named entries: data.zip and the streamed-model archives in
// tests and sample data. Entry names are stored exactly as given; every entry carries one
// fixed time stamp, so the same entries always give the same bytes.

#include <string>
#include <vector>

struct DataZipEntry {
    std::string name;   // e.g. "DATA/OBJECT.DAT"
    std::string bytes;  // contents
    bool store = false;  // true: kept uncompressed
};

// Replaces any file at path, making its folders. False (with a message on standard error) on failure.
bool WriteDataZip(const std::string& path, const std::vector<DataZipEntry>& entries);
