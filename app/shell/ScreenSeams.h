#pragma once
// What the bridge calls on two open screens: the in-game loading screen (slot 48) and
// the player list (slot 25). Their screen classes adopt these.

#include <cstdint>
#include <string>
#include <vector>

class LoadingProgressReceiver {
public:
    virtual ~LoadingProgressReceiver() = default;
    // Shows the value on the bar under the screen's own caption.
    virtual void setProgress(float progress) = 0;
};

class PlayerListReceiver {
public:
    virtual ~PlayerListReceiver() = default;
    // One row per id; nicks is the nicks joined by "|". levels and pings hold at least as
    // many entries as ids.
    virtual void setPlayers(const std::vector<int64_t>& ids, const std::string& nicks,
                            const std::vector<int64_t>& levels, const std::vector<int64_t>& pings) = 0;
    // Sends the player-list refresh message.
    virtual void requestUpdate() = 0;
};
