/*
 * Holds the net game's one voice client in a file-level pointer and feeds it from the main thread.
 * CreateVoiceChat fills the pointer and DestroyVoiceChat empties it, and the per-frame update does
 * nothing while it is null. Each update passes in the time and the positions first and delivers
 * the waiting notices last.
 */
#include "netgame/VoiceChat.h"

#include <cstdlib>

#include "netgame/NetGame.h"
#include "netgame/NetPlayerPool.h"
#include "netgame/NetRemotePlayer.h"
#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/core/Timer.h"
#include "src/peds/PlayerPed.h"
#include "src/voice/VoiceChatClient.h"

namespace {
// Lives until the game ends (DestroyVoiceChat); one still there at exit stops its threads
// and audio device then, before the audio library's own clean-up, which asserts on a
// device left open.
CVoiceChatClient* gVoiceChat = nullptr;
}  // namespace

void CreateVoiceChat()
{
    if (gVoiceChat)
        return;
    gVoiceChat = new CVoiceChatClient();
    // A function-local static is initialized once per process, so creating a client again after a
    // destroy registers no second handler. The handler reads the pointer at exit and stops
    // whichever client is there then.
    static const bool stopsAtExit = std::atexit([] {
        if (gVoiceChat)
            gVoiceChat->Shutdown();
    }) == 0;
    (void)stopsAtExit;
    gVoiceChat->SetLocalLevelSource([] {
        if (!pNetGame || !pNetGame->GetPlayerPool())
            return -1;
        const uint16_t id = pNetGame->GetLocalPlayerId();
        // The bound keeps an id outside the slots from indexing the level array; such an id
        // reports 0, while -1 stands for no game or no player pool.
        return id < CVoiceChatClient::kPlayerSlots ? NetGame_PlayerScores().level[id] : 0;
    });
}

void DestroyVoiceChat()
{
    CVoiceChatClient* voice = gVoiceChat;
    gVoiceChat = nullptr;
    delete voice;  // its destructor joins its threads
}

CVoiceChatClient* GetVoiceChat() { return gVoiceChat; }

void VoiceChat_Update(CNetGame& game)
{
    CVoiceChatClient* voice = gVoiceChat;
    if (!voice)
        return;
    voice->SetGameTime(CTimer::GetTimeInMilliseconds());
    const CMatrix& m = gCamera.matrix;
    const float right[3] = {m.right.x, m.right.y, m.right.z};
    // In this matrix `up` is the viewing direction and `at` points upwards, hence the crossed
    // names.
    const float forward[3] = {m.up.x, m.up.y, m.up.z};
    const float up[3] = {m.at.x, m.at.y, m.at.z};
    voice->SetListenerAxes(right, forward, up);
    if (CPlayerPed* local = GetLocalPlayerPed()) {
        const CVector& p = local->GetPosition();
        const float at[3] = {p.x, p.y, p.z};
        voice->SetListenerPosition(at);
    }
    if (CNetPlayerPool* players = game.GetPlayerPool())
        for (uint32_t id = 0; id < CNetPlayerPool::kSlots; ++id)
            if (CNetRemotePlayer* player = players->GetAt(id))
                if (CPlayerPed* ped = player->GetPed()) {
                    const CVector& p = ped->GetPosition();
                    const float at[3] = {p.x, p.y, p.z};
                    voice->SetPlayerPosition(uint16_t(id), at);
                }
    voice->DeliverNotices();
}
