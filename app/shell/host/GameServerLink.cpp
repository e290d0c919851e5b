/*
 * Checks the server address and nickname given to the client, then steers the net game to that
 * server and reports on it. Poll drives the rest: it reads the net game's progress, posts the
 * server choice once, and on later calls compares state, notice and attempt count with what it
 * kept from before, printing a line when something has changed. reached and summary rely on the
 * flags Poll leaves, so Poll has to keep running for them to move on.
 */
#include "app/shell/host/GameServerLink.h"

#include <cstdio>

#include "app/shell/GUIManager.h"
#include "app/shell/GamePost.h"
#include "netgame/NetGame.h"
#include "src/skel/apple/AppBridge.h"
#include "transport/Cp1251Text.h"

namespace {

constexpr size_t kMaxHostLength = 255;

bool IsHostCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '-';
}

}  // namespace

std::string GameServerAddress::text() const { return host + ":" + std::to_string(port); }

std::optional<GameServerAddress> ParseGameServerAddress(const std::string& text)
{
    const size_t colon = text.rfind(':');
    if (colon == std::string::npos || colon == 0 || colon > kMaxHostLength)
        return std::nullopt;
    GameServerAddress address;
    address.host = text.substr(0, colon);
    for (char c : address.host)
        if (!IsHostCharacter(c))
            return std::nullopt;
    const std::string port = text.substr(colon + 1);
    // Five digits at most keep the sum below from overflowing; 99999 still fits and is refused by
    // the range check, which has to come before the cast to 16 bits.
    if (port.empty() || port.size() > 5)
        return std::nullopt;
    unsigned value = 0;
    for (char c : port) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value < 1 || value > 65535)
        return std::nullopt;
    address.port = static_cast<uint16_t>(value);
    return address;
}

bool CheckNickname(const std::string& utf8, std::string* nickname, std::string* message)
{
    constexpr size_t kMaxCharacters = CNetGame::kMaxNameLength;
    message->clear();
    if (utf8.empty()) {
        *message = "the nickname is empty; the game server needs one";
        return false;
    }
    std::string wire;
    if (!ConvertUtf8ToCp1251(utf8, &wire)) {
        *message = "the nickname \"" + utf8 +
                   "\" has characters the game server cannot receive (it takes Windows-1251: Latin and Cyrillic "
                   "letters, digits and common signs)";
        return false;
    }
    // Counted in Windows-1251 bytes, one a character: 24 Cyrillic letters fit, though they take 48
    // bytes in UTF-8.
    if (wire.size() <= kMaxCharacters) {
        *nickname = utf8;
        return true;
    }
    // One byte per character on the wire: the cut is made between characters.
    *nickname = ConvertCp1251ToUtf8(wire.substr(0, kMaxCharacters));
    *message = "the nickname \"" + utf8 + "\" is cut to its first 24 characters: \"" + *nickname + "\"";
    return true;
}

GameServerLink::GameServerLink(GameServerAddress server) : server_(std::move(server)) {}

namespace {

void Say(const std::string& line)
{
    printf("client: %s\n", line.c_str());
    // Flushed so the line shows at once even when stdout is a pipe or a file.
    fflush(stdout);
}

}  // namespace

bool CheckProtocolSettingsForJoin(std::string* failure)
{
    // Loaded only to learn whether it can be; the settings are dropped on return.
    ProtocolSettings settings;
    std::string reason;
    if (NetGame_LoadProtocolSettings(&settings, &reason))
        return true;
    *failure = "the protocol settings file " + reason;
    return false;
}

