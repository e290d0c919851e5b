#pragma once
// JSON messages between the app's screens and the game server, on mainThread.

struct Packet;

enum : int {
    DIALOG_CHOOSE_SERVER = 11,
    DIALOG_PLAYER_LIST = 25,
    DIALOG_TUNING = 28,
    DIALOG_REGISTRATION = 38,
    DIALOG_PAUSEMENU = 47,
};

// Largest GUI-JSON text accepted from the server, in bytes, plus one.
enum { kGuiJsonBufferSize = 4096 };
// Largest app text (converted to UTF-8) that is parsed, plus one.
enum { kAppJsonUtf8BufferSize = 32768 };

// Handles one message (Windows-1251 text) for screen guiId: a few screens are
// handled here, the rest go to the server unchanged. The caller keeps and frees
// the text. Without a net game the message is logged (id and length only) and dropped.
void ProcessIncomingJson(int guiId, const char* text);

// Packet 252 from the server: its text goes to the app unchanged (in the game only).
void NetGame_OnGuiJsonPacket(const Packet* packet);
