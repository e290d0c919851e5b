#include "src/peds/PedDataFile.h"

#include <cstring>

#include "src/core/DebugLog.h"
#include "streaming/FileMgr.h"

int32_t PedDataFile_ForEachRow(const char* fileName, bool (*visit)(const char* row, void* context), void* context)
{
    // One byte more than the largest file for the terminating zero LoadFile appends.
    static uint8_t buffer[kPedDataFileSize + 1];
    buffer[0] = 0;  // a file that is not there leaves the buffer untouched
    CFileManager::SetDir("DATA");
    int32_t size = CFileManager::LoadFile(fileName, buffer, sizeof buffer, "r");
    CFileManager::SetDir("");
    if (size < 0) {
        const int32_t held = static_cast<int32_t>(strnlen(reinterpret_cast<const char*>(buffer), kPedDataFileSize));
        if (held == 0)
            return 0;  // not there (or empty): the tables keep their defaults
        // Too long: the prefix is read up to its last whole line, the rest is dropped.
        const void* lastFeed = memrchr(buffer, '\n', static_cast<size_t>(held));
        size = lastFeed ? static_cast<int32_t>(static_cast<const uint8_t*>(lastFeed) - buffer) + 1 : 0;
        DebugLog("[Error]: %s is longer than %d bytes; rows after byte %d dropped\n", fileName, kPedDataFileSize,
                 size);
    }

    int32_t rows = 0;
    char line[kPedDataLineSize];
    int32_t pos = 0;
    int32_t lineNumber = 0;
    while (pos < size) {
        ++lineNumber;
        int32_t end = pos;
        while (end < size && buffer[end] != '\n')
            ++end;
        const int32_t length = end - pos;
        const int32_t start = pos;
        pos = end + 1;
        if (length >= kPedDataLineSize) {
            DebugLog("[Error]: %s line %d is longer than %d characters; dropped\n", fileName, lineNumber,
                     kPedDataLineSize - 1);
            continue;
        }
        for (int32_t i = 0; i < length; ++i) {
            const char c = static_cast<char>(buffer[start + i]);
            line[i] = (c == '\t' || c == '\r' || c == ',') ? ' ' : c;
        }
        line[length] = '\0';
        const char* row = line;
        while (*row != '\0' && static_cast<unsigned char>(*row) <= ' ')
            ++row;
        if (*row == '\0' || *row == '#')
            continue;
        ++rows;
        if (!visit(row, context))
            break;
    }
    return rows;
}
