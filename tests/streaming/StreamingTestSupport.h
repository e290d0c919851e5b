#pragma once
// Streaming test helpers: a data folder with a data.zip written by our zip tool.

#include <string>
#include <vector>

#include "tests/core/SettingsTestSupport.h"
#include "tools/datazip/DataZipWriter.h"

// Writes <data folder>/<name> as a zip of the entries; false on failure.
inline bool WriteZipInto(const TempDataDir& data, const std::string& name, const std::vector<DataZipEntry>& entries)
{
    return WriteDataZip(data.Path() + "/" + name, entries);
}
