#include "netgame/NetGameServices.h"

#include "app/shell/Bridge.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

// Stand-ins until the chat, camera, ped, voice and audio-stream subsystems land.
void NetGameServices::AddChatDebugMessage(const char* text) { DebugLog("[Debug]: chat: %s\n", text ? text : ""); }
void NetGameServices::CloseAllGui() { ::CloseAllGui(); }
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
void NetGameServices::SpawnLocalPlayer(int skin, float x, float y, float z, float headingRadians)
{
    DebugLog("[DBG-2]: net game: local player spawn, skin %d at (%.2f, %.2f, %.2f) heading %.4f (stand-in)\n", skin, x,
             y, z, headingRadians);
}
void NetGameServices::ApplyClockAndWeather(int, int, int) {}
void NetGameServices::SendJsonToApp(int guiId, const char* json) { Skel_SendJsonToApp(guiId, json); }
void NetGameServices::SetServerLogo(const char*, float, float) {}
void NetGameServices::SetPauseMenuState(int state) { DebugLog("[DBG-2]: net game: pause menu %d (stand-in)\n", state); }
void NetGameServices::ApplyGameSettings(const char*) { DebugLog("[DBG-2]: net game: pause-menu settings (stand-in)\n"); }
void NetGameServices::ShowRegistrationSkin(int skin)
{
    DebugLog("[DBG-2]: net game: registration skin %d (stand-in)\n", skin);
}

NetGameServices* NetGameServices_Default()
{
    static NetGameServices services;
    return &services;
}
