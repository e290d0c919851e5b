// Sanitized runs of test programs that draw headless with fonts or the whole app: under
// address and undefined-behaviour sanitizers together, Mesa's draws make the
// undefined-behaviour runtime keep bookkeeping for the life of the process, and
// fontconfig keeps its caches; blocks hanging off that memory are allocated from code
// without frame pointers, so their stacks name no module a leak suppression could match.
// The leak check is off for these programs; every library's own test program keeps it.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
