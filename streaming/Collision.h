#pragma once
// The collision subsystem's start-up and the triangle-plane cache: triangle planes are
// computed when a model is first tested and kept for the 50 models tested most
// recently, so the memory for planes stays bounded. mainThread only.

#include <cstdint>

class CColModel;

enum { kTrianglePlaneCacheSize = 50 };

struct CTrianglePlaneCacheLink {
    CColModel* model;
    CTrianglePlaneCacheLink* prev;
    CTrianglePlaneCacheLink* next;
};

// Two lists with head and tail sentinels: used (links serving a model that holds
// planes, most recently used first) and free. Every link is in exactly one.
class CTrianglePlaneCache
{
public:
    CTrianglePlaneCacheLink links[kTrianglePlaneCacheSize];
    CTrianglePlaneCacheLink usedHead, usedTail;
    CTrianglePlaneCacheLink freeHead, freeTail;

    CTrianglePlaneCache() { Reset(); }
    // Every link free, in order, link 0 first.
    void Reset();
    int32_t CountUsed() const;

    static void Unlink(CTrianglePlaneCacheLink* link);
    static void InsertAfter(CTrianglePlaneCacheLink* where, CTrianglePlaneCacheLink* link);
};

class CCollision
{
public:
    // Game initialisation: empties the plane cache (no model may hold planes then) and
    // sets up the collision store.
    static void Init();
    // Every frame; nothing to do.
    static void Update() {}

    static int32_t levelInMemory;  // the level whose collision is loaded; 0 after Init
    static CTrianglePlaneCache ms_planeCache;
};
