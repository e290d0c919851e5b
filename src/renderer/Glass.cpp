// Breakable glass (Glass.h): cracking, shattering into falling pieces, the pieces' fall.

#include "src/renderer/Glass.h"

#include <algorithm>
#include <cmath>

#include "src/core/Matrix.h"
#include "src/core/Pools.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SimpleModelInfo.h"
#include "src/renderer/Particle.h"
#include "src/world/Object.h"
#include "src/world/World.h"
#include "streaming/ColModel.h"
#include "streaming/Collision.h"

// A fixed pool: a slot is in use while its piece is active, and slots are reused without
// allocation.
CGlassPiece CGlass::ms_pieces[CGlass::kPieces];
// Zero until Initialise fills it; pieces generated before that would all start at the corners of
// their cells.
float CGlass::ms_centroids[CGlass::kShapes][2] = {};

namespace {

// Five triangles that together cover the unit square without overlap (areas 0.2, 0.25, 0.175,
// 0.225 and 0.15). GeneratePieces scales this pattern to each cell of a pane.
constexpr float kGlassShapes[CGlass::kShapes][3][2] = {
    {{0.0f, 0.0f}, {0.0f, 1.0f}, {0.4f, 0.5f}},
    {{0.0f, 1.0f}, {1.0f, 1.0f}, {0.4f, 0.5f}},
    {{0.0f, 0.0f}, {0.4f, 0.5f}, {0.7f, 0.0f}},
    {{0.7f, 0.0f}, {0.4f, 0.5f}, {1.0f, 1.0f}},
    {{0.7f, 0.0f}, {1.0f, 1.0f}, {1.0f, 0.0f}},
};
// Either bit alone marks a model as glass, since IsGlassObject only asks for a nonzero overlap.
constexpr uint16_t kGlassModelFlags = 0x2000 | 0x4000;
constexpr int32_t kGlassSoundCrack = 59;
constexpr int32_t kGlassSoundShatterHard = 57;
constexpr int32_t kGlassSoundShatter = 58;
constexpr int32_t kGlassSoundPieceBreaks = 60;
constexpr int32_t kGlassParticleShard = 64;

// Meaningful only while gGlassPointBroken is set; the flag keeps the starting 0 from counting as a
// break at time 0, which would block point hits during the first second.
uint32_t gGlassLastPointBreak = 0;
bool gGlassPointBroken = false;  // a point hit has broken glass since the start
int32_t gGlassShardCounter = 0;

void GlassSound(int32_t sound, const CVector& at)
{
    // The sound hook is optional; while it is null, glass cracks and breaks silently.
    if (CObject::ms_services.playScriptSound)
        CObject::ms_services.playScriptSound(sound, at);
}

float GlassFraction() { return float(GetRandomNumber() & 0xFFFF) / 65536.0f; }

// Unit length, or zero for a vector without length.
CVector GlassUnit(const CVector& v)
{
    // The zero case avoids a division by zero, for example when a piece starts exactly at the hit
    // point and has no direction to be pushed in.
    const float length = v.Magnitude();
    return length > 0.0f ? v * (1.0f / length) : CVector(0.0f, 0.0f, 0.0f);
}

// The object stays in the world but is hidden and stops colliding. Clearing usesCollision also
// makes IsGlassObject, OnSoftHit and OnExplosion pass it over from then on.
void GlassSetShattered(CObject* object)
{
    object->m_objectFlags.glassCracked = 1;
    object->m_objectFlags.glassShattered = 1;
    object->m_flags.usesCollision = 0;
    object->m_flags.isVisible = 0;
}

// The pane's corners from the first four vertices of its collision model: false when the
// model has fewer.
bool GlassPaneExtent(const CColModel& col, CVector& low, CVector& high)
{
    // The vertex count is worked out as one more than the highest index the triangles use:
    // triangles 0, 1, 2 and 0, 2, 3 give 4. Without triangles it stays 0 and the pane is refused.
    int32_t vertexCount = 0;
    for (int32_t i = 0; i < col.numTriangles; ++i) {
        const CColTriangle& t = col.triangles[i];
        vertexCount = std::max<int32_t>(vertexCount, std::max({t.a, t.b, t.c}) + 1);
    }
    if (!col.vertices || vertexCount < 4)
        return false;
    low = high = col.vertices[0];
    for (int32_t i = 1; i < 4; ++i) {
        const CVector& v = col.vertices[i];
        low = CVector(std::min(low.x, v.x), std::min(low.y, v.y), std::min(low.z, v.z));
        high = CVector(std::max(high.x, v.x), std::max(high.y, v.y), std::max(high.z, v.z));
    }
    return true;
}

// Falling pieces of a pane; sound is played at the object first.
void GlassBreakPane(CObject* object, const CColModel& col, int32_t sound, int32_t type, bool single,
                    const CVector& velocity, const CVector& point)
{
    // Takes the pane's bottom edge through the object's matrix but passes its height straight up
    // in world z, so the pane is treated as standing upright. A model with too few vertices
    // returns before the sound is played.
    CVector low, high;
    if (!GlassPaneExtent(col, low, high))
        return;
    const CVector corner0 = MultiplyMatrixVector(object->m_matrix, low);
    const CVector corner1 = MultiplyMatrixVector(object->m_matrix, CVector(high.x, high.y, low.z));
    GlassSound(sound, object->GetPosition());
    CGlass::GeneratePieces(type, single, corner0, CVector(0.0f, 0.0f, high.z - low.z), corner1 - corner0, velocity,
                           point, 0.1f);
}

// Adapter for the world's area-effect hook: it filters out null and anything that is not an
// object, so the cast below holds.
void GlassBlast(CEntity* entity, const CVector& centre)
{
    if (entity && entity->IsObject())
        CGlass::OnExplosion(static_cast<CObject*>(entity), centre);
}

}  // namespace

