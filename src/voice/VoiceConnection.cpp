#include "src/voice/VoiceConnection.h"

#include <enet/enet.h>

#include <mutex>

bool VoiceConnection_InitialiseLibrary()
{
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

bool CVoiceConnection::Connect(const char* hostName, uint16_t port, uint32_t connectData)
{
    error = kErrorNone;
    connected = 0;
    if (!host) {
        error = kErrorHost;
        return false;
    }
    if (peer) {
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
    ENetEvent event;
    if (enet_host_service(host, &event, 5000) > 0 && event.type == ENET_EVENT_TYPE_CONNECT) {
        connected = 1;
        enet_host_flush(host);
        return true;
    }
    if (event.type == ENET_EVENT_TYPE_RECEIVE && event.packet)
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
    if (enet_peer_send(peer, 0, packet) != 0)
        enet_packet_destroy(packet);
    enet_host_flush(host);
}

void CVoiceConnection::SendReliable(const uint8_t* bytes, size_t length) { Send(bytes, length, ENET_PACKET_FLAG_RELIABLE); }

void CVoiceConnection::SendUnsequenced(const uint8_t* bytes, size_t length)
{
    Send(bytes, length, ENET_PACKET_FLAG_UNSEQUENCED);
}
