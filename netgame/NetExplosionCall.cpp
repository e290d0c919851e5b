// The server's explosion. mainThread only (inside the client's receive).

#include <cstring>

#include "netgame/NetGame.h"
#include "src/peds/Explosion.h"

void NetGame_OnExplosion(const NetCallFields& fields)
{
    // values: x, y, z, type, radius; the decoder has bounded each.
    if (fields.values.size() < 5)
        return;
    const CVector at(NetGame_FieldFloat(fields.values[0]), NetGame_FieldFloat(fields.values[1]),
                     NetGame_FieldFloat(fields.values[2]));
    CExplosion::AddExplosion(nullptr, nullptr, fields.values[3], at, 0, true, NetGame_FieldFloat(fields.values[4]));
}

float NetGame_FieldFloat(uint32_t bits)
{
    float value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}