void CGlass::Initialise()
{
    for (CGlassPiece& piece : ms_pieces)
        piece = CGlassPiece();
    // Each centroid is the mean of a triangle's three corners in unit-square coordinates; the
    // first shape gives (0.133, 0.5). This has to be done before the first GeneratePieces.
    for (int32_t k = 0; k < kShapes; ++k)
        for (int32_t axis = 0; axis < 2; ++axis)
            ms_centroids[k][axis] =
                (kGlassShapes[k][0][axis] + kGlassShapes[k][1][axis] + kGlassShapes[k][2][axis]) / 3.0f;
    gGlassLastPointBreak = 0;
    gGlassPointBroken = false;
    gGlassShardCounter = 0;
    CWorld::ms_areaEffectServices.glassReactToExplosion = GlassBlast;
}

void CGlass::Shutdown()
{
    // Cleared only if the hook still points here, so a handler that someone else installed later
    // survives.
    if (CWorld::ms_areaEffectServices.glassReactToExplosion == GlassBlast)
        CWorld::ms_areaEffectServices.glassReactToExplosion = nullptr;
    for (CGlassPiece& piece : ms_pieces)
        piece = CGlassPiece();
}

void CGlass::Update()
{
    for (CGlassPiece& piece : ms_pieces)
        if (piece.active)
            piece.Update();
}

void CGlassPiece::Update()
{
    // A piece waiting for its start time hangs still in the pane but already occupies its slot.
    if (CTimer::GetTimeInMilliseconds() < startTime)
        return;
    const float s = CTimer::GetTimeStep();
    // The position moves with the old velocity before gravity is applied; both are scaled by the
    // time step.
    position += velocity * s;
    velocity.z -= 0.02f * s;
    if (position.z >= groundZ)
        return;
    // The slot is freed on landing, and the sound and shards use the ground height instead of the
    // point below it that the last step may have reached.
    active = false;
    const CVector at(position.x, position.y, groundZ);
    GlassSound(kGlassSoundPieceBreaks, at);
    for (int32_t i = 0; i < 4; ++i) {
        // Shards fly up to 0.35 sideways either way and always upward, at 0.05 to 0.2.
        const float vx = GlassFraction() * 0.7f - 0.35f;
        const float vy = GlassFraction() * 0.7f - 0.35f;
        const float vz = GlassFraction() * 0.15f + 0.05f;
        const int32_t spin = static_cast<int32_t>(GlassFraction() * 80.0f - 40.0f);
        // A running counter instead of a random number, so the four shards of one landing get four
        // different frames.
        const int32_t frame = ++gGlassShardCounter % 4;
        const float size = GlassFraction() * 0.18f + 0.02f;
        CParticle::AddParticleEx(kGlassParticleShard, at, CVector(vx, vy, vz), RwRGBA8{255, 255, 255, 255}, spin, 0,
                                 frame, size, 500);
    }
}

