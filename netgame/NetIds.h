#pragma once
// Ids of the game server protocol that the net game speaks: its own packets and
// the remote procedure calls of both directions (one byte each; the same value
// may name different calls in the two directions).
#include <cstdint>

enum : uint8_t {
    PACKET_AUTH_CHALLENGE = 12,
    PACKET_INIT_ERROR = 35,
    PACKET_GUI_JSON = 252,
};

// Server to client.
enum : uint8_t {
    RPC_SPAWN_NOW = 129,
    RPC_CONNECTION_REFUSED = 130,
    RPC_SESSION_START = 139,
};

// Client to server.
enum : uint8_t {
    RPC_JOIN = 54,
    RPC_SESSION_READY = 128,
    RPC_PLAYER_LIST = 155,
};
