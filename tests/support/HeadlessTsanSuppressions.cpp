// Under the thread sanitizer: Mesa's software rasteriser (llvmpipe, not instrumented)
// synchronises its worker threads and creates, locks and frees their mutexes in ways the
// sanitizer cannot follow; so does Pango, whose own thread matches fonts through
// fontconfig and hands the results over with GLib's locks; and OpenAL Soft, whose mixer
// thread reads the sources' state through its own lock-free hand-over. The reports are
// inside those libraries' memory, never in our code. Test programs that draw headless or
// run the game add this file to their sources.

extern "C" const char* __tsan_default_suppressions()
{
    return "race:swrast_dri.so\n"
           "race:libgallium\n"
           "mutex:swrast_dri.so\n"
           "race:libfontconfig.so\n"
           "race:libpangoft2\n"
           "race:libopenal.so\n";
}