// Requiring collision means a pane that has already shattered no longer counts as glass. The model
// type is checked before the cast, because only these two types are read as CSimpleModelInfo.
bool CGlass::IsGlassObject(const CEntity* entity)
{
    if (!entity || !entity->IsObject() || !entity->m_flags.usesCollision)
        return false;
    const CBaseModelInfo* info = CModelInfo::GetModelInfo(entity->m_modelIndex);
    if (!info || (info->m_type != MITYPE_SIMPLE && info->m_type != MITYPE_TIME))
        return false;
    return (static_cast<const CSimpleModelInfo*>(info)->m_flags & kGlassModelFlags) != 0;
}

// The first hit only cracks the pane. Each later one has a one in four chance of shattering it,
// and with an impulse of 0 that is the soft kind, whose pieces let go outward from the hit point.
void CGlass::HitGlassObject(CEntity* entity, float x, float y, float z)
{
    if (!IsGlassObject(entity))
        return;
    CObject* object = static_cast<CObject*>(entity);
    if (!object->m_objectFlags.glassCracked) {
        GlassSound(kGlassSoundCrack, object->GetPosition());
        object->m_objectFlags.glassCracked = 1;
        return;
    }
    if ((GetRandomNumber() & 3) == 2)
        ShatterWindow(object, false, 0.0f, CVector(0.0f, 0.0f, 0.0f), CVector(x, y, z));
}

// Impulses up to 50 do nothing, and stronger ones crack the pane but never shatter it. Model flags
// are not looked at here, so the caller decides what counts as glass.
void CGlass::OnSoftHit(CObject* object, float impulse)
{
    if (!object || impulse <= 50.0f || !object->m_flags.usesCollision || object->m_objectFlags.glassCracked)
        return;
    GlassSound(kGlassSoundCrack, object->GetPosition());
    object->m_objectFlags.glassCracked = 1;
}

void CGlass::OnExplosion(CObject* object, const CVector& centre)
{
    if (!object || !object->m_flags.usesCollision)
        return;
    // Within 10 units the pane shatters as a single cell, its pieces thrown away from the blast at
    // 0.3 whatever the distance: at d = 5 the vector is scaled by 0.06. From 10 to below 30 it
    // cracks without a sound, and beyond that nothing happens.
    const CVector away = object->GetPosition() - centre;
    const float d = away.Magnitude();
    if (d < 10.0f) {
        // A blast at the very centre pushes nowhere.
        const CVector velocity = d > 0.0f ? away * (0.3f / d) : CVector(0.0f, 0.0f, 0.0f);
        ShatterWindow(object, true, 10000.0f, velocity, object->GetPosition());
    } else if (d < 30.0f) {
        object->m_objectFlags.glassCracked = 1;
    }
}

void CGlass::ShatterWindow(CObject* object, bool single, float impulse, const CVector& velocity, const CVector& point)
{
    if (!object || object->m_objectFlags.glassShattered)
        return;
    object->m_objectFlags.glassCracked = 1;
    const CColModel* col = object->GetColModel();
    // Only a collision model of exactly two triangles releases pieces and a sound; other objects
    // are just marked shattered and hidden below. An impulse above 300 selects type 0, whose
    // pieces all fall at once.
    if (col && col->numTriangles == 2) {
        const bool hard = impulse > 300.0f;
        GlassBreakPane(object, *col, hard ? kGlassSoundShatterHard : kGlassSoundShatter, hard ? 0 : 1, single,
                       velocity, point);
    }
    GlassSetShattered(object);
}

// The slot is returned without being claimed, so the caller must set active before asking again or
// it gets the same one. Null means the pool is full.
CGlassPiece* CGlass::FindFreePiece()
{
    for (CGlassPiece& piece : ms_pieces)
        if (!piece.active)
            return &piece;
    return nullptr;
}

int32_t CGlass::ActivePieces()
{
    int32_t n = 0;
    for (const CGlassPiece& piece : ms_pieces)
        n += piece.active ? 1 : 0;
    return n;
}

