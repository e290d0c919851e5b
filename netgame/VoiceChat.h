#pragma once
// The one voice-chat client of the net game. mainThread only.

class CVoiceChatClient;

// Creates the client on the first call; later calls keep it.
void CreateVoiceChat();
// Stops the client's threads and its output and deletes it (the game's end); a later
// CreateVoiceChat makes a new one.
void DestroyVoiceChat();
// The client, or null before CreateVoiceChat.
CVoiceChatClient* GetVoiceChat();

class CNetGame;
// Every frame: the voice learns the game time, the camera's axes, the local ped's place
// (the listener) and each remote player's, and says the notices its threads left.
void VoiceChat_Update(CNetGame& game);
