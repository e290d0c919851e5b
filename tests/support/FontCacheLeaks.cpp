// For test programs that lay out text without the UI harness (which carries the same
// suppression): fontconfig keeps its font caches for the life of the process, and the
// leak checker of sanitized runs would report them.

extern "C" __attribute__((used, visibility("default"))) const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}
