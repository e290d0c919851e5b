// webapi: the local web API on 127.0.0.1. Serves a folder over HTTP until interrupted.
//
//   webapi --root DIR [--port N]

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tools/webapi/LocalWebApi.h"

namespace {

volatile std::sig_atomic_t gStop = 0;
void OnSignal(int) { gStop = 1; }

int Usage()
{
    std::fprintf(stderr, "usage: webapi --root DIR [--port N]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root;
    long port = 0;
    for (int i = 1; i + 1 < argc + 1; ++i) {
        const std::string arg = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        if (arg == "--root") {
            root = value;
        } else if (arg == "--port") {
            char* end = nullptr;
            port = std::strtol(value, &end, 10);
            if (!end || *end || port < 0 || port > 65535)
                return Usage();
        } else {
            return Usage();
        }
    }
    if (root.empty())
        return Usage();
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    LocalWebApi api(root, static_cast<uint16_t>(port));
    if (!api.start())
        return 1;
    std::printf("webapi: serving %s on %s\n", root.c_str(), api.baseUrl().c_str());
    std::fflush(stdout);
    while (!gStop)
        ::usleep(100 * 1000);
    api.stop();
    return 0;
}
