/*
 * Builds a small textured, skinned and animated clump and turns clumps and texture dictionaries
 * into bytes and back. makeTexture and makeGeometry supply the parts that makeClump hangs on a
 * frame tree, with contents computed from indices so that the same arguments give the same bytes.
 * The write helpers also check the announced stream size against what was written, and the read
 * helpers find the chunk and bound it before calling the engine's reader. The engine must be open,
 * with attachAllPlugins called before that, since the samples use skin, hierarchy and material
 * effect data.
 */
#pragma once
// Sample objects for the stream tests and deep comparisons of what comes back.

#include "platform/rw/Camera.h"
#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace rwtest {

// Call this from attachPlugins, between engine init and open. A failed assertion returns from this
// function only, so the caller goes on.
inline void attachAllPlugins()
{
    ASSERT_TRUE(rw::HAnimHierarchy::pluginAttach());
    ASSERT_TRUE(rw::Skin::pluginAttach());
    ASSERT_TRUE(rw::MatFX::pluginAttach());
    ASSERT_TRUE(rw::Anisotropy::pluginAttach());
    ASSERT_TRUE(rw::World::pluginAttach());
}

// A texture of the given format whose level bytes count up from `seed`.
inline rw::Texture* makeTexture(const char* name, int32_t format, int w, int h, uint8_t seed)
{
    rw::Raster* r = rw::Raster::create(w, h, 0, format | rw::Raster::TEXTURE);
    if (!r)
        return nullptr;
    for (int l = 0; l < r->getNumLevels(); l++) {
        uint8_t* p = r->lock(l, rw::Raster::LOCKWRITE);
        // While a level is locked, stride and height describe that level, so this bound covers
        // exactly its bytes. The values wrap at 256; seed 3 gives 3, 10, 17 and so on in level 0.
        for (int i = 0; i < r->stride * r->height; i++)
            p[i] = uint8_t(seed + i * 7 + l);
        r->unlock(l);
    }
    rw::Texture* t = rw::Texture::create(r);
    t->setName(name);
    t->setMaskName("");
    t->setFilter(rw::Texture::LINEARMIPLINEAR);
    t->setAddressU(rw::Texture::CLAMP);
    return t;
}

inline rw::Geometry* makeGeometry(int numVerts, bool skinned, rw::Texture* tex)
{
    using namespace rw;
    // The triangles run along the vertices like a strip, so 6 vertices give 4 triangles, the last
    // using 3, 4 and 5. At least 3 vertices are needed to get one.
    int numTris = numVerts - 2;
    Geometry* g = Geometry::create(numVerts, numTris,
                                   Geometry::PRELIT | Geometry::NORMALS | Geometry::LIGHT | Geometry::MODULATE |
                                       Geometry::POSITIONS,
                                   2);
    for (int v = 0; v < numVerts; v++) {
        g->morphTargets[0].vertices[v] = {float(v), float(v % 3) * 0.5f, -float(v) * 0.25f};
        g->morphTargets[0].normals[v] = normalize({0.1f * v, 1, 0.2f});
        g->colors[v] = {uint8_t(v * 10), uint8_t(200 - v), 7, uint8_t(255 - v)};
        g->texCoords[0][v] = {v * 0.1f, 1 - v * 0.1f};
        g->texCoords[1][v] = {v * 0.3f, v * 0.2f};
    }
    for (int t = 0; t < numTris; t++)
        g->triangles[t] = {{uint16_t(t), uint16_t(t + 1), uint16_t(t + 2)}, uint16_t(t % 2)};
    Material* plain = Material::create();
    plain->color = {10, 20, 30, 255};
    plain->surfaceProps = {0.5f, 0.25f, 0.75f};
    Material* textured = Material::create();
    textured->color = {255, 255, 0, 128};
    textured->setTexture(tex);
    MatFX::setEffects(textured, MatFX::ENVMAP);
    MatFX::setEnvCoefficient(textured, 0.8f);
    MatFX::setEnvTexture(textured, tex);
    // The order fixes the indices: plain becomes material 0 and textured material 1, the two
    // values that t % 2 gave the triangles above.
    g->addMaterial(plain);
    g->addMaterial(textured);
    // Drops only the creator's reference; the geometry's material list keeps both alive.
    plain->destroy();
    textured->destroy();
    g->calculateBoundingSphere();
    g->buildMeshes();
    if (skinned) {
        Skin* s = Skin::create(3, 2, numVerts);
        s->numWeights = 2;
        for (int b = 0; b < 3; b++) {
            s->inverseMatrices[b].setIdentity();
            s->inverseMatrices[b].translate({0, float(-b), 0}, COMBINEREPLACE);
        }
        // Each vertex has four slots, of which the first two are filled. Vertex 4 gets bones 1 and
        // 2 with weights 0.75 and 0.25, which add up to 1, and the remainder keeps the indices
        // below the 3 bones.
        for (int v = 0; v < numVerts; v++) {
            s->indices[v * 4] = uint8_t(v % 3);
            s->indices[v * 4 + 1] = uint8_t((v + 1) % 3);
            s->weights[v * 4] = 0.75f;
            s->weights[v * 4 + 1] = 0.25f;
        }
        s->usedBones[0] = 0;
        s->usedBones[1] = 2;
        Skin::set(g, s);
    }
    return g;
}

