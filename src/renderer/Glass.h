#pragma once
// Breakable glass: glass objects of the world (simple or time models with model flag
// 0x2000 or 0x4000) crack when hit and shatter when hit hard, by a blast or by a further
// shot. A shattered pane loses its collision and its visibility and falls as up to 45
// pieces that break on the ground with a sound and a few shards. The pieces are not
// drawn. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"

class CEntity;
class CObject;

struct CGlassPiece {
    CVector position;
    CVector velocity;  // units per frame step
    uint32_t startTime = 0;  // game ms before which the piece waits
    float groundZ = 0.0f;
    bool active = false;

    void Update();
};

class CGlass
{
public:
    enum : int32_t { kPieces = 45, kShapes = 5 };

    static CGlassPiece ms_pieces[kPieces];
    static float ms_centroids[kShapes][2];  // (u, v) of each triangle of the unit square

    // Frees the pieces and lets the blasts reach the glass; Shutdown undoes the second.
    static void Initialise();
    static void Shutdown();
    static void Update();

    // A glass object that still collides; null and other entities answer false.
    static bool IsGlassObject(const CEntity* entity);
    // A bullet hit at a point: the first cracks, later ones shatter one time in four.
    static void HitGlassObject(CEntity* object, float x, float y, float z);
    // The local player's blow at a point with the weapon's radius: every glass object the
    // sphere touches cracks, or shatters when cracked. At most once a second.
    static void HitGlassAtPoint(CEntity* entity, float x, float y, float z, float radius);
    static void ShatterWindow(CObject* object, bool single, float impulse, const CVector& velocity,
                              const CVector& point);
    // A hit below the object's strength.
    static void OnSoftHit(CObject* object, float impulse);
    static void OnExplosion(CObject* object, const CVector& centre);

    static void GeneratePieces(int32_t type, bool single, const CVector& base, const CVector& up,
                               const CVector& across, const CVector& velocity, const CVector& point, float push);
    static CGlassPiece* FindFreePiece();
    static int32_t ActivePieces();
};
