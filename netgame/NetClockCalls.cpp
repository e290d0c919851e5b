// The server's clock, weather, player colour and player name calls. mainThread only (inside
// the client's receive).
#include "netgame/NetGame.h"
#include "netgame/NetGameServices.h"
#include "netgame/NetIds.h"
#include "netgame/NetPlayerPool.h"

uint32_t* NetGame_PlayerColours()
{
    static uint32_t colours[CNetPlayerPool::kSlots] = {};
    return colours;
}

void NetGame_OnClockCall(uint8_t id, const NetCallFields& fields)
{
    // The decoder has checked each layout's length and bounded the player ids, the hour,
    // the minute and the weather.
    const std::vector<uint32_t>& v = fields.values;
    switch (id) {
    case RPC_SET_WEATHER:
        // values: weather. Kept for every frame and set at once.
        if (v.empty() || !pNetGame)
            return;
        pNetGame->weather = static_cast<uint8_t>(v[0]);
        pNetGame->Services().ApplyClockAndWeather(pNetGame->clockHour, pNetGame->clockMinute, pNetGame->weather);
        return;
    case RPC_SET_HOUR:
        // values: hour; the frame applies it.
        if (!v.empty() && pNetGame)
            pNetGame->clockHour = static_cast<uint8_t>(v[0]);
        return;
    case RPC_SET_TIME:
        // values: hour, minute.
        if (v.size() >= 2 && pNetGame) {
            pNetGame->clockHour = static_cast<uint8_t>(v[0]);
            pNetGame->clockMinute = static_cast<uint8_t>(v[1]);
        }
        return;
    case RPC_SET_PLAYER_COLOUR:
        // values: player id, colour 0xRRGGBBAA.
        if (v.size() >= 2 && v[0] < CNetPlayerPool::kSlots)
            NetGame_PlayerColours()[v[0]] = v[1];
        return;
    case RPC_SET_PLAYER_NAME:
        // Read in full by the decoder; the server's names of players do not change here.
    default:
        return;
    }
}