void CGlass::GeneratePieces(int32_t type, bool single, const CVector& base, const CVector& up, const CVector& across,
                            const CVector& velocity, const CVector& point, float push)
{
    const float height = up.Magnitude(), width = across.Magnitude();
    // Adding 0.75 before truncation starts a second row at height 1.25 and a third at 2.25, where
    // the cap holds. A height of 2.0 gives 2 rows of 1.0 each. The largest pane makes 3 x 3 x 5 =
    // 45 pieces.
    int32_t rows = std::min(3, static_cast<int32_t>(std::max(height + 0.75f, 1.0f)));
    int32_t columns = std::min(3, static_cast<int32_t>(std::max(width + 0.75f, 1.0f)));
    if (single)
        rows = columns = 1;
    if (rows <= 0 || columns <= 0)
        return;
    const float h = height / float(rows), w = width / float(columns);
    const CVector upUnit = GlassUnit(up), acrossUnit = GlassUnit(across);
    bool found = false;
    // The ground is looked up once, under the base corner, and shared by all pieces of the pane;
    // if none is found they land 2 units below the base.
    float ground = CWorld::FindGroundZFor3DCoord(base.x, base.y, base.z, &found);
    if (!found)
        ground = base.z - 2.0f;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (int32_t i = 0; i < rows; ++i) {
        for (int32_t j = 0; j < columns; ++j) {
            for (int32_t k = 0; k < kShapes; ++k) {
                CGlassPiece* piece = FindFreePiece();
                // With the pool full the piece is dropped; pieces already falling are not
                // replaced.
                if (!piece)
                    continue;
                // The cell's origin plus the shape's centroid scaled to the cell. With width 2 in
                // 2 columns, column 1 and shape 0 give 0.133 + 1 = 1.133 units along the bottom
                // edge.
                piece->position = base + acrossUnit * (w * ms_centroids[k][0] + width * float(j) / float(columns)) +
                                  upUnit * (h * ms_centroids[k][1] + height * float(i) / float(rows));
                // From -64 to 63, which scatters the sideways velocity by up to 0.096.
                const int32_t r1 = (GetRandomNumber() & 127) - 64;
                const int32_t r2 = (GetRandomNumber() & 127) - 64;
                piece->velocity = CVector(velocity.x + float(r1) * 0.0015f, velocity.y + float(r2) * 0.0015f,
                                          velocity.z);
                if (push != 0.0f)
                    piece->velocity += GlassUnit(piece->position - point) * push;
                // Type 1 delays each piece by 100 ms per unit from the hit point, so one 1.5 units
                // away lets go after 150 ms and the break spreads outward.
                piece->startTime =
                    type == 1 ? now + static_cast<uint32_t>((piece->position - point).Magnitude() * 100.0f) : now;
                piece->groundZ = ground;
                piece->active = true;
            }
        }
    }
}

void CGlass::HitGlassAtPoint(CEntity*, float x, float y, float z, float radius)
{
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    // At most one effective point hit per second. Testing now against the last time first keeps
    // the unsigned subtraction from wrapping if the clock has gone back.
    if (gGlassPointBroken && now >= gGlassLastPointBreak && now - gGlassLastPointBreak < 1000)
        return;
    CObjectPool* pool = CPools::GetObjectPool();
    if (!pool)
        return;
    const CVector point(x, y, z);
    for (int32_t slot = pool->GetSize() - 1; slot >= 0; --slot) {
        CObject* object = pool->GetSlot(slot);
        if (!IsGlassObject(object))
            continue;
        CColModel* col = object->GetColModel();
        if (!col || col->numTriangles <= 1 || !col->vertices)
            continue;
        // The vertices are in the model's own space, so the point is brought there by removing the
        // position and applying the transposed, that is inverse, rotation. The radius is used
        // unscaled.
        const CVector local = Multiply3x3Transposed(point - object->GetPosition(), object->m_matrix);
        // Must come before trianglePlanes is read; a model that still has no planes afterwards is
        // skipped.
        col->EnsureTrianglePlanes();
        if (!col->trianglePlanes)
            continue;
        CColSphere sphere;
        sphere.Set(radius, local, 0, 0);
        bool touched = false;
        for (int32_t i = 0; i < col->numTriangles && !touched; ++i)
            touched = CCollision::TestSphereTriangle(sphere, col->vertices, col->triangles[i], col->trianglePlanes[i]);
        if (!touched)
            continue;
        // The time is checked only on entry, so one call can still affect several panes within the
        // radius. A mere crack starts the one-second wait too.
        gGlassLastPointBreak = now;
        gGlassPointBroken = true;
        // An uncracked pane only cracks, and a later hit breaks it. This path calls GlassBreakPane
        // directly, so models with more than two triangles release pieces here as well.
        if (object->m_objectFlags.glassCracked) {
            GlassBreakPane(object, *col, kGlassSoundShatter, 1, false, CVector(0.0f, 0.0f, 0.0f), point);
            GlassSetShattered(object);
        } else {
            GlassSound(kGlassSoundCrack, object->GetPosition());
            object->m_objectFlags.glassCracked = 1;
        }
    }
}
