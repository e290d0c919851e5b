// Leak-check suppressions for sanitized runs: under address and undefined-behaviour
// sanitizers together, drawing through Mesa's software rasteriser makes the
// undefined-behaviour runtime allocate bookkeeping that the leak checker then reports
// (the sanitizer's own memory), and fontconfig keeps its font caches for the life of
// the process.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libubsan.so\n"
           "leak:libfontconfig.so\n";
}
