#pragma once
// Collision records of model and collision files: a 32-byte header ("COLL" version 1,
// "COL3" version 3, body size, 22-character model name, model id), then the body these
// fill a collision model from. Bodies are untrusted: counts and indices are checked
// against the bytes given and the model's limits, and a bad body leaves the model empty
// (logged). mainThread only.

#include <cstddef>
#include <cstdint>

class CColModel;

enum { kCollisionHeaderSize = 32 };

// Version 1 body: bounds, then counted spheres, lines, boxes, vertices and triangles.
bool LoadCollisionModelV1(const uint8_t* body, size_t size, CColModel& model);
// Version 3 body: bounding box and sphere, counts and flags, then arrays found through
// offsets (spheres, boxes, triangles, 1/128-unit vertices, triangle groups before the
// triangles). Surfaces read back as 0. An array outside the body, or a negative count,
// leaves the model empty (one log line naming `name`) and returns false.
bool LoadCollisionModelV3(const uint8_t* body, size_t size, CColModel& model, const char* name);
