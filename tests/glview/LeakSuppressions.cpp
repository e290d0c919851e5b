// Under address and undefined-behaviour sanitizers together, drawing through Mesa's
// software rasteriser makes the undefined-behaviour runtime allocate bookkeeping
// that the leak checker then reports; it is the sanitizer's own memory, not ours.

extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libubsan.so\n";
}
