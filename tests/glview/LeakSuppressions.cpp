// Under address and undefined-behaviour sanitizers together, drawing through Mesa's
// software rasteriser makes the undefined-behaviour runtime allocate bookkeeping
// that the leak checker then reports; it is the sanitizer's own memory, not ours.
// SDL's D-Bus connection (window tests, with a display) is never shut down by SDL.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libubsan.so\n"
           "leak:libdbus-1.so\n";
}
