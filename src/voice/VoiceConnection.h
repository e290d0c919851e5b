#pragma once
// The voice chat's own UDP connection to the game server's voice port: a small wrapper of
// one ENet client host and its server peer. Used only on the voice network thread.

#include <atomic>
#include <cstddef>
#include <cstdint>

struct _ENetHost;
struct _ENetPeer;
struct _ENetEvent;

class CVoiceConnection {
public:
    enum : int { kErrorNone = 0, kErrorHost = 1, kErrorPeer = 2 };
    enum : int { kSlotConnect = 1, kSlotDisconnect = 2, kSlotReceive = 3, kSlotCount = 6 };
    // The disconnect data of a close that should not be retried.
    static constexpr uint32_t kByeData = 228;

    using Callback = void (*)(const _ENetEvent& event, void* user);

    CVoiceConnection();
    // Disconnects the peer with kByeData and destroys the host.
    ~CVoiceConnection();
    CVoiceConnection(const CVoiceConnection&) = delete;
    CVoiceConnection& operator=(const CVoiceConnection&) = delete;

    void SetCallback(Callback callback, int slot, void* user);
    // Blocks the calling thread for up to 5000 ms waiting for the connect event; a set
    // `giveUp` ends the wait early (the owner is shutting down), as a timeout would.
    bool Connect(const char* host, uint16_t port, uint32_t connectData, const std::atomic<bool>* giveUp = nullptr);
    // Serves every pending event without waiting.
    void Service();
    void SendReliable(const uint8_t* bytes, size_t length);
    void SendUnsequenced(const uint8_t* bytes, size_t length);

    int error = kErrorNone;
    int connected = 0;

private:
    void Send(const uint8_t* bytes, size_t length, uint32_t flags);
    Callback callbacks[kSlotCount] = {};
    void* users[kSlotCount] = {};
    _ENetHost* host = nullptr;
    _ENetPeer* peer = nullptr;
};

// Sets the ENet library up once per process; false when it cannot be.
bool VoiceConnection_InitialiseLibrary();
