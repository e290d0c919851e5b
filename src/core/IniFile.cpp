/*
 * Parses INI text into sections and keys and converts the stored text when a value is asked for.
 * Load reads a whole file into memory and hands it to LoadFromText, which cuts it into lines;
 * ParseLine files each one under the section opened last. The getters share FindValue and differ
 * only in how they convert the text, so a malformed number shows up at the getter and not at load.
 */
#include "src/core/IniFile.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "src/core/DebugLog.h"
#include "src/skel/apple/CasePath.h"

// Only the path is stored here; the contents stay empty until a load.
CIniFile gSettingsIni("settings.ini");

namespace {

const char kWhiteSpace[] = " \t\n\v\f\r";

std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(kWhiteSpace);
    if (first == std::string::npos)
        return std::string();
    const size_t last = text.find_last_not_of(kWhiteSpace);
    return text.substr(first, last - first + 1);
}

// The search resumes after the inserted text, so a replacement is not scanned again. from must not
// be empty: it would match at every position and the loop would not end.
void ReplaceAll(std::string& text, const char* from, const char* to)
{
    const size_t fromLength = strlen(from);
    const size_t toLength = strlen(to);
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + toLength))
        text.replace(at, fromLength, to);
}

}  // namespace

// The index holds positions, not pointers, so it survives the vector growing. The returned
// reference does not: use it before the next name is added to the same map.
template <typename Value>
Value& CIniFile::OrderedMap<Value>::GetOrAdd(const std::string& name)
{
    const auto found = index.find(name);
    if (found != index.end())
        return entries[found->second].second;
    // Taken before the entry is appended, the size is the new entry's position.
    index.emplace(name, entries.size());
    entries.emplace_back(name, Value());
    return entries.back().second;
}

template <typename Value>
const Value* CIniFile::OrderedMap<Value>::Find(const std::string& name) const
{
    const auto found = index.find(name);
    return found == index.end() ? nullptr : &entries[found->second].second;
}

CIniFile::CIniFile(const char* path) : m_path(path ? path : "") {}

// m_path stays, so a path obtained from GetPath is still good after Load has cleared the instance.
void CIniFile::Clear()
{
    m_sections.index.clear();
    m_sections.entries.clear();
    m_ignoredLines = 0;
    m_firstIgnoredLine = 0;
}

bool CIniFile::Load(const char* path, CIniFile& ini)
{
    // Clearing comes first, so after a failed load ini is empty and holds no old settings.
    ini.Clear();
    if (!path || !*path)
        return false;
    FILE* file = CasePath_Open(path, "rb");
    if (!file)
        return false;

    // One byte more than the limit tells an over-long file from one exactly at it.
    std::unique_ptr<char[]> text(new char[kMaxFileSize + 1]);
    const size_t length = fread(text.get(), 1, kMaxFileSize + 1, file);
    // The error flag has to be read while the file is still open.
    const bool failed = ferror(file) != 0;
    fclose(file);
    if (failed) {
        DebugLog("[Error]: %s: read error\n", path);
        return false;
    }
    if (length > kMaxFileSize) {
        DebugLog("[Error]: %s: larger than %zu bytes, not read\n", path, kMaxFileSize);
        return false;
    }
    ini.LoadFromText(text.get(), length);
    return true;
}

void CIniFile::LoadFromText(const char* text, size_t length)
{
    Clear();
    size_t current = kNoSection;
    size_t lineNumber = 1;
    std::string line;
    // The counter is raised only for an ignored line, and its old value is 0 just once, which
    // records the first such line. The moved-from string is cleared before it is filled again.
    const auto parse = [&] {
        if (!ParseLine(std::move(line), current) && m_ignoredLines++ == 0)
            m_firstIgnoredLine = lineNumber;
        line.clear();
    };
    for (size_t i = 0; i < length; ++i) {
        const char c = text[i];
        if (c == '\n') {
            parse();
            ++lineNumber;
        } else if (c != '\0' && c != '\r') {
            line.push_back(c);
        }
    }
    // Handles a last line without a newline. If the text does end in one, this parses an empty
    // line, which is not counted as ignored.
    parse();
}

