#include "src/core/DebugLog.h"

int main()
{
    DebugLog("[Debug]: client: nothing to run yet\n");
    return 0;
}
