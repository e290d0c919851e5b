/*
 * Brings a folder of settings files up to date from a shipped one while keeping edited copies. For
 * each shipped file, in name order, the bytes are compared with the installed copy, and a record
 * of content hashes tells whether that copy is still the one put there before. Files are read
 * whole under a size limit and written through a side file that is then renamed. Changes to the
 * record gather in memory and are written once, after the last file. Trouble with one file becomes
 * a line in the result and the rest go on; a missing folder ends the work early.
 */
#include "app/shell/host/ShippedConfig.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

constexpr uintmax_t kMaxSettingsFileBytes = 1 << 20;
constexpr uintmax_t kMaxRecordBytes = 64 << 10;
const char* const kRecordName = ".shipped";

// The whole file, or nothing when it is missing, not a plain file or too large.
std::optional<std::string> ReadBounded(const fs::path& path, uintmax_t limit)
{
    std::error_code ec;
    if (!fs::is_regular_file(path, ec) || fs::file_size(path, ec) > limit || ec)
        return std::nullopt;
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // Tests the input stream, not bytes: copying an empty file sets the fail bit on bytes alone,
    // so an empty file is returned as an empty string and not as unreadable.
    if (!in && !in.eof())
        return std::nullopt;
    std::string text = bytes.str();
    // Checked again on what was read, since the file may have grown after its size was asked.
    if (text.size() > limit)
        return std::nullopt;
    return text;
}

// FNV-1a, 64 bits, as 16 hex digits: tells copies apart, nothing more.
std::string ContentHash(const std::string& bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    // unsigned char keeps bytes from 0x80 up from being sign-extended, which would flip the upper
    // bits of the hash.
    for (unsigned char c : bytes) {
        h ^= c;
        h *= 0x100000001b3ull;
    }
    char out[17];
    snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The record: lines "<16 hex digits> <file name>". Null when a line is not that.
std::optional<std::map<std::string, std::string>> ReadRecord(const fs::path& path)
{
    std::map<std::string, std::string> record;
    std::error_code ec;
    if (!fs::exists(path, ec))
        return record;
    auto text = ReadBounded(path, kMaxRecordBytes);
    if (!text)
        return std::nullopt;
    std::istringstream lines(*text);
    for (std::string line; std::getline(lines, line);) {
        // 18 is 16 digits, the blank and a name of at least one character. The first character
        // that is no lowercase hex digit must be the blank at 16, so a shorter or uppercase hash
        // is refused. One bad line voids the whole record.
        if (line.size() < 18 || line[16] != ' ' || line.find('/') != std::string::npos ||
            line.find_first_not_of("0123456789abcdef") != 16)
            return std::nullopt;
        record[line.substr(17)] = line.substr(0, 16);
    }
    return record;
}

bool WriteAtomically(const fs::path& path, const std::string& bytes)
{
    // The side file lies next to the target, as a rename works only within one file system. The
    // inner block closes the stream before the rename.
    const fs::path part = path.string() + ".part";
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        out << bytes;
        if (!out.flush())
            return false;
    }
    std::error_code ec;
    fs::rename(part, path, ec);
    if (ec)
        fs::remove(part, ec);
    return !ec;
}

bool IsSettingsFile(const fs::directory_entry& entry)
{
    const fs::path& p = entry.path();
    const std::string name = p.filename().string();
    std::error_code ec;
    return entry.is_regular_file(ec) && !name.empty() && name[0] != '.' &&
           (p.extension() == ".ini" || p.extension() == ".json");
}

}  // namespace

std::vector<std::string> InstallShippedConfig(const std::string& shippedFolder, const std::string& configFolder)
{
    std::vector<std::string> said;
    std::error_code ec;
    const fs::path shipped(shippedFolder), installed(configFolder);
    if (!fs::is_directory(shipped, ec)) {
        said.push_back("no shipped settings files in " + shippedFolder + "; " + configFolder + " is left as it is");
        return said;
    }
    fs::create_directories(installed, ec);
    if (!fs::is_directory(installed, ec)) {
        said.push_back("cannot make the settings folder " + configFolder);
        return said;
    }
    const fs::path recordPath = installed / kRecordName;
    auto record = ReadRecord(recordPath);
    if (!record) {
        said.push_back(recordPath.string() + " is damaged; settings files that differ from the shipped ones are kept");
        // With an empty record no copy counts as untouched, so every differing file is kept. Equal
        // files are entered again below, which rebuilds the record.
        record.emplace();
    }
    bool recordChanged = false;

    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(shipped, ec))
        if (IsSettingsFile(entry))
            files.push_back(entry.path());
    // A directory is listed in no set order; sorting keeps the returned lines in the same order
    // from run to run.
    std::sort(files.begin(), files.end());

    for (const fs::path& source : files) {
        const std::string name = source.filename().string();
        const fs::path target = installed / name;
        const auto bytes = ReadBounded(source, kMaxSettingsFileBytes);
        if (!bytes) {
            said.push_back(source.string() + " cannot be read or is over 1 MiB; not installed");
            continue;
        }
        const std::string hash = ContentHash(*bytes);
        const auto it = record->find(name);
        const bool missing = !fs::exists(target, ec);
        std::optional<std::string> mine;
        if (!missing)
            mine = ReadBounded(target, kMaxSettingsFileBytes);
        if (!missing && !mine) {
            said.push_back("kept " + target.string() + ": it is not a readable settings file; the shipped " +
                           source.string() + " was not installed");
            continue;
        }
        // Equal bytes need no copy, but the hash is still recorded. A file that came to match by
        // hand thus counts as untouched from now on and can be updated later.
        if (mine && *mine == *bytes) {
            if (it == record->end() || it->second != hash) {
                (*record)[name] = hash;
                recordChanged = true;
            }
            continue;
        }
        if (mine) {
            const bool untouched = it != record->end() && it->second == ContentHash(*mine);
            // An installed copy carries the time it was written. A shipped file dated 10:00 and
            // installed at 12:00 is replaced by one saved at 13:00, but not by one dated 11:00;
            // equal times keep the copy too.
            const bool newer = fs::last_write_time(source, ec) > fs::last_write_time(target, ec) && !ec;
            if (!untouched) {
                said.push_back("kept your " + target.string() + ": it differs from the shipped " + source.string() +
                               " (remove yours to take the shipped one)");
                continue;
            }
            if (!newer) {
                said.push_back("kept " + target.string() + ": it is newer than the shipped " + source.string() +
                               ", which differs");
                continue;
            }
        }
        if (!WriteAtomically(target, *bytes)) {
            said.push_back("could not write " + target.string());
            continue;
        }
        said.push_back((missing ? "installed " : "updated ") + target.string() + " from " + source.string());
        (*record)[name] = hash;
        recordChanged = true;
    }

    // Each line has the form ReadRecord checks. If this write fails, the next run finds the files
    // just installed equal to the shipped ones and records them then.
    if (recordChanged) {
        std::string text;
        for (const auto& [name, hash] : *record)
            text += hash + " " + name + "\n";
        if (!WriteAtomically(recordPath, text))
            said.push_back("could not write " + recordPath.string());
    }
    return said;
}
