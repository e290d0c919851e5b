#pragma once
// The computer club's messages on screen 42. The server opens the lobby with the player
// counts and the player's nickname, later sends updates (lobby counts, the player's places
// and wins, the top lists, a confirmed join with t 1 and a close with t 3). The client
// joins a game (t 1 with its id), leaves its lobby (t 2), leaves the club (t 3) or asks
// for the charts (t 4). A record that does not read is one log line and none.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/shell/GUIManager.h"

namespace computerclub {

inline constexpr GUIManager::GUIID kClubId = GUIManager::GUIID::DIALOG_ENTERTAINMENT_SYSTEM;
inline constexpr int kGameCount = 6;

// One of the club's six games; built from the app's own catalogue, never sent. The flags
// hold 0 or 1 and are tested against 1 (and 0 where a choice needs it); a third value
// means neither.
struct Game {
    std::string nameGame;
    std::string gameImage;
    std::string gameDescription;
    int64_t id = 0;
    int64_t isJoined = 0;
    int64_t isBlocked = 0;
    int64_t isSelected = 0;
    std::optional<int64_t> currentPlayersInGame;  // none until the first lobby counts
};

// The opening data: one player count per game in catalogue order, and the player's nickname.
struct ComputereClubJSON {
    std::vector<int64_t> ps;
    std::string yn;
    std::string encode() const;
    static std::optional<ComputereClubJSON> decode(const std::string& json);
};

// Client: join the game `g` (its id). Server: the player is now in game `g`'s lobby.
struct JoinLobbyJSON {
    int64_t t = 1;
    int64_t g = 0;
    std::string encode() const;
    static std::optional<JoinLobbyJSON> decode(const std::string& json);
};

// 2 leave the current lobby, 3 leave the club, 4 open the charts.
struct LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON {
    int64_t t = 0;
    std::string encode() const;
    static std::optional<LeaveLobbyJSONOrCloseInterfaceOrGoTopJSON> decode(const std::string& json);
};

// A later update, read key by key: a key of the wrong kind is skipped, the others apply.
struct ClubUpdate {
    std::optional<std::vector<int64_t>> pa;  // players in each game's lobby, entry i game i
    std::optional<std::vector<int64_t>> yt;  // the player's place in each game's rating
    std::optional<std::vector<int64_t>> yg;  // the player's wins in each game
    // Per game, the flat top list as texts: entry 2r the r-th player's name, 2r + 1 the wins.
    std::array<std::optional<std::vector<std::string>>, kGameCount> tops;
    std::optional<int64_t> t;
    std::optional<JoinLobbyJSON> join;  // with t 1 only, when the same text reads as a join
    // A text whose top level is no object carries nothing (all keys none).
    static ClubUpdate read(const std::string& json);
};

// Posts the text to the game on screen 42.
void Send(const std::string& json);

}  // namespace computerclub