// root -> (body -> (arm), leg); a hierarchy of three nodes on the root; one skinned
// atomic on body, one plain on leg sharing nothing.
inline rw::Clump* makeClump(rw::Texture* tex)
{
    using namespace rw;
    Clump* c = Clump::create();
    Frame* root = Frame::create();
    Frame* body = Frame::create();
    Frame* arm = Frame::create();
    Frame* leg = Frame::create();
    root->addChild(leg);
    root->addChild(body);
    body->addChild(arm);
    // The replacing translation has to come first: placed after the rotation it would discard it.
    body->translate({0, 1, 0}, COMBINEREPLACE);
    body->rotate({0, 0, 1}, 30, COMBINEPOSTCONCAT);
    arm->translate({0.5f, 0, 0}, COMBINEREPLACE);
    leg->translate({0, -1, 0}, COMBINEREPLACE);
    // These ids match the node ids of the hierarchy created below. The leg frame gets none, so the
    // tree has four frames but three nodes.
    HAnimHierarchy::setId(root, 0);
    HAnimHierarchy::setId(body, 1);
    HAnimHierarchy::setId(arm, 2);
    int32_t ids[3] = {0, 1, 2};
    int32_t flags[3] = {HAnimHierarchy::PUSH, 0, HAnimHierarchy::POP};
    HAnimHierarchy::set(root, HAnimHierarchy::create(3, flags, ids, HAnimHierarchy::UPDATEMODELLINGMATRICES));
    c->setFrame(root);

    Atomic* skinned = Atomic::create();
    Geometry* g1 = makeGeometry(6, true, tex);
    skinned->setGeometry(g1, 0);
    // The atomic holds its own reference by now, so the geometry goes away together with the
    // atomic.
    g1->destroy();
    skinned->setFrame(body);
    MatFX::enableEffects(skinned);
    c->addAtomic(skinned);

    Atomic* plain = Atomic::create();
    // Without a texture the second material still gets its environment map effect, but with null
    // textures.
    Geometry* g2 = makeGeometry(4, false, nullptr);
    plain->setGeometry(g2, 0);
    g2->destroy();
    plain->setFrame(leg);
    plain->setFlags(Atomic::RENDER);
    c->addAtomic(plain);
    return c;
}

// The result starts with the clump's own 12-byte chunk header, which the size from streamGetSize
// includes. Opening with a null buffer makes the stream grow its own storage, so the bytes are
// copied out before it closes.
inline std::vector<uint8_t> clumpBytes(rw::Clump* c)
{
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    EXPECT_TRUE(c->streamWrite(&s));
    EXPECT_EQ(s.dataLength(), c->streamGetSize());
    return {s.data(), s.data() + s.dataLength()};
}

inline std::vector<uint8_t> dictBytes(rw::TexDictionary* d)
{
    rw::StreamMemory s;
    s.open(nullptr, 0, rw::STREAMWRITE);
    EXPECT_TRUE(d->streamWrite(&s));
    EXPECT_EQ(s.dataLength(), d->streamGetSize());
    return {s.data(), s.data() + s.dataLength()};
}

// Reads a clump chunk from the bytes: null when anything fails.
inline rw::Clump* readClump(const std::vector<uint8_t>& bytes)
{
    rw::StreamMemory s;
    s.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
    uint32_t length;
    if (!rw::findChunk(&s, rw::ID_CLUMP, &length, nullptr))
        return nullptr;
    // The scope keeps the reader inside this chunk and must stay alive during the read. Being
    // declared after the stream, it is also destroyed before it.
    rw::ChunkScope scope(&s, length);
    if (!scope.fits())
        return nullptr;
    return rw::Clump::streamRead(&s);
}

inline rw::TexDictionary* readDict(const std::vector<uint8_t>& bytes)
{
    rw::StreamMemory s;
    s.open(bytes.data(), uint32_t(bytes.size()), rw::STREAMREAD);
    uint32_t length;
    if (!rw::findChunk(&s, rw::ID_TEXDICTIONARY, &length, nullptr))
        return nullptr;
    rw::ChunkScope scope(&s, length);
    // A chunk that claims more bytes than the stream has left is turned down before the dictionary
    // reader sees it.
    if (!scope.fits())
        return nullptr;
    return rw::TexDictionary::streamRead(&s);
}

}  // namespace rwtest
