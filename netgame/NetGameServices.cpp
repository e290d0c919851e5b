#include "netgame/NetGameServices.h"

#include "src/core/DebugLog.h"

// Stand-ins until the chat, camera, ped, voice and audio-stream subsystems land.
void NetGameServices::AddChatDebugMessage(const char* text) { DebugLog("[Debug]: chat: %s\n", text ? text : ""); }
void NetGameServices::CloseAllGui() { DebugLog("[DBG-2]: net game: close all screens (stand-in)\n"); }
void NetGameServices::HoldOutOfGameView() {}
bool NetGameServices::VoiceSetServer(const char* host, unsigned short port)
{
    DebugLog("[DBG-2]: net game: voice chat server %s:%u (stand-in)\n", host ? host : "", port);
    return true;
}
void NetGameServices::VoiceDisconnect() {}
void NetGameServices::VoiceReconnect() {}
void NetGameServices::VoiceStartThreads() {}
void NetGameServices::RemoveAllAudioStreams() {}
void NetGameServices::SpawnLocalPlayer() { DebugLog("[DBG-2]: net game: local player spawn (stand-in)\n"); }
void NetGameServices::ApplyClockAndWeather(int, int, int) {}

NetGameServices* NetGameServices_Default()
{
    static NetGameServices services;
    return &services;
}
