// Under the thread sanitizer, Mesa's software rasteriser (not instrumented) creates,
// locks and frees its worker threads' mutexes in ways the sanitizer cannot follow; the
// reports are about Mesa's own memory, not ours.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libgallium\n"
           "mutex:swrast_dri.so\n";
}
