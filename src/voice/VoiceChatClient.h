#pragma once
// The voice-chat client. So far the app-active flag that the pause and resume handlers
// switch and the options the settings JSON sets; the connection, capture and playback
// that read those options come with the voice chat.

#include <atomic>
#include <cstdint>

class CVoiceChatClient {
public:
    // True while the app is in the foreground. Written on mainThread by the pause and
    // resume handlers with release stores; read by the voice network and playback threads.
    std::atomic<bool> appActive{true};

    // The settings' voice options, stored for the voice chat to come. mainThread only.
    void SetSpeakerVolume(int32_t volume) { speakerVolume = volume; }
    void SetMicMuted(int32_t muted) { micMuted = muted; }
    void SetShowSpeakers(bool show) { showSpeakers = show; }
    void SetVoiceChatEnabled(bool enabled) { voiceChatEnabled = enabled; }
    int32_t SpeakerVolume() const { return speakerVolume; }
    int32_t MicMuted() const { return micMuted; }
    bool ShowSpeakers() const { return showSpeakers; }
    bool VoiceChatEnabled() const { return voiceChatEnabled; }

private:
    int32_t speakerVolume = 100;
    int32_t micMuted = 0;
    bool showSpeakers = true;
    bool voiceChatEnabled = true;
};
