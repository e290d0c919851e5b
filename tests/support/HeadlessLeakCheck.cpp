// Sanitized runs of the whole-app test programs (headless drawing, fonts, the game
// thread): Mesa's software rasteriser and fontconfig keep memory for the life of the
// process, and blocks hanging off it are allocated from library code without frame
// pointers, so their stacks name no module a leak suppression could match. The leak
// check is off for these programs; every library's own test program keeps it.

extern "C" const char* __asan_default_options()
{
    return "detect_leaks=0";
}
