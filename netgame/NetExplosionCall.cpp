// The server's explosion. mainThread only (inside the client's receive).

#include <cmath>
#include <cstring>

#include "netgame/NetGame.h"
#include "src/core/DebugLog.h"
#include "src/peds/Explosion.h"

void NetGame_OnExplosion(const NetCallFields& fields)
{
    // values: x, y, z, type, radius; the decoder has checked the layout's length.
    if (fields.values.size() < 5)
        return;
    const CVector at(NetGame_FieldFloat(fields.values[0]), NetGame_FieldFloat(fields.values[1]),
                     NetGame_FieldFloat(fields.values[2]));
    const float radius = NetGame_FieldFloat(fields.values[4]);
    if (!std::isfinite(at.x) || !std::isfinite(at.y) || !std::isfinite(at.z) || !std::isfinite(radius)) {
        DebugLog("[Debug]: net game: explosion refused: its position or radius is not a number\n");
        return;
    }
    CExplosion::AddExplosion(nullptr, nullptr, fields.values[3], at, 0, true, radius);
}

float NetGame_FieldFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
