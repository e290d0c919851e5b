/*
 * Runs an ENet host on its own thread, keeping a record for each connected peer and passing voice
 * frames between them. Each turn of the thread takes the lock, swaps out the queued jobs, handles
 * the waiting network events, runs the jobs and flushes. While the thread runs, callers leave the
 * peers to it: sends and disconnects go into the outbox as jobs, and the counts are read under the
 * same lock. Start has to succeed before there is a thread to run the jobs, and Stop joins it
 * before the host goes.
 */
#include "tools/testserver/VoiceRelay.h"

#include <enet/enet.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

struct VoiceRelay::State {
    mutable std::mutex lock;
    ENetHost* host = nullptr;
    std::map<ENetPeer*, Client> clients;
    uint32_t relayed = 0;
    uint32_t accepted = 0;
    std::vector<std::function<void()>> outbox;  // run on the relay's thread
    std::atomic<bool> stop{false};
    std::thread thread;

    // Needs the lock held. A client that has sent no hello still answers to 0xFFFF, and with a
    // duplicate id the first in map order wins; on null the queued job does nothing.
    ENetPeer* PeerOf(uint16_t playerId)
    {
        for (auto& [peer, client] : clients)
            if (client.playerId == playerId)
                return peer;
        return nullptr;
    }

    void OnReceive(ENetPeer* from, const uint8_t* data, size_t length)
    {
        auto it = clients.find(from);
        if (it == clients.end() || length == 0)
            return;
        Client& client = it->second;
        if (data[0] == 1 && length >= 5) {
            client.playerId = uint16_t(data[1] | (data[2] << 8));
            client.helloVersion = uint16_t(data[3] | (data[4] << 8));
        } else if (data[0] == 244 && length >= 5) {
            // The payload length is little-endian behind a five-byte header: data[3] = 80 and
            // data[4] = 0 give n = 80, so 85 bytes are needed. A shorter packet is dropped
            // uncounted, and bytes past 5 + n are not passed on.
            const size_t n = size_t(data[3] | (data[4] << 8));
            if (5 + n > length)
                return;
            ++client.framesIn;
            client.bytesIn += uint32_t(n);
            for (auto& [peer, other] : clients) {
                if (peer == from)
                    continue;
                // A packet for each peer, because a successful enet_peer_send hands its packet
                // over to ENet.
                enet_peer_send(peer, 0, enet_packet_create(data, 5 + n, ENET_PACKET_FLAG_UNSEQUENCED));
                ++relayed;
            }
        }
    }

    void Run()
    {
        while (!stop.load()) {
            std::vector<std::function<void()>> jobs;
            {
                std::lock_guard<std::mutex> guard(lock);
                jobs.swap(outbox);
                ENetEvent event;
                while (enet_host_service(host, &event, 0) > 0) {
                    if (event.type == ENET_EVENT_TYPE_CONNECT) {
                        Client c;
                        c.connectData = event.data;
                        clients[event.peer] = c;
                        ++accepted;
                    } else if (event.type == ENET_EVENT_TYPE_DISCONNECT) {
                        clients.erase(event.peer);
                    } else if (event.type == ENET_EVENT_TYPE_RECEIVE) {
                        OnReceive(event.peer, event.packet->data, event.packet->dataLength);
                        enet_packet_destroy(event.packet);
                    }
                }
                // Jobs run after the events, so a hello read in this turn already counts for
                // PeerOf. The lock is held here: a job that called SendRaw or Disconnect would
                // lock it a second time.
                for (auto& job : jobs)
                    job();
                enet_host_flush(host);
            }
            // The sleep lies outside the lock, which gives the other threads their turn at it.
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
};

VoiceRelay::VoiceRelay() : state(std::make_unique<State>()) {}
VoiceRelay::~VoiceRelay() { Stop(); }

bool VoiceRelay::Start(uint16_t port)
{
    if (state->host || enet_initialize() != 0)
        return false;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = port;
    state->host = enet_host_create(&address, 32, 255, 0, 0);
    if (!state->host)
        return false;
    state->stop = false;
    state->thread = std::thread([s = state.get()] { s->Run(); });
    return true;
}

void VoiceRelay::Stop()
{
    if (!state->host)
        return;
    state->stop = true;
    // Once the thread is joined nothing else services the host, so the peers can be closed without
    // the lock.
    state->thread.join();
    for (auto& [peer, client] : state->clients)
        enet_peer_disconnect_now(peer, 0);
    state->clients.clear();
    enet_host_destroy(state->host);
    state->host = nullptr;
}

uint16_t VoiceRelay::Port() const { return state->host ? state->host->address.port : 0; }

std::vector<VoiceRelay::Client> VoiceRelay::Clients() const
{
    std::lock_guard<std::mutex> guard(state->lock);
    std::vector<Client> out;
    for (const auto& [peer, client] : state->clients)
        out.push_back(client);
    return out;
}

uint32_t VoiceRelay::FramesRelayed() const
{
    std::lock_guard<std::mutex> guard(state->lock);
    return state->relayed;
}

uint32_t VoiceRelay::ConnectionsAccepted() const
{
    std::lock_guard<std::mutex> guard(state->lock);
    return state->accepted;
}

void VoiceRelay::SendRaw(uint16_t playerId, const std::vector<uint8_t>& bytes)
{
    std::lock_guard<std::mutex> guard(state->lock);
    State* s = state.get();
    s->outbox.push_back([s, playerId, bytes] {
        if (ENetPeer* peer = s->PeerOf(playerId))
            enet_peer_send(peer, 0, enet_packet_create(bytes.data(), bytes.size(), ENET_PACKET_FLAG_RELIABLE));
    });
}

void VoiceRelay::SendVolume(uint16_t playerId, uint8_t percent) { SendRaw(playerId, {245, 0, 0, percent}); }
void VoiceRelay::SendRefused(uint16_t playerId) { SendRaw(playerId, {246}); }

void VoiceRelay::Disconnect(uint16_t playerId, uint32_t data)
{
    std::lock_guard<std::mutex> guard(state->lock);
    State* s = state.get();
    s->outbox.push_back([s, playerId, data] {
        if (ENetPeer* peer = s->PeerOf(playerId))
            enet_peer_disconnect(peer, data);
    });
}
