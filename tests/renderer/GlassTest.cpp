// Breakable glass: a pane's cells and pieces, the blast ranges, bullets cracking then
// shattering, blows at a point once a second, the delayed fall of a soft shattering,
// pieces breaking on the ground, and bodies cracking or smashing a pane.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "src/core/Timer.h"
#include "src/renderer/Glass.h"
#include "src/renderer/Particle.h"
#include "src/world/Object.h"
#include "streaming/ColPoint.h"
#include "tests/world/WorldTestSupport.h"

namespace {

std::vector<int32_t> gGlassSounds;

class Glass : public WorldFixture
{
protected:
    Glass()
    {
        CTimer::Initialise();
        CTimer::SetTimeInMilliseconds(100000);
        CGlass::Initialise();
        gGlassSounds.clear();
        CObject::ms_services.playScriptSound = [](int32_t sound, const CVector&) { gGlassSounds.push_back(sound); };
        model->m_flags |= 0x2000;
        SetPane(1.0f, 1.0f);
    }
    ~Glass() override
    {
        for (CObject* object : made)
            delete object;
        col.Clear();
        CGlass::Shutdown();
        CObject::ResetServices();
        CTimer::Initialise();
    }

    // A pane of width w along x and height h along z, from its origin.
    void SetPane(float w, float h)
    {
        col.Clear();
        col.ownsArrays = false;
        pane[0] = CVector(0.0f, 0.0f, 0.0f);
        pane[1] = CVector(w, 0.0f, 0.0f);
        pane[2] = CVector(w, 0.0f, h);
        pane[3] = CVector(0.0f, 0.0f, h);
        col.vertices = pane;
        col.triangles = triangles;
        col.numTriangles = 2;
        SetBox(CVector(0.0f, -0.1f, 0.0f), CVector(w, 0.1f, h));
    }
    CObject* MakePane(float x = 10.0f, float y = 20.0f, float z = 5.0f)
    {
        CObject* object = new CObject(kBoxModel, false);
        object->SetPosition(CVector(x, y, z));
        object->m_flags.usesCollision = 1;
        object->m_flags.isVisible = 1;
        made.push_back(object);
        return object;
    }
    static bool Shattered(const CObject* o)
    {
        return o->m_objectFlags.glassShattered && !o->m_flags.usesCollision && !o->m_flags.isVisible;
    }

