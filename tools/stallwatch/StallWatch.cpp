// stall_watch SECONDS CORE...
// One thread pinned to each core sleeps 50 ms at a time; a wake-up more than SECONDS later
// than its sleep asked is printed as a line ("HH:MM:SS cpu N woke 12.34 s late", UTC, the time
// it woke). On a busy or shared machine a thread may stay unscheduled for seconds; a test
// thread that waits on another thread of its own process (a network peer's acknowledgement, a
// frame) sees that as the other side going silent. Each thread says on standard error when it
// watches. Runs until it is stopped.

#include <pthread.h>
#include <sched.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <thread>
#include <vector>

namespace {

double gThreshold = 1.0;

void Watch(int core)
{
    cpu_set_t set;
    CPU_ZERO(&set);
    CPU_SET(core, &set);
    if (pthread_setaffinity_np(pthread_self(), sizeof set, &set) != 0) {
        std::fprintf(stderr, "stall_watch: cannot run on core %d\n", core);
        return;
    }
    using Clock = std::chrono::steady_clock;
    constexpr auto kSleep = std::chrono::milliseconds(50);
    // Each wait is measured from the end of the one before, so a stall anywhere counts.
    auto before = Clock::now();
    std::fprintf(stderr, "stall_watch: watching core %d\n", core);
    for (;;) {
        std::this_thread::sleep_for(kSleep);
        const auto woke = Clock::now();
        const double late = std::chrono::duration<double>(woke - before - kSleep).count();
        before = woke;
        if (late <= gThreshold)
            continue;
        const std::time_t now = std::time(nullptr);
        std::tm utc{};
        gmtime_r(&now, &utc);
        char stamp[16];
        std::strftime(stamp, sizeof stamp, "%H:%M:%S", &utc);
        std::printf("%s cpu %d woke %.2f s late\n", stamp, core, late);
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3 || std::atof(argv[1]) <= 0) {
        std::fprintf(stderr, "usage: stall_watch SECONDS CORE...\n");
        return 2;
    }
    gThreshold = std::atof(argv[1]);
    std::vector<std::thread> watchers;
    for (int i = 2; i < argc; ++i)
        watchers.emplace_back(Watch, std::atoi(argv[i]));
    for (std::thread& t : watchers)
        t.join();
    return 0;
}
