// The chat keyboard's enter: client commands, and the texts the server receives.

#include <sys/resource.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "hud/ChatLog.h"
#include "hud/KeyBoard.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"
#include "src/core/RenderOptions.h"
#include "src/renderer/DebugMenu.h"
#include "src/skel/apple/ios.h"
#include "transport/BitStream.h"
#include "transport/RakClientInterface.h"

// Runs a submitted text through a chain of command tests in which the first match acts locally and
// returns, so the order of the tests matters. A text that matches none goes to the server, as a
// command RPC if it starts with a slash and as a chat RPC otherwise. gChatDebugCommands gates part
// of the chain; while it is off, those words reach the server like other text.
bool TimeCycleEditorOpen = false;
bool DebugLabelsEnabled = false;

namespace {

#ifdef NDEBUG
// Only the starting value depends on the build; ChatInput_SetDebugCommands can change it at run
// time.
bool gChatDebugCommands = false;
#else
bool gChatDebugCommands = true;
#endif

// Only while the game is being played; dropped otherwise.
void SendChatCall(int32_t id, const char* text, bool longLength)
{
    if (!pNetGame || pNetGame->GetState() != NETSTATE_CONNECTED || !pNetGame->GetRakClient())
        return;
    size_t n = strlen(text);
    BitStream parameters;
    if (longLength) {
        BitStream_WriteU32(parameters, static_cast<uint32_t>(n));
    } else {
        // The clamped n is also the byte count written below, so prefix and payload agree: a
        // 300-byte text goes out as 255 and its first 255 bytes.
        n = n > 255 ? 255 : n;  // the length is one byte: never a wrapped length
        BitStream_WriteU8(parameters, static_cast<uint8_t>(n));
    }
    parameters.WriteBytes(reinterpret_cast<const uint8_t*>(text), static_cast<int>(n));
    pNetGame->GetRakClient()->Rpc(&id, &parameters, 1, 8, 0, false, UNASSIGNED_NETWORK_OBJECT_ID, nullptr);
}

void ChatReportProcess()
{
    rusage usage = {};
    getrusage(RUSAGE_SELF, &usage);
    // Whole milliseconds, split again when printed: 2 s and 345678 us give 2345, shown as 2.345.
    const long long user = usage.ru_utime.tv_sec * 1000LL + usage.ru_utime.tv_usec / 1000;
    const long long sys = usage.ru_stime.tv_sec * 1000LL + usage.ru_stime.tv_usec / 1000;
    printf("\n\n*** process info: user: %3lld.%03lld s, system: %3lld.%03lld s, peak rss: %lld b\n\n", user / 1000,
           user % 1000, sys / 1000, sys % 1000, static_cast<long long>(usage.ru_maxrss) * 1024);
    fflush(stdout);
}

void ChatSendTabList()
{
    if (!pNetGame)
        return;
    // The pointers passed below point into this local, so it has to outlive the call.
    const NetPlayerList list = NetGame_PlayerList();
    Skel_SendTabListToApp(int(list.ids.size()), list.ids.data(), list.names.c_str(), list.levels.data(),
                          list.pings.data(), 0);
}

}  // namespace

void ChatInput_SetDebugCommands(bool on) { gChatDebugCommands = on; }
bool ChatInput_DebugCommands() { return gChatDebugCommands; }

void ChatInput_Submit(const char* text)
{
    if (!text || !*text)
        return;
    const bool debug = gChatDebugCommands;
    // Matches anywhere in the text, so "hi /test" toggles too and is not sent. The keyboard stays
    // open here.
    if (debug && strstr(text, "/test")) {
        TimeCycleEditorOpen = !TimeCycleEditorOpen;
        return;
    }
    if (strstr(text, "/chat")) {
        Chat_View().shown = !Chat_View().shown;
        CKeyBoard::Close();
        return;
    }
    if (debug && strstr(text, "/cameditgui")) {
        RenderOptions::overlay2d = !RenderOptions::overlay2d;
        CKeyBoard::Close();
        return;
    }
    if (debug && !strcmp(text, "/debugmenu")) {
        DebugMenu_Toggle(&gDebugMenu);
        CKeyBoard::Close();
        return;
    }
    if (debug && !strcmp(text, "/dl")) {
        DebugLabelsEnabled = !DebugLabelsEnabled;
        CKeyBoard::Close();
        return;
    }
    if (debug && strstr(text, "/dd")) {
        ChatReportProcess();
        CKeyBoard::Close();
        return;
    }
    // Needs the exact text: "/tab 1" goes to the server as a command.
    if (!strcmp(text, "/tab")) {
        ChatSendTabList();
        CKeyBoard::Close();
        return;
    }
    // The slash stays in the text that is sent.
    if (text[0] == '/')
        SendChatCall(RPC_COMMAND, text, true);
    else
        SendChatCall(RPC_CHAT, text, false);
}
