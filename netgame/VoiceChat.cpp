#include "netgame/VoiceChat.h"

#include "netgame/NetGame.h"
#include "src/voice/VoiceChatClient.h"

namespace {
// Lives until the process ends: the voice threads may read it to the last moment.
CVoiceChatClient* gVoiceChat = nullptr;
}  // namespace

void CreateVoiceChat()
{
    if (gVoiceChat)
        return;
    gVoiceChat = new CVoiceChatClient();
    gVoiceChat->SetLocalLevelSource([] {
        if (!pNetGame || !pNetGame->GetPlayerPool())
            return -1;
        const uint16_t id = pNetGame->GetLocalPlayerId();
        return id < CVoiceChatClient::kPlayerSlots ? NetGame_PlayerScores().level[id] : 0;
    });
}

CVoiceChatClient* GetVoiceChat() { return gVoiceChat; }
