#pragma once
// The test server's voice port: an ENet host on 127.0.0.1 that takes voice clients' hellos
// and relays each client's voice frames to every other client, as the game server does.
// One thread serves it in 5 ms turns; everything here may be called from any thread.

#include <cstdint>
#include <memory>
#include <vector>

class VoiceRelay {
public:
    VoiceRelay();
    ~VoiceRelay();
    VoiceRelay(const VoiceRelay&) = delete;
    VoiceRelay& operator=(const VoiceRelay&) = delete;

    // port 0: a free one. False when the host cannot be made.
    bool Start(uint16_t port);
    void Stop();
    uint16_t Port() const;

    struct Client {
        uint16_t playerId = 0xFFFF;  // from the hello
        uint16_t helloVersion = 0;
        uint32_t connectData = 0;
        uint32_t framesIn = 0;       // voice frames this client sent
        uint32_t bytesIn = 0;        // their Opus bytes
    };
    std::vector<Client> Clients() const;
    // Frames relayed to other clients so far.
    uint32_t FramesRelayed() const;
    // Connections accepted so far (reconnections count again).
    uint32_t ConnectionsAccepted() const;

    // To the client of that player id: the voice volume packet, a refusal, or a close
    // with the given data (228: do not come back).
    void SendVolume(uint16_t playerId, uint8_t percent);
    void SendRefused(uint16_t playerId);
    void Disconnect(uint16_t playerId, uint32_t data);
    // Raw bytes to the client of that player id (tests of bad packets).
    void SendRaw(uint16_t playerId, const std::vector<uint8_t>& bytes);

private:
    struct State;
    std::unique_ptr<State> state;
};
