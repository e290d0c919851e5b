// The build's date and time, alone in this file: a source that uses the time macros is
// compiled afresh by every build (no compiler cache hit), so it is kept small and out of
// the unity batches (cmake/libs/core.cmake).

#include "src/core/Game.h"

const char* Game_BuildDateTime()
{
    static const char kStamp[] = __DATE__ " " __TIME__;
    return kStamp;
}