bool CIniFile::ParseLine(std::string line, size_t& current)
{
    line = Trim(line);
    if (line.empty() || line[0] == ';')
        return true;

    if (line[0] == '[') {
        // The comment is cut off first, so a bracket inside it cannot be taken for the closing
        // one: "[A] ; [b]" gives section A.
        const size_t comment = line.find(';');
        if (comment != std::string::npos)
            line.erase(comment);
        const size_t close = line.rfind(']');
        if (close != std::string::npos) {
            const std::string name = Trim(line.substr(1, close - 1));
            // A section named twice is reopened and its keys are merged. current is a position
            // because adding sections can move the entries.
            m_sections.GetOrAdd(name);
            current = m_sections.index.at(name);
            return true;
        }
        // No closing bracket: read on as a key line.
    }

    // An escaped "\=" belongs to the key: blank it out before looking for the split.
    std::string masked = line;
    // Two spaces replace two characters, so positions in masked also hold in line. For "a\=b = c"
    // the split is found at 5, giving key "a=b" and value "c".
    ReplaceAll(masked, "\\=", "  ");
    const size_t equals = masked.find('=');
    if (equals == std::string::npos || current == kNoSection)
        return false;
    std::string key = Trim(line.substr(0, equals));
    ReplaceAll(key, "\\=", "=");
    // A repeated key takes the later value but keeps its first place. The value is stored as
    // written after trimming, including any ";" text.
    m_sections.entries[current].second.GetOrAdd(key) = Trim(line.substr(equals + 1));
    return true;
}

// The pointer leads into the stored entries and is good only until the next load or Clear.
const std::string* CIniFile::FindValue(const char* section, const char* key) const
{
    if (!section || !key)
        return nullptr;
    const Section* found = m_sections.Find(Trim(section));
    return found ? found->Find(Trim(key)) : nullptr;
}

bool CIniFile::GetUInt(const char* section, const char* key, uint32_t& out) const
{
    const std::string* value = FindValue(section, key);
    if (!value)
        return false;
    // Text without leading digits gives 0 and still returns true: the result tells that the key
    // exists, not that it is a number.
    out = static_cast<uint32_t>(strtoul(value->c_str(), nullptr, 0));
    return true;
}

bool CIniFile::GetInt(const char* section, const char* key, int32_t& out) const
{
    const std::string* value = FindValue(section, key);
    if (!value)
        return false;
    out = static_cast<int32_t>(strtol(value->c_str(), nullptr, 0));
    return true;
}

bool CIniFile::GetByte(const char* section, const char* key, uint8_t& out) const
{
    const std::string* value = FindValue(section, key);
    if (!value)
        return false;
    // Parsed as signed and then masked, so "-1" gives 255.
    out = static_cast<uint8_t>(static_cast<unsigned long>(strtol(value->c_str(), nullptr, 0)) & 0xFFu);
    return true;
}

bool CIniFile::GetBool(const char* section, const char* key, bool& out) const
{
    const std::string* value = FindValue(section, key);
    if (!value)
        return false;
    // Only a non-zero number is true; a word such as "true" has no digits and gives false.
    out = strtoul(value->c_str(), nullptr, 0) != 0;
    return true;
}

bool CIniFile::GetFloat(const char* section, const char* key, float& out) const
{
    const std::string* value = FindValue(section, key);
    if (!value)
        return false;
    out = strtof(value->c_str(), nullptr);
    return true;
}

bool CIniFile::GetString(const char* section, const char* key, char* buffer, size_t size) const
{
    const std::string* value = FindValue(section, key);
    if (!value || !buffer || size == 0)
        return false;
    // One byte is kept for the NUL: "abcdef" into a buffer of 4 becomes "abc".
    const size_t length = value->size() < size - 1 ? value->size() : size - 1;
    memcpy(buffer, value->data(), length);
    buffer[length] = '\0';
    return true;
}

size_t CIniFile::GetKeyCount(const char* section) const
{
    if (!section)
        return 0;
    const Section* found = m_sections.Find(Trim(section));
    return found ? found->entries.size() : 0;
}
