/*
 * Turns the text lines of open data files into blank-separated words in one shared buffer, and
 * uses that to open the texture databases a list file names.
 */
#include "streaming/FileLoader.h"

#include <cstdio>
#include <cstring>

#include "src/core/DebugLog.h"
#include "src/tdb/TextureDatabaseRuntime.h"
#include "streaming/FileMgr.h"

namespace {

char gLine[256];

}  // namespace

char* CFileLoader::ReadDataLine(int32_t handle)
{
    // Null comes only from a read that stored nothing; a blank line gives an empty string, so
    // callers' loops go on past it.
    if (!CFileManager::ReadLine(handle, gLine, sizeof gLine))
        return nullptr;
    for (char* p = gLine; *p; ++p) {
        if (*p == '\n') {
            *p = '\0';
            break;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        if ((c >= 1 && c <= 31) || c == ',')
            *p = ' ';
    }
    char* line = gLine;
    while (*line == ' ')
        ++line;
    return line;
}

void CFileLoader::LoadTextureDatabases(const char* path)
{
    CFileManager::SetDir("");
    const int32_t handle = CFileManager::OpenFile(path, "r");
    if (!handle) {
        DebugLog("[Debug]: No file %s; no texture database opened\n", path ? path : "(null)");
        return;
    }
    while (const char* line = ReadDataLine(handle)) {
        if (strncmp(line, "TEXDB ", 6) != 0)
            continue;
        const char* name = line + 6;
        while (*name == ' ')
            ++name;
        // The name ends at the first blank, as the database's path does.
        char database[256];
        // "TEXDB  main extra" opens "main"; a line with only blanks after the keyword leaves the
        // name empty and opens nothing.
        snprintf(database, sizeof database, "%.*s", static_cast<int>(strcspn(name, " ")), name);
        if (database[0])
            TextureDatabaseRuntime::Open(database);
    }
    CFileManager::CloseFile(handle);
}
