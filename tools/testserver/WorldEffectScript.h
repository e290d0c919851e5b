#pragma once
// The server's world-effect calls as the test server writes them.
#include <cstdint>

class BitStream;

// The explosion call's parameters (call 79): position, type and radius (-1: the type's own).
void TestWorld_WriteExplosion(BitStream& out, float x, float y, float z, uint32_t type, float radius);
