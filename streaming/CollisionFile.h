#pragma once
// Collision records of model and collision files: a 32-byte header ("COLL" version 1,
// "COL3" version 3, size of what follows, 24-byte model name), then the body these
// fill a collision model from. Bodies are untrusted: counts and indices are checked
// against the bytes given and the model's limits, and a bad body leaves the model empty
// (logged). mainThread only.

#include <cstddef>
#include <cstdint>

class CColModel;

enum { kCollisionHeaderSize = 32 };

// Version 1 body: bounds, then counted spheres, lines, boxes, vertices and triangles.
bool LoadCollisionModelV1(const uint8_t* body, size_t size, CColModel& model);
// Version 3 body: bounds, counts and offsets (from the chunk's size field) of spheres,
// boxes, triangles, packed vertices and, with flag 8, triangle groups. Every volume
// reports surface 0. name is for messages.
bool LoadCollisionModelV3(const uint8_t* body, size_t size, CColModel& model, const char* name);
