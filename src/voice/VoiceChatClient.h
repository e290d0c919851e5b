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

    // Touch controls: the voice button's microphone switch and the connection's state as
    // the button reads it. Capture follows the switch once the voice chat captures.
    enum : int32_t { kVoiceStateIdle = 0, kVoiceStateConnect = 4, kVoiceStateConnected = 14, kVoiceStateClosed = 20 };
    std::atomic<int32_t> state{kVoiceStateIdle};
    void ToggleMicrophone() { microphoneOn = !microphoneOn; }
    void StopMicrophone() { microphoneOn = false; }
    bool IsMicrophoneOn() const { return microphoneOn; }
    bool IsDisconnected() const
    {
        const int32_t s = state.load();
        return s == kVoiceStateIdle || s == kVoiceStateConnect || s == kVoiceStateClosed;
    }

private:
    int32_t speakerVolume = 100;
    int32_t micMuted = 0;
    bool showSpeakers = true;
    bool voiceChatEnabled = true;
    bool microphoneOn = false;  // touch controls' voice button
};
