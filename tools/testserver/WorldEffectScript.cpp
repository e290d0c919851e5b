#include "tools/testserver/WorldEffectScript.h"

#include <cstring>

#include "transport/BitStream.h"

namespace {

void ExplosionScriptFloat(BitStream& out, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    BitStream_WriteU32(out, bits);
}

}  // namespace

void TestWorld_WriteExplosion(BitStream& out, float x, float y, float z, uint32_t type, float radius)
{
    ExplosionScriptFloat(out, x);
    ExplosionScriptFloat(out, y);
    ExplosionScriptFloat(out, z);
    BitStream_WriteU32(out, type);
    ExplosionScriptFloat(out, radius);
}
