#include "netgame/AppJson.h"

#include <cstring>

#include "src/core/DebugLog.h"

void ProcessIncomingJson(int guiId, const char* text)
{
    // The text may carry a password or a code typed on a screen: never log it.
    DebugLog("[Debug]: ProcessIncomingJson: no net game, message for screen %d (%zu bytes) dropped\n",
             guiId, text ? strlen(text) : 0);
}
