#pragma once
// The test server's GUI-JSON feed: a file of screen messages sent to each spawned client
// at set times after its spawn, or in answer to a message the client sent. One entry a
// line, `#` starts a comment line:
//
//   at SECONDS send SCREEN JSON         SECONDS (decimal) after the client spawned
//   at SECONDS call ID:HEX[/BITS]       a server call then, as --call writes it
//   at SECONDS dialog ID|STYLE|...      the show-dialog call then, as --dialog writes it
//   on SCREEN [WORD] send SCREEN JSON   each time the client sends SCREEN a text holding
//                                       WORD (no spaces; none: any text)
//
// The file is UTF-8; the JSON (the rest of the line) goes out in Windows-1251, as the game
// server writes its texts. docs/test-server.md.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/testserver/JoinScript.h"

struct GuiJsonFeedEntry {
    bool timed = true;        // `at`; else `on`
    double seconds = 0;       // `at`: after the spawn
    uint16_t onScreen = 0;    // `on`: the screen the client wrote to
    std::string word;         // `on`: what its text holds (UTF-8), empty for any
    uint16_t screen = 0;      // the screen sent to
    std::string text;         // Windows-1251
    std::optional<TestServerCall> call;  // `at ... call`: sent instead of a screen message
    int line = 0;             // in the file
};

class GuiJsonFeed {
public:
    // The entries of the file; none, with the line and what is wrong, when one is unusable.
    static std::optional<GuiJsonFeed> Load(const std::string& path, std::string* problem);
    static std::optional<GuiJsonFeed> Parse(const std::string& text, std::string* problem);
    const std::vector<GuiJsonFeedEntry>& Entries() const { return entries; }
    // The `on` entries that answer a client's message for the screen (its text in UTF-8).
    std::vector<const GuiJsonFeedEntry*> Answers(uint16_t screen, const std::string& utf8) const;

    // A line of the feed's form given while the server runs (--live-feed): an `at` entry is
    // sent SECONDS after now to every client that has spawned by then, an `on` entry answers
    // from now on. False, with what is wrong, for a line the feed would refuse.
    bool AddLive(const std::string& line, double now, std::string* problem);

    // Sends what is due: the timed entries of each spawned client (now in seconds on any
    // steady clock), the live entries, and the answers to the messages received since the
    // last call.
    void Run(JoinScript& join, double now);

private:
    struct Client {
        PeerAddress address{};
        double spawnedAt = 0;
        size_t nextTimed = 0;  // into the timed entries, in time order
    };
    void Send(JoinScript& join, const PeerAddress& to, const GuiJsonFeedEntry& entry);

    std::vector<GuiJsonFeedEntry> entries;
    std::vector<GuiJsonFeedEntry> live;  // live `at` entries, their seconds when due
    std::vector<size_t> timed;  // the timed entries' indices, by time, then by line
    std::vector<Client> clients;
    size_t received = 0;  // of the join script's received messages, answered so far
};
