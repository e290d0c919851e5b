#pragma once
// The INI reader: sections of keys with text values, both kept in file order. Names are
// compared exactly (case matters). Read once at start; mainThread only.

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CIniFile
{
public:
    // A settings file larger than this is not a settings file: refused as unreadable.
    static constexpr size_t kMaxFileSize = 1 << 20;

    explicit CIniFile(const char* path = "");

    // Empties ini, then reads the file at path (a data-file path, case-insensitive).
    // False for an empty path or a file that cannot be opened or read.
    static bool Load(const char* path, CIniFile& ini);
    // Empties the instance and reads text as the contents of a file.
    void LoadFromText(const char* text, size_t length);
    void Clear();

    const char* GetPath() const { return m_path.c_str(); }
    // Lines of the last load that were neither empty, a comment, a section nor a key
    // line inside a section, and the number (from 1) of the first of them; 0 when none.
    size_t GetIgnoredLineCount() const { return m_ignoredLines; }
    size_t GetFirstIgnoredLine() const { return m_firstIgnoredLine; }

    // Each getter trims section and key, returns true and writes out when both exist;
    // otherwise out is untouched. Numbers use base 0 (decimal, 0x hex, leading-0 octal).
    bool GetUInt(const char* section, const char* key, uint32_t& out) const;
    bool GetInt(const char* section, const char* key, int32_t& out) const;
    // The low 8 bits of the value: 300 gives 44.
    bool GetByte(const char* section, const char* key, uint8_t& out) const;
    bool GetBool(const char* section, const char* key, bool& out) const;
    bool GetFloat(const char* section, const char* key, float& out) const;
    // Copies at most size - 1 characters and always ends the buffer with NUL; false
    // (buffer untouched) when size is 0.
    bool GetString(const char* section, const char* key, char* buffer, size_t size) const;

    // The number of keys in the section; 0 when it does not exist.
    size_t GetKeyCount(const char* section) const;

private:
    // Hash lookup by name, entries in insertion order.
    template <typename Value>
    struct OrderedMap {
        std::unordered_map<std::string, size_t> index;
        std::vector<std::pair<std::string, Value>> entries;

        Value& GetOrAdd(const std::string& name);
        const Value* Find(const std::string& name) const;
    };
    using Section = OrderedMap<std::string>;

    static constexpr size_t kNoSection = static_cast<size_t>(-1);

    // current: index of the section key lines go to, kNoSection before the first.
    // False for a line that is ignored.
    bool ParseLine(std::string line, size_t& current);
    const std::string* FindValue(const char* section, const char* key) const;

    std::string m_path;
    OrderedMap<Section> m_sections;
    size_t m_ignoredLines = 0;
    size_t m_firstIgnoredLine = 0;
};

// The client's settings.ini (relative to the data folder); filled by LoadIniSettings.
extern CIniFile gSettingsIni;
