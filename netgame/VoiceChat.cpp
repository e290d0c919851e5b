#include "netgame/VoiceChat.h"

#include "src/voice/VoiceChatClient.h"

namespace {
// Lives until the process ends: the voice threads may read it to the last moment.
CVoiceChatClient* gVoiceChat = nullptr;
}  // namespace

void CreateVoiceChat()
{
    if (!gVoiceChat)
        gVoiceChat = new CVoiceChatClient();
}

CVoiceChatClient* GetVoiceChat() { return gVoiceChat; }
