#pragma once
// The one voice-chat client of the net game. mainThread only.

class CVoiceChatClient;

// Creates the client on the first call; later calls keep it.
void CreateVoiceChat();
// The client, or null before CreateVoiceChat.
CVoiceChatClient* GetVoiceChat();
