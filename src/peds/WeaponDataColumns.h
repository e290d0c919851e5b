#pragma once
// The columns of one row of the weapon and fight data files: the row split at blanks,
// every read checked against its column's kind and bounds. The first bad read remembers
// its column, so a loader reads a whole row and then refuses it with one log line.
// Header-only and small: used by WeaponInfo.cpp and FightData.cpp.

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

class WeaponDataColumns
{
public:
    enum : int32_t { kMaxColumns = 40, kMaxWordSize = 32 };

    // Splits line in place (blanks become terminators).
    explicit WeaponDataColumns(char* line)
    {
        char* p = line;
        while (*p && m_count < kMaxColumns) {
            while (*p == ' ')
                ++p;
            if (!*p)
                break;
            m_tokens[m_count++] = p;
            while (*p && *p != ' ')
                ++p;
            if (*p)
                *p++ = '\0';
        }
    }

    int32_t Count() const { return m_count; }
    bool Bad() const { return m_badColumn >= 0; }
    // 1-based, as the files' formats count their columns.
    int32_t BadColumn() const { return m_badColumn + 1; }

    // A word of at most kMaxWordSize - 1 characters.
    const char* Word(int32_t column)
    {
        const char* text = Text(column);
        if (!text || std::strlen(text) >= kMaxWordSize) {
            Fail(column);
            return "";
        }
        return text;
    }
    float Float(int32_t column, float low, float high)
    {
        const char* text = Text(column);
        char* end = nullptr;
        const float value = text ? std::strtof(text, &end) : 0.0f;
        if (!text || end == text || *end != '\0' || !std::isfinite(value) || value < low || value > high) {
            Fail(column);
            return 0.0f;
        }
        return value;
    }
    int32_t Int(int32_t column, int32_t low, int32_t high)
    {
        const char* text = Text(column);
        char* end = nullptr;
        errno = 0;
        const long long value = text ? std::strtoll(text, &end, 10) : 0;
        if (!text || end == text || *end != '\0' || errno == ERANGE || value < low || value > high) {
            Fail(column);
            return 0;
        }
        return static_cast<int32_t>(value);
    }
    uint32_t Hex(int32_t column)
    {
        const char* text = Text(column);
        char* end = nullptr;
        errno = 0;
        const unsigned long long value = text ? std::strtoull(text, &end, 16) : 0;
        if (!text || end == text || *end != '\0' || errno == ERANGE || text[0] == '-' || value > UINT32_MAX) {
            Fail(column);
            return 0;
        }
        return static_cast<uint32_t>(value);
    }

private:
    const char* Text(int32_t column) const { return column >= 0 && column < m_count ? m_tokens[column] : nullptr; }
    void Fail(int32_t column)
    {
        if (m_badColumn < 0)
            m_badColumn = column;
    }

    char* m_tokens[kMaxColumns] = {};
    int32_t m_count = 0;
    int32_t m_badColumn = -1;
};
