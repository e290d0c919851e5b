// webapi: the local web API on 127.0.0.1. Serves a folder over HTTP until interrupted,
// with the store server's report path and the sandbox payment provider; each purchase
// report and payment it receives is printed.
//
//   webapi --root DIR [--port N] [--payments purchased|failed|cancelled|deferred]

#include <atomic>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <unistd.h>

#include "tools/webapi/LocalWebApi.h"

namespace {

// Set by a signal delivered on any thread: a lock-free atomic, not a sig_atomic_t.
std::atomic<bool> gStop{false};
void OnSignal(int) { gStop.store(true); }

int Usage()
{
    std::fprintf(stderr, "usage: webapi --root DIR [--port N] [--payments purchased|failed|cancelled|deferred]\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    std::string root;
    long port = 0;
    LocalWebApi::PaymentOutcome outcome = LocalWebApi::PaymentOutcome::Purchased;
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
        } else if (arg == "--payments") {
            const std::string v = value;
            if (v == "purchased")
                outcome = LocalWebApi::PaymentOutcome::Purchased;
            else if (v == "failed")
                outcome = LocalWebApi::PaymentOutcome::Failed;
            else if (v == "cancelled")
                outcome = LocalWebApi::PaymentOutcome::Cancelled;
            else if (v == "deferred")
                outcome = LocalWebApi::PaymentOutcome::Deferred;
            else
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
    api.setPaymentOutcome(outcome);
    if (!api.start())
        return 1;
    std::printf("webapi: serving %s on %s\n", root.c_str(), api.baseUrl().c_str());
    std::fflush(stdout);
    std::size_t seen = 0;
    while (!gStop) {
        ::usleep(100 * 1000);
        const auto requests = api.requests();
        for (; seen < requests.size(); ++seen)
            if (requests[seen].method == "POST") {
                std::string body = requests[seen].body;
                for (char& c : body)
                    if (static_cast<unsigned char>(c) < 0x20)
                        c = '?';  // the log stays one line a request
                std::printf("webapi: POST %s %s\n", requests[seen].path.c_str(), body.c_str());
            }
        std::fflush(stdout);
    }
    api.stop();
    return 0;
}
