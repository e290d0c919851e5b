// Under the thread sanitizer: Mesa's software rasteriser (llvmpipe) synchronises its
// worker threads in ways the sanitizer cannot see, since the driver is not built
// with it; the reports are inside the driver, never in our code.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libgallium\n";
}
