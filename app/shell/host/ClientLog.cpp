#include "app/shell/host/ClientLog.h"

#include <cstdio>
#include <cstring>

#include "src/core/DebugLog.h"

namespace {

void PrintAll(const char* text)
{
    fputs(text, stdout);
    fflush(stdout);
}

void PrintForUsers(const char* text)
{
    if (ClientLogShowsByDefault(text))
        PrintAll(text);
}

}  // namespace

bool ClientLogShowsByDefault(const char* text)
{
    if (!text)
        return false;
    return !std::strncmp(text, "[Error]", 7) || !std::strncmp(text, "[Debug]: chat: ", 15) ||
           std::strstr(text, "ASSERT FAILED") != nullptr;
}

void InstallClientLog(bool verbose)
{
    DebugLog_SetSink(verbose ? PrintAll : PrintForUsers);
}
