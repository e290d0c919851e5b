// timer_slack NANOSECONDS COMMAND [ARGS...]
// Runs COMMAND with the given timer slack. The game's threads wait in short sleeps (tens of
// microseconds) while idle; under the default slack each wakes thousands of times a second,
// which on a machine running several test programs at once costs a third of a whole
// client's CPU. A slack of a millisecond lets the kernel gather those wake-ups; the
// programs' sleeps may end up to that much later, nothing else changes. The slack passes to
// every thread and child the command starts.

#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: timer_slack NANOSECONDS COMMAND [ARGS...]\n");
        return 2;
    }
    char* end = nullptr;
    errno = 0;
    const unsigned long slack = std::strtoul(argv[1], &end, 10);
    // 0 would restore the default slack, not set none; one second is far past any use.
    if (errno != 0 || end == argv[1] || *end != '\0' || argv[1][0] == '-' || slack == 0 || slack > 1'000'000'000UL) {
        std::fprintf(stderr, "timer_slack: '%s' is no slack in nanoseconds (1 to 1000000000)\n", argv[1]);
        return 2;
    }
    if (prctl(PR_SET_TIMERSLACK, slack, 0, 0, 0) != 0) {
        std::fprintf(stderr, "timer_slack: cannot set the timer slack: %s\n", std::strerror(errno));
        return 1;
    }
    execvp(argv[2], argv + 2);
    std::fprintf(stderr, "timer_slack: cannot run %s: %s\n", argv[2], std::strerror(errno));
    return 127;
}
