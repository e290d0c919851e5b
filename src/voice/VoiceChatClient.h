#pragma once
// The voice-chat client. So far only the app-active flag that the pause and resume
// handlers switch; the connection, capture and playback come with the voice chat.

#include <atomic>

class CVoiceChatClient {
public:
    // True while the app is in the foreground. Written on mainThread by the pause and
    // resume handlers with release stores; read by the voice network and playback threads.
    std::atomic<bool> appActive{true};
};
