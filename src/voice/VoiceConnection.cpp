/*
 * Wraps one ENet client host and at most one server peer. Connect resolves the name, starts the
 * handshake and blocks for its result; after that Service must be called regularly, since it takes
 * in traffic and hands each event to the callback registered for its slot. Outgoing bytes go
 * through Send, which drops them quietly while there is no peer. The host lives as long as the
 * object, so one object can connect again and again.
 */
#include "src/voice/VoiceConnection.h"

#include <enet/enet.h>

#include <algorithm>
#include <chrono>
#include <mutex>

bool VoiceConnection_InitialiseLibrary()
{
    // The result is kept for the whole process: a failed setup is not tried again, and later
    // callers get the same false.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] { ok = enet_initialize() == 0; });
    return ok;
}

CVoiceConnection::CVoiceConnection()
{
    // No local address, 10 peers, 255 channels, no bandwidth limits.
    host = VoiceConnection_InitialiseLibrary() ? enet_host_create(nullptr, 10, 255, 0, 0) : nullptr;
    if (!host)
        error = kErrorHost;
}

CVoiceConnection::~CVoiceConnection()
{
    if (peer) {
        // Sends the notice at once and raises no disconnect event, so the callbacks stay silent
        // here. A queued disconnect would be lost with the host destroyed next.
        enet_peer_disconnect_now(peer, kByeData);
        peer = nullptr;
    }
    if (host)
        enet_host_destroy(host);
}

void CVoiceConnection::SetCallback(Callback callback, int slot, void* user)
{
    if (slot < 0 || slot >= kSlotCount)
        return;
    callbacks[slot] = callback;
    users[slot] = user;
}

bool CVoiceConnection::Connect(const char* hostName, uint16_t port, uint32_t connectData,
                               const std::atomic<bool>* giveUp)
{
    error = kErrorNone;
    connected = 0;
    if (!host) {
        error = kErrorHost;
        return false;
    }
    if (peer) {
        // A reset drops the old peer without telling the server and frees its place in the host.
        enet_peer_reset(peer);
        peer = nullptr;
    }
    ENetAddress address{};
    if (!hostName || enet_address_set_host(&address, hostName) != 0) {
        error = kErrorPeer;
        return false;
    }
    address.port = port;
    peer = enet_host_connect(host, &address, 255, connectData);
    if (!peer) {
        error = kErrorPeer;
        return false;
    }
    // The first event within 5000 ms, waited for in short slices so a shutdown need not
    // sit out the whole wait.
    ENetEvent event{};
    int got = 0;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(5000);
    // A slice is at most 50 ms, so giveUp is noticed about that soon; with 30 ms left the slice is
    // 30. An ENet error (negative) ends the loop too.
    while (got == 0 && !(giveUp && giveUp->load())) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            break;
        got = enet_host_service(host, &event, static_cast<enet_uint32>(std::min<int64_t>(left.count(), 50)));
    }
    if (got > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
        connected = 1;
        enet_host_flush(host);
        return true;
    }
    // Any first event but a connect counts as failure. A timeout also lands here with error still
    // kErrorNone, so callers must go by the return value.
    if (got > 0 && event.type == ENET_EVENT_TYPE_RECEIVE && event.packet)
        enet_packet_destroy(event.packet);
    enet_peer_reset(peer);
    peer = nullptr;
    return false;
}

void CVoiceConnection::Service()
{
    if (!host)
        return;
    ENetEvent event;
    while (enet_host_service(host, &event, 0) > 0) {
        const int slot = event.type == ENET_EVENT_TYPE_CONNECT      ? kSlotConnect
                         : event.type == ENET_EVENT_TYPE_DISCONNECT ? kSlotDisconnect
                         : event.type == ENET_EVENT_TYPE_RECEIVE    ? kSlotReceive
                                                                    : -1;
        if (slot >= 0 && callbacks[slot])
            callbacks[slot](event, users[slot]);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
            event.peer->data = nullptr;
            if (event.peer == peer)
                peer = nullptr;  // ENet has let go of it
        }
        // The packet is freed right after the callback, which must copy what it wants to keep.
        if (event.type == ENET_EVENT_TYPE_RECEIVE)
            enet_packet_destroy(event.packet);
    }
}

void CVoiceConnection::Send(const uint8_t* bytes, size_t length, uint32_t flags)
{
    if (!peer || !bytes)
        return;
    ENetPacket* packet = enet_packet_create(bytes, length, flags);
    if (!packet)
        return;
    // ENet owns the packet once it is queued; only a refused one is still ours to destroy.
    if (enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(host);
}

void CVoiceConnection::SendReliable(const uint8_t* bytes, size_t length) { Send(bytes, length, ENET_PACKET_FLAG_RELIABLE); }

void CVoiceConnection::SendUnsequenced(const uint8_t* bytes, size_t length)
{
    Send(bytes, length, ENET_PACKET_FLAG_UNSEQUENCED);
}
