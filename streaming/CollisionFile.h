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
// Version 3 bodies are not read yet: logged, the model stays empty, false.
bool LoadCollisionModelV3(const uint8_t* body, size_t size, CColModel& model, const char* name);
