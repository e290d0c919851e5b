#pragma once
// Message ids the transport itself sends, reads or reports (byte 0 of a message
// or of a raw handshake datagram). Ids of the game's own packets live with the
// net game.

#include <cstdint>

enum : uint8_t {
    PACKET_CONNECTED_PING = 6,          // {6, u32 sender's ms}
    PACKET_UNCONNECTED_PING = 7,        // raw {7, u32}
    PACKET_UNCONNECTED_PING_OPEN = 8,   // raw {8, u32}: answered only by peers taking connections
    PACKET_CONNECTED_PONG = 9,          // {9, u32 ping's time, u32 answerer's ms}
    PACKET_STATIC_DATA_REQUEST = 10,
    PACKET_CONNECTION_REQUEST = 11,     // {11, password bytes}
    PACKET_PARTICIPANT_PINGS = 14,
    PACKET_SECURE_RESPONSE = 15,        // 57 bytes, server to client
    PACKET_SECURE_CONFIRMATION = 16,    // 53 bytes, client to server
    PACKET_RPC_MAPPING = 17,
    PACKET_SYNC_VALUES = 19,
    PACKET_RPC = 20,
    PACKET_RPC_REPLY = 21,
    PACKET_KEEPALIVE = 23,
    PACKET_OPEN_REQUEST = 24,           // raw
    PACKET_OPEN_REPLY = 25,             // raw
    PACKET_OPEN_COOKIE = 26,            // raw, 3 bytes
    PACKET_KEY_MISMATCH = 28,           // local: the offered public key is not the configured one
    PACKET_CONNECT_FAILED = 29,
    PACKET_NEW_CONNECTION = 30,         // {30, u32 address, u16 port}
    PACKET_SERVER_FULL = 31,
    PACKET_DISCONNECTED = 32,
    PACKET_CONNECTION_LOST = 33,        // local
    PACKET_CONNECTION_ACCEPTED = 34,    // 13 bytes
    PACKET_NETWORK_PROBLEM = 36,        // raw {36, 0}: the sender is banned
    PACKET_ENTRY_CLOSED = 37,           // wrong password
    PACKET_MODIFIED = 38,               // local: a connected address sent a datagram its layer refused
    PACKET_PONG = 39,                   // raw {39, u32, pong data}
    PACKET_TIMESTAMP = 40,              // prefix {40, u32 ms}
    PACKET_STATIC_DATA = 41,
    PACKET_PARTICIPANT_DISCONNECTED = 42,
    PACKET_PARTICIPANT_LOST = 43,
    PACKET_PARTICIPANT_JOINED = 44,
    PACKET_PARTICIPANT_PRESENT = 45,
    PACKET_PARTICIPANT_STATIC_DATA = 46,
    PACKET_ADVERTISEMENT = 55,          // raw {55, bytes}
};