    CVector pane[4];
    CColTriangle triangles[2] = {{0, 1, 2, 0}, {0, 2, 3, 0}};
    std::vector<CObject*> made;
};

TEST_F(Glass, APaneBreaksIntoUpToThreeByThreeCellsOfFivePieces)
{
    struct Case {
        float w, h, impulse;
        int32_t pieces, sound;
    };
    const Case cases[] = {
        {2.3f, 1.0f, 500.0f, 15, 57},  // 3 by 1 cells, hard
        {10.0f, 10.0f, 100.0f, 45, 58},  // 3 by 3 fill the table, soft
        {0.2f, 0.2f, 500.0f, 5, 57},
    };
    for (const Case& c : cases) {
        CGlass::Initialise();
        gGlassSounds.clear();
        SetPane(c.w, c.h);
        CObject* object = MakePane();
        CGlass::ShatterWindow(object, false, c.impulse, CVector(0.0f, 0.0f, 0.0f), object->GetPosition());
        EXPECT_EQ(CGlass::ActivePieces(), c.pieces) << c.w;
        EXPECT_EQ(gGlassSounds, std::vector<int32_t>{c.sound}) << c.w;
        EXPECT_TRUE(Shattered(object)) << c.w;
        // No ground below: the pieces break 2 under the pane's foot.
        EXPECT_FLOAT_EQ(CGlass::ms_pieces[0].groundZ, 3.0f);
    }
    // The 2.3 by 1 pane: the first piece sits at its shape's centroid in the first cell.
    CGlass::Initialise();
    SetPane(2.3f, 1.0f);
    CObject* object = MakePane();
    CGlass::ShatterWindow(object, false, 500.0f, CVector(0.0f, 0.0f, 0.0f), CVector(100.0f, 100.0f, 100.0f));
    const float cellWidth = 2.3f / 3.0f;
    ExpectNear(CGlass::ms_pieces[0].position, CVector(10.0f + cellWidth * (0.4f / 3.0f), 20.0f, 5.0f + 0.5f), "first",
               1e-4f);
    ExpectNear(CGlass::ms_pieces[5].position,
               CVector(10.0f + cellWidth * (0.4f / 3.0f) + cellWidth, 20.0f, 5.0f + 0.5f), "second cell", 1e-4f);

    // A second shattering of the same pane does nothing.
    gGlassSounds.clear();
    CGlass::ShatterWindow(object, false, 500.0f, CVector(0.0f, 0.0f, 0.0f), object->GetPosition());
    EXPECT_TRUE(gGlassSounds.empty());
    EXPECT_EQ(CGlass::ActivePieces(), 15);
}

TEST_F(Glass, ABlastShattersNearPanesIntoOneCellAndCracksFartherOnes)
{
    ASSERT_NE(CWorld::ms_areaEffectServices.glassReactToExplosion, nullptr) << "the blasts reach the glass";
    struct Case {
        float distance;
        bool cracked, shattered;
        int32_t pieces;
    };
    const Case cases[] = {{5.0f, true, true, 5}, {20.0f, true, false, 0}, {40.0f, false, false, 0}};
    SetPane(2.0f, 2.0f);
    for (const Case& c : cases) {
        CGlass::Initialise();
        gGlassSounds.clear();
        CObject* object = MakePane();
        CWorld::ms_areaEffectServices.glassReactToExplosion(object, object->GetPosition() - CVector(c.distance, 0, 0));
        EXPECT_EQ(static_cast<bool>(object->m_objectFlags.glassCracked), c.cracked) << c.distance;
        EXPECT_EQ(Shattered(object), c.shattered) << c.distance;
        EXPECT_EQ(CGlass::ActivePieces(), c.pieces) << c.distance;
        if (c.shattered) {
            EXPECT_EQ(gGlassSounds, std::vector<int32_t>{57});
            // Away from the blast at 0.3, pushed 0.1 from the pane's origin, plus a random
            // scatter of at most 64 x 0.0015.
            const CGlassPiece& piece = CGlass::ms_pieces[0];
            CVector out = piece.position - object->GetPosition();
            out.Normalise();
            EXPECT_NEAR(piece.velocity.x - 0.1f * out.x, 0.3f, 0.0965f);
            EXPECT_FLOAT_EQ(piece.velocity.z, 0.1f * out.z);
        } else {
            EXPECT_TRUE(gGlassSounds.empty());
        }
    }
    // A blast at the pane's very origin shatters it without a push made of nothing.
    CGlass::Initialise();
    CObject* object = MakePane();
    CGlass::OnExplosion(object, object->GetPosition());
    EXPECT_TRUE(Shattered(object));
    for (const CGlassPiece& piece : CGlass::ms_pieces) {
        if (piece.active) {
            EXPECT_TRUE(std::isfinite(piece.velocity.x) && std::isfinite(piece.position.x));
        }
    }
}

TEST_F(Glass, ABulletCracksAPaneAndLaterBulletsShatterItOneTimeInFour)
{
    CObject* object = MakePane();
    CGlass::HitGlassObject(object, 10.5f, 20.0f, 5.5f);
    EXPECT_TRUE(object->m_objectFlags.glassCracked);
    EXPECT_FALSE(object->m_objectFlags.glassShattered);
    EXPECT_EQ(gGlassSounds, std::vector<int32_t>{59});

    // Many cracked panes, one shot each.
    int32_t shattered = 0;
    constexpr int32_t kPanes = 200;
    for (int32_t i = 0; i < kPanes; ++i) {
        CGlass::Initialise();
        CObject* cracked = MakePane();
        cracked->m_objectFlags.glassCracked = 1;
        CGlass::HitGlassObject(cracked, 10.5f, 20.0f, 5.5f);
        shattered += Shattered(cracked) ? 1 : 0;
        made.pop_back();
        delete cracked;
    }
    EXPECT_GT(shattered, kPanes / 8);
    EXPECT_LT(shattered, kPanes * 3 / 8);

    // A pane without collision, and an object that is not glass, are left alone.
    gGlassSounds.clear();
    CObject* loose = MakePane();
    loose->m_flags.usesCollision = 0;
    CGlass::HitGlassObject(loose, 0, 0, 0);
    model->m_flags &= ~0x2000;
    CObject* plain = MakePane();
    CGlass::HitGlassObject(plain, 0, 0, 0);
    EXPECT_FALSE(loose->m_objectFlags.glassCracked || plain->m_objectFlags.glassCracked);
    EXPECT_TRUE(gGlassSounds.empty());
}

TEST_F(Glass, BlowsAtAPointCrackThenShatterAtMostOnceASecondAndPiecesFallByDistance)
{
    SetPane(3.0f, 1.0f);
    CObject* object = MakePane();
    const CVector hit(10.5f, 20.0f, 5.5f);
    CGlass::HitGlassAtPoint(nullptr, hit.x, hit.y, hit.z, 0.3f);
    EXPECT_TRUE(object->m_objectFlags.glassCracked);
    EXPECT_EQ(gGlassSounds, std::vector<int32_t>{59});

    // Half a second later: ignored.
    CTimer::SetTimeInMilliseconds(100500);
    CGlass::HitGlassAtPoint(nullptr, hit.x, hit.y, hit.z, 0.3f);
    EXPECT_FALSE(object->m_objectFlags.glassShattered);
    EXPECT_EQ(gGlassSounds.size(), 1u);

    // A blow that misses the pane changes nothing and does not start the second.
    CTimer::SetTimeInMilliseconds(101000);
    CGlass::HitGlassAtPoint(nullptr, hit.x, hit.y + 2.0f, hit.z, 0.3f);
    EXPECT_FALSE(object->m_objectFlags.glassShattered);

    CGlass::HitGlassAtPoint(nullptr, hit.x, hit.y, hit.z, 0.3f);
    EXPECT_TRUE(Shattered(object));
    EXPECT_EQ(gGlassSounds, (std::vector<int32_t>{59, 58}));
    ASSERT_EQ(CGlass::ActivePieces(), 15);
    // A soft shattering: each piece waits 100 ms per unit from the blow.
    for (const CGlassPiece& piece : CGlass::ms_pieces) {
        if (!piece.active)
            continue;
        const float distance = (piece.position - hit).Magnitude();
        EXPECT_EQ(piece.startTime, 101000u + static_cast<uint32_t>(distance * 100.0f));
    }
}

TEST_F(Glass, AFallingPieceBreaksOnTheGroundWithASoundAndFourShards)
{
    CParticle::ResetPool();
    CTimer::SetTimeStep(1.0f);
    CGlassPiece* piece = CGlass::FindFreePiece();
    ASSERT_NE(piece, nullptr);
    piece->position = CVector(1.0f, 2.0f, 1.0f);
    piece->velocity = CVector(0.0f, 0.0f, 0.0f);
    piece->groundZ = 0.0f;
    piece->startTime = 100250;
    piece->active = true;
    const int32_t shardsBefore = CParticle::ActiveCount(64);

    CGlass::Update();  // waiting
    EXPECT_FLOAT_EQ(piece->position.z, 1.0f);
    CTimer::SetTimeInMilliseconds(100250);
    int32_t frames = 0;
    while (piece->active && frames < 100) {
        CGlass::Update();
        ++frames;
    }
    EXPECT_FALSE(piece->active);
    // z after n frames: 1 - 0.02 * n (n - 1) / 2 falls below 0 at n = 11.
    EXPECT_EQ(frames, 11);
    EXPECT_EQ(gGlassSounds, std::vector<int32_t>{60});
    EXPECT_EQ(CParticle::ActiveCount(64) - shardsBefore, 4);
    CParticle::ResetPool();
}

TEST_F(Glass, ABodyCracksAPaneBelowItsStrengthAndSmashesItAbove)
{
    struct Case {
        const char* name;
        float uprootLimit;
        bool shattered;
        std::vector<int32_t> sounds;
    };
    const Case cases[] = {
        {"soft", 1.0e6f, false, {59}},
        {"hard", 10.0f, true, {58}},  // 100 mass x 1 speed with no elasticity: impulse 100
    };
    for (const Case& c : cases) {
        CGlass::Initialise();
        gGlassSounds.clear();
        CObject* glass = MakePane(2.0f, 0.0f, 0.0f);
        glass->m_uprootLimit = c.uprootLimit;
        glass->m_collisionDamageEffect = 0;
        glass->SetIsStatic(true);
        CPhysical body;
        body.SetType(ENTITY_TYPE_VEHICLE);
        body.m_mass = body.m_turnMass = 100.0f;
        body.m_elasticity = 0.0f;
        body.m_moveSpeed = CVector(1.0f, 0.0f, 0.0f);
        CColPoint contact{};
        contact.point = body.GetPosition();
        contact.normal = CVector(-1.0f, 0.0f, 0.0f);
        float impulseA = 0.0f, impulseB = 0.0f;
        body.ApplyCollision(glass, contact, impulseA, impulseB);
        EXPECT_EQ(Shattered(glass), c.shattered) << c.name;
        EXPECT_TRUE(glass->m_objectFlags.glassCracked) << c.name;
        EXPECT_EQ(gGlassSounds, c.sounds) << c.name;
        EXPECT_TRUE(glass->m_flags.isStatic) << c.name << ": a pane never comes loose";
    }
}

}  // namespace
