#include "streaming/FileLoader.h"

#include "streaming/FileMgr.h"

namespace {

char gLine[256];

}  // namespace

char* CFileLoader::ReadDataLine(int32_t handle)
{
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