void GameServerLink::Poll()
{
    const NetGameProgress progress = NetGame_GetProgress();
    if (progress.state < 0) {
        // The game thread has not made its net game yet, or could not.
        if (failure_.empty()) {
            // Kept once found, so the failure is said a single time though Poll runs every
            // refresh.
            const std::string error = NetGame_GetInitialiseError();
            if (!error.empty()) {
                failure_ = "the protocol settings file " + error;
                Say("cannot join the game server at " + server_.text() + ": " + failure_);
            }
        }
        return;
    }
    netGameSeen_ = true;
    const bool postingNow = !posted_;
    if (!posted_) {
        if (progress.state == NETSTATE_IDLE) {
            // The host is letters, digits, dots and dashes: nothing in it needs escaping.
            const std::string& host = server_.resolved.empty() ? server_.host : server_.resolved;
            // The game gets the looked-up address when there is one; the printed lines keep the
            // host as given.
            const std::string choice =
                "{\"b\":0,\"i\":\"" + host + "\",\"p\":" + std::to_string(server_.port) + "}";
            if (!PostJsonToGame(GUIManager::GUIID::DIALOG_CHOOSE_SERVER, choice))
                return;
            // Reached only when the post was taken; otherwise posted_ stays false and the next
            // refresh tries again.
            Say("joining the game server at " + server_.text());
        }
        posted_ = true;  // or a server was chosen another way
    }
    // The pick is made: the server choice, open now or once loading ends, closes as it
    // does after a tap.
    if (!choiceScreenClosed_ && GUIManager::shared().screen(GUIManager::GUIID::DIALOG_CHOOSE_SERVER)) {
        GUIManager::shared().closeInterface(GUIManager::GUIID::DIALOG_CHOOSE_SERVER);
        choiceScreenClosed_ = true;
    }
    // progress was read before the post, so it says nothing yet about this choice; the next call
    // reads it anew.
    if (postingNow)
        return;

    const bool gotThrough = progress.state == NETSTATE_AWAIT_JOIN || progress.state == NETSTATE_CONNECTED;
    if (gotThrough) {
        // A connection that got through restarts the count, so a later outage is reported again.
        attemptsAtProgress_ = progress.connectionAttempts;
        unreachable_ = false;
    }
    // A session the server ended leaves the state as it was: the notice says it.
    const bool ended = progress.notice == NETNOTICE_DISCONNECTED || progress.notice == NETNOTICE_ENTRY_CLOSED;
    if (progress.notice != notice_) {
        notice_ = progress.notice;
        const std::string line = NoticeLine();
        if (!line.empty()) {
            // Cleared here so that the lost-connection branch below does not print a second line
            // for the same end.
            if (inGame_ && ended)
                inGame_ = false;
            Say(line);
        }
    }
    // ended keeps a state still at connected from counting as a fresh join after the server closed
    // the session.
    if (progress.state == NETSTATE_CONNECTED && !inGame_ && !ended) {
        inGame_ = everInGame_ = true;
        Say("in the game on " + server_.text());
    } else if (progress.state != NETSTATE_CONNECTED && inGame_) {
        inGame_ = false;
        attemptsAtProgress_ = progress.connectionAttempts;
        Say("lost the connection to the game server at " + server_.text() + "; the net game tries to reconnect");
    }
    // A second attempt since the last progress means the one before it failed; without
    // a notice saying why, it got no answer.
    if (!gotThrough && !unreachable_ && notice_ == NETNOTICE_NONE &&
        progress.connectionAttempts >= attemptsAtProgress_ + 2) {
        // From 0, attempt 1 is still open and attempt 2 shows that 1 failed; after a loss at 3 the
        // line comes at 5. The flag holds it to one line until a connection gets through.
        unreachable_ = true;
        Say("cannot reach the game server at " + server_.text() +
            ": a connection attempt got no answer; the net game keeps trying");
    }
}

bool GameServerLink::reached(GameMoment moment) const
{
    if (!inGame_)
        return false;
    // Read afresh, while inGame_ dates from the last Poll; the moments below count only once in
    // the game.
    const NetGameProgress progress = NetGame_GetProgress();
    switch (moment) {
    case GameMoment::Playing: return true;
    case GameMoment::Spawned: return progress.localSpawned;
    case GameMoment::Seated: return progress.localSeated;
    case GameMoment::AnotherPlayer: return progress.othersInGame > 0;
    case GameMoment::CameraPlaced: return progress.cameraPlaced;
    case GameMoment::PlayerListIn: return progress.playerListIn;
    case GameMoment::PickupMade: return progress.pickupMade;
    case GameMoment::Armed: return progress.armed;
    case GameMoment::Airborne: return progress.airborne;
    }
    return false;
}

std::string GameServerLink::NoticeLine() const
{
    const std::string at = "the game server at " + server_.text();
    switch (notice_) {
    case NETNOTICE_KEY_REFUSED:
        return "cannot join " + at +
               ": it offered another key than the protocol settings name; the net game keeps trying";
    case NETNOTICE_SERVER_FULL:
        return at + " is full; the net game keeps trying";
    case NETNOTICE_DISCONNECTED:
        return at + " ended the session";
    case NETNOTICE_ENTRY_CLOSED:
        return at + " closed its entry for now";
    default:
        return "";
    }
}

std::string GameServerLink::summary() const
{
    const std::string at = "the game server at " + server_.text();
    // A failure is found while there is still no net game, so it has to be asked before
    // netGameSeen_, which would hide the reason.
    if (!failure_.empty())
        return "could not join " + at + ": " + failure_;
    if (!netGameSeen_)
        return "no net game yet, so no game server was joined";
    // The notice goes first, since it tells why a session ended or was refused; the flags below
    // tell only how far it got.
    switch (notice_) {
    case NETNOTICE_DISCONNECTED:
        return everInGame_ ? "was in the game on " + server_.text() + " until the server ended the session"
                           : at + " ended the session before the game began";
    case NETNOTICE_ENTRY_CLOSED:
        return everInGame_ ? "was in the game on " + server_.text() + " until the server closed its entry"
                           : "could not join " + at + ": its entry is closed for now";
    case NETNOTICE_KEY_REFUSED:
        return "could not join " + at + ": it offered another key than the protocol settings name";
    case NETNOTICE_SERVER_FULL:
        return "could not join " + at + ": it is full";
    default:
        break;
    }
    if (inGame_)
        return "in the game on " + server_.text();
    if (everInGame_)
        return "was in the game on " + server_.text() + " until the connection was lost";
    if (unreachable_)
        return "could not reach " + at;
    return "still joining " + at;
}
