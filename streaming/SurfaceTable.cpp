/*
 * Reads a triangular text table of adhesion values into a symmetric 6 by 6 array and answers grip
 * questions from it. LoadSurfaceTable loads the whole file and steps a small bounded tokenizer
 * through it, row by row. Friction between two touching surfaces is then a lookup by the group of
 * each, so the table must be loaded before the first query. The wet factor is separate: it depends
 * on the surface type and the current wetness, not on the table or the groups.
 */
#include "streaming/SurfaceTable.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "src/core/DebugLog.h"
#include "src/renderer/Weather.h"
#include "streaming/ColPoint.h"
#include "streaming/FileMgr.h"

float CSurfaceTable::ms_aAdhesiveLimitTable[kNumAdhesiveGroups][kNumAdhesiveGroups];

namespace {

// Too large for the stack, so the buffer lives in a vector and is freed when loading ends.
constexpr int32_t kWorkBufferSize = 1800000;
constexpr size_t kMaxValueLength = 63;

// Reads the file's text; every step stops at its end.
class SurfaceReader
{
public:
    // The text has no terminator to rely on; each read is checked against m_end instead.
    SurfaceReader(const char* text, int32_t size) : m_at(text), m_end(text + size) {}

    // Skips blanks, line ends and ";" comment lines before a row.
    void SkipToRow()
    {
        for (;;) {
            while (m_at < m_end && (*m_at == ' ' || *m_at == '\t' || *m_at == '\n' || *m_at == '\r'))
                ++m_at;
            if (m_at >= m_end || *m_at != ';')
                return;
            while (m_at < m_end && *m_at != '\n')
                ++m_at;
        }
    }
    // The row's name: skipped, not used.
    bool SkipName()
    {
        if (m_at >= m_end)
            return false;
        while (m_at < m_end && !IsSpace(*m_at))
            ++m_at;
        return true;
    }
    // The next value: "-" reads as 0, anything that is no number as well (logged).
    bool NextValue(float* value)
    {
        // Line ends count as blanks here, so a row's values may continue on the next line. False
        // means that the text ended before a value.
        while (m_at < m_end && (IsSpace(*m_at) || *m_at == ','))
            ++m_at;
        if (m_at >= m_end)
            return false;
        const char* begin = m_at;
        while (m_at < m_end && !IsSpace(*m_at) && *m_at != ',')
            ++m_at;
        const size_t length = static_cast<size_t>(m_at - begin);
        char token[kMaxValueLength + 1];
        // A longer token is cut to fit the array but consumed whole, so the next call starts at
        // the next value.
        const size_t kept = length < kMaxValueLength ? length : kMaxValueLength;
        memcpy(token, begin, kept);
        token[kept] = '\0';
        *value = 0.0f;
        if (strcmp(token, "-") == 0)
            return true;
        char* rest = nullptr;
        const float parsed = strtof(token, &rest);
        // Only a token without a leading number, or one over 63 characters, is refused; "1.5x" is
        // read as 1.5.
        if (rest == token || length > kMaxValueLength)
            DebugLog("[Error]: SURFACE.DAT: \"%s\" is no number, read as 0\n", token);
        else
            *value = parsed;
        return true;
    }

private:
    static bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    const char* m_at;
    const char* m_end;
};

}  // namespace

void CSurfaceTable::LoadSurfaceTable(const char* path)
{
    std::vector<uint8_t> work(kWorkBufferSize);
    CFileManager::SetDir("");
    const int32_t size = CFileManager::LoadFile(path, work.data(), kWorkBufferSize, "r");
    if (size < 0) {
        DebugLog("[Error]: %s could not be read, surfaces keep no grip\n", path ? path : "(null)");
        return;
    }
    SurfaceReader reader(reinterpret_cast<const char*>(work.data()), size);
    for (int32_t row = 0; row < kNumAdhesiveGroups; ++row) {
        reader.SkipToRow();
        if (!reader.SkipName()) {
            DebugLog("[Error]: %s ends after %d of %d rows\n", path, row, kNumAdhesiveGroups);
            return;
        }
        // The file holds only the lower triangle: 1 value in the first row, 6 in the last, 21 in
        // all. Each is written to both mirrored cells.
        for (int32_t column = 0; column <= row; ++column) {
            float value;
            if (!reader.NextValue(&value)) {
                DebugLog("[Error]: %s ends inside row %d\n", path, row);
                return;
            }
            ms_aAdhesiveLimitTable[row][column] = value;
            ms_aAdhesiveLimitTable[column][row] = value;
        }
    }
}

int32_t CSurfaceTable::GetSurfaceGroup(int32_t surfaceType)
{
    switch (surfaceType) {
    case 17: case 23: case 29:
        return 0;
    case 4: case 6: case 7: case 8: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16:
    case 24: case 27: case 28: case 31: case 32:
        return 1;
    case 2: case 3: case 25: case 26: case 30:
        return 3;
    case 18: case 33:
        return 4;
    case 19:
        return 5;
    default:  // 0, 1, 5, 20-22 and every type outside 2-33
        return 2;
    }
}

float CSurfaceTable::GetSurfaceFriction(const CColPoint& colPoint)
{
    // The table is symmetric, so it does not matter which of the two surfaces comes first.
    return ms_aAdhesiveLimitTable[GetSurfaceGroup(colPoint.surfaceB)][GetSurfaceGroup(colPoint.surfaceA)];
}

float CSurfaceTable::GetSurfaceWetGripFactor(int32_t surfaceType)
{
    // At a wetness of 0.5 the three formulas below give 0.8, 0.875 and 1.25: the first two groups
    // lose grip in the wet, while types 18 and 33 gain it. When dry, every type gives 1.
    const float wetness = CWeather::Wetness;
    switch (surfaceType) {
    case 2: case 6: case 7: case 9: case 10: case 11: case 12: case 13: case 14: case 15: case 16: case 17:
    case 23: case 24: case 26: case 27: case 28: case 29: case 32:
        return 1.0f - 0.4f * wetness;
    case 0: case 1: case 4: case 5: case 8: case 20: case 21: case 22: case 25: case 30: case 31: case 34:
        return 1.0f - 0.25f * wetness;
    case 18: case 33:
        return 1.0f + 0.5f * wetness;
    default:
        return 1.0f;
    }
}

bool CSurfaceTable::IsSurfaceType2or18or33(int32_t surfaceType)
{
    return surfaceType == 2 || surfaceType == 18 || surfaceType == 33;
}
