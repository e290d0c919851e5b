#include "app/shell/host/ClientLog.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <dlfcn.h>

#include "src/core/DebugLog.h"

namespace {

constexpr const char kAssertLead[] = "[Debug]: \n";

void PrintText(const char* text, bool verbose)
{
    const std::string printable = ClientLogPrintable(text, verbose);
    if (printable.empty())
        return;
    fputs(printable.c_str(), stdout);
    fflush(stdout);
}

void PrintAll(const char* text) { PrintText(text, true); }
void PrintForUsers(const char* text) { PrintText(text, false); }

// ALSA's error lines (it prints them itself, to standard error, while OpenAL probes for a
// device), as debug lines of the native log.
void AlsaLine(const char* file, int line, const char* function, int, const char* format, ...)
{
    char message[256];
    va_list args;
    va_start(args, format);
    if (vsnprintf(message, sizeof message, format, args) < 0)
        message[0] = '\0';
    va_end(args);
    DebugLog("[Debug]: ALSA lib %s:%d:(%s) %s\n", file ? file : "", line, function ? function : "", message);
}

// ALSA is loaded by OpenAL only when it probes; loading it now (it stays loaded) lets its
// one error handler be set before that. Without ALSA there is nothing to quiet.
void QuietAlsa()
{
    using Handler = void (*)(const char*, int, const char*, int, const char*, ...);
    using SetHandler = int (*)(Handler);
    void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_GLOBAL);
    if (!alsa)
        return;
    if (auto set = reinterpret_cast<SetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
        set(&AlsaLine);
}

}  // namespace

bool ClientLogShowsByDefault(const char* text)
{
    if (!text)
        return false;
    return !std::strncmp(text, "[Error]", 7) || !std::strncmp(text, "[Debug]: chat: ", 15) ||
           std::strstr(text, "ASSERT FAILED") != nullptr;
}

std::string ClientLogPrintable(const char* text, bool verbose)
{
    if (!text || !*text || (!verbose && !ClientLogShowsByDefault(text)))
        return {};
    std::string out = text;
    if (out.rfind(kAssertLead, 0) == 0 && out.find("ASSERT FAILED") == sizeof kAssertLead - 1)
        out.erase(0, sizeof kAssertLead - 1);
    if (out.back() != '\n')
        out += '\n';
    return out;
}

void InstallClientLog(bool verbose)
{
    DebugLog_SetSink(verbose ? PrintAll : PrintForUsers);
    QuietAlsa();
    // OpenAL reads its log level once, when first used; a level the user set stands.
    if (!verbose)
        setenv("ALSOFT_LOGLEVEL", "0", 0);
}
