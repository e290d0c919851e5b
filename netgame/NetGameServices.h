#pragma once
// What the net game asks of its neighbours (the app bridge, the chat, the camera,
// the local ped, voice and audio streams), behind one seam so that tests can record the
// calls. The default object is the game's own: it reaches the app through the bridge and
// the other subsystems directly. mainThread only.

class CVehicle;
class CEntity;
class CPed;
struct NetAppliedAnimation;

class NetGameServices {
public:
    virtual ~NetGameServices() = default;
    // Chat line from the net game (Windows-1251 or UTF-8 as given; ours are UTF-8 literals).
    virtual void AddChatDebugMessage(const char* text);
    // The chat shown and enabled again, its suppression off (its lines stay).
    virtual void ResetChatState();
    // Every open app screen is closed.
    virtual void CloseAllGui();
    // While not in the game: the local ped out of the world unless seated, camera on a fixed shot.
    virtual void HoldOutOfGameView();
    // Voice chat: its own connection to host:port.
    virtual bool VoiceSetServer(const char* host, unsigned short port);
    virtual void VoiceDisconnect();
    virtual void VoiceReconnect();
    virtual void VoiceStartThreads();
    virtual void RemoveAllAudioStreams();
    // The local ped is spawned: skin, position (already 0.5 above the spawn point),
    // heading in radians (the app learns it through its spawn call).
    virtual void SpawnLocalPlayer(int skin, float x, float y, float z, float headingRadians);
    // The server's clock and weather, applied every frame.
    virtual void ApplyClockAndWeather(int hour, int minute, int weather);

    // App messages: JSON (Windows-1251) for the app's screen guiId.
    virtual void SendJsonToApp(int guiId, const char* json);
    // The server logo (Windows-1251 text) and its place, from the server choice.
    virtual void SetServerLogo(const char* text, float x, float y);
    // Pause menu "b": 0 paused, 1 full-screen map on, 2 off, 3 closed, 5 layout editor
    // (src/core/PauseMenu.h keeps the state).
    virtual void SetPauseMenuState(int state);
    // A settings object from the pause menu (UTF-8 JSON text).
    virtual void ApplyGameSettings(const char* json);
    // Registration screen: the local ped shows this skin in the preview room.
    virtual void ShowRegistrationSkin(int skin);

    // The server's pickups in the world's pickup table (a handle of -1: none was made), and
    // map icons on the radar (a blip handle of 0: none was made; the radar's own -1).
    virtual int AddPickup(int model, int type, float x, float y, float z);
    virtual void RemovePickup(int handle);
    // kind 4 or 5; flagged: the flagged variant of the coordinate blip.
    virtual unsigned AddCoordBlip(bool flagged, int kind, unsigned colour, int display, float x, float y, float z);
    virtual void RemoveBlip(unsigned handle);
    virtual void SetBlipIcon(unsigned handle, int icon);
    // Checkpoint rings (3D markers) of an id: placed at the point, or every one cleared.
    virtual void PlaceCheckpointRings(unsigned id, float x, float y, float z, int red, int green, int blue,
                                      float size);
    virtual void ClearMarkers(unsigned id);

    // Vehicles: a tuning component (a car-modification id up to 3499) fitted to or taken
    // off a server vehicle; an id the table lacks is one log line and changes nothing.
    virtual void AttachCarMod(CVehicle* vehicle, int component);
    virtual void RemoveCarMod(CVehicle* vehicle, int component);
    // The tuning screens' sound previews: a horn sample (0 only stops), an engine sound (a
    // negative one only stops).
    virtual void PreviewHornSound(int sample);
    virtual void PreviewEngineSound(int sound);

    // Players: the radar blip on a remote player's ped (kind 2); a handle of 0 means none
    // was made (RemoveBlip takes it away).
    virtual unsigned AddEntityBlip(int kind, CEntity* entity, unsigned colour, int display);

    // The server's applied animation for a player's ped (a request that is not pending
    // changes nothing), and the clear call's time for it; the player's frame plays it.
    virtual void HandAppliedAnimationToPed(CPed* ped, const NetAppliedAnimation& request);
    virtual void HandAppliedAnimationTimeToPed(CPed* ped, int time);
};

// The process-wide default.
NetGameServices* NetGameServices_Default();
