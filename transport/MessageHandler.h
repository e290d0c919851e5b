#pragma once
// Observers a peer can be given (the game installs none). The peer calls the
// life-cycle and receive operations on the caller's thread and the datagram,
// close and message notices on its network thread. Every operation has an empty
// default, so an observer overrides only what it wants.

#include <cstdint>
#include <span>

struct MessageRecord;
struct Packet;
struct PeerAddress;
class RakPeerInterface;

class MessageHandler {
public:
    // What OnReceive decides for a message on its way to the caller.
    enum ReceiveResult { kFreeMessage = 0, kPassMessageOn = 1, kKeepMessage = 2 };

    virtual ~MessageHandler() = default;
    virtual void OnAttach(RakPeerInterface*) {}
    virtual void OnDetach(RakPeerInterface*) {}
    virtual void OnStart(RakPeerInterface*) {}
    virtual void OnUpdate(RakPeerInterface*) {}
    virtual int OnReceive(RakPeerInterface*, Packet*) { return kPassMessageOn; }
    virtual void OnDisconnect(RakPeerInterface*) {}
    virtual void OnCloseConnection(RakPeerInterface*, const PeerAddress&) {}
    virtual void OnDatagramSent(const uint8_t* /*bytes*/, int /*bits*/, const PeerAddress&) {}
    virtual void OnDatagramReceived(const uint8_t* /*bytes*/, int /*bits*/, const PeerAddress&) {}
    // A message put into a datagram (isSend true) or parsed from one (false).
    virtual void OnInternalMessage(const MessageRecord& /*record*/, uint32_t /*datagramCounter*/,
                                   const PeerAddress& /*address*/, uint32_t /*timeMs*/, bool /*isSend*/) {}
};
using MessageHandlerList = std::span<MessageHandler* const>;
