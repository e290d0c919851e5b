#pragma once
// The game server the client was started with (--server HOST:PORT), standing in for
// the player's pick on the server choice screen: once the net game exists and no server
// is chosen, it posts the server-choice message as that screen does and closes the
// screen, and then says in plain lines how far the connection got. UI thread.

#include <cstdint>
#include <optional>
#include <string>

#include "app/shell/host/InputScript.h"

struct GameServerAddress {
    std::string host;  // a host name or dotted IPv4 address: letters, digits, '.', '-'
    uint16_t port = 0;
    // The dotted IPv4 address the host was looked up as (SocketLayer::LookUpHost);
    // empty: not looked up, the host is handed on as it is.
    std::string resolved;
    std::string text() const;  // "host:port"
};

// "HOST:PORT" with a host of 1 to 255 such characters and a port of 1 to 65535;
// nothing for anything else.
std::optional<GameServerAddress> ParseGameServerAddress(const std::string& text);

// The --nick value (UTF-8) checked against what the server can take: Windows-1251
// text of 1 to 24 characters. Refused (false, *message says why): empty, or a
// character without a Windows-1251 form. A longer name is cut to 24 characters
// (*nickname holds the cut name, *message says so); otherwise *message is empty.
bool CheckNickname(const std::string& utf8, std::string* nickname, std::string* message);

// Before the game starts (the launcher may come first): whether the net game will find
// protocol settings it can use. False, with the failure text Poll would report, when not.
bool CheckProtocolSettingsForJoin(std::string* failure);

class GameServerLink {
public:
    explicit GameServerLink(GameServerAddress server);

    // Once per display refresh: posts the choice when it can, then prints a line
    // ("client: ...") whenever the connection gets in, fails, is lost, or the server
    // ends or refuses it.
    void Poll();

    const GameServerAddress& server() const { return server_; }
    bool posted() const { return posted_; }
    bool inGame() const { return inGame_; }
    bool everInGame() const { return everInGame_; }
    // How far the game has got, as the input script's waits ask, as the game thread last
    // published it: in the game, the player's character spawned, seated in a vehicle,
    // another player's ped in this client's world, the camera placed, the player list in,
    // a pickup the server made, a weapon in the character's hands.
    bool reached(GameMoment moment) const;
    // A connection attempt failed and none got through since.
    bool unreachable() const { return unreachable_; }
    // The net game could not be made (its protocol settings were refused): this
    // client can never join; failure() says why.
    bool failed() const { return !failure_.empty(); }
    const std::string& failure() const { return failure_; }
    // How far it got, and how it ended when the server ended it or refused it, for the
    // client's last line.
    std::string summary() const;

private:
    GameServerAddress server_;
    bool netGameSeen_ = false;
    bool posted_ = false;
    bool choiceScreenClosed_ = false;
    bool inGame_ = false;
    bool everInGame_ = false;
    bool unreachable_ = false;
    std::string failure_;
    // Attempts the net game had made when a connection last got through (or was lost).
    uint32_t attemptsAtProgress_ = 0;
    // The net game's last connection notice (NetGameNotice) and its line.
    int32_t notice_ = 0;
    std::string NoticeLine() const;
};
