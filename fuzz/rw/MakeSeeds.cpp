// Writes a small valid clump, geometry and texture dictionary into the corpus folder
// named on the command line, so fuzzing starts from streams that read.

#include "fuzz/rw/FuzzEngine.h"

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/HAnim.h"
#include "platform/rw/MatFX.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Skin.h"
#include "platform/rw/Stream.h"

#include <cstdio>
#include <string>
#include <sys/stat.h>

using namespace rw;

namespace {

// Builds a texture whose levels are all filled with a known pattern; a format without MIPMAP is
// handled by the same loop. The caller receives the texture.
Texture* makeTexture(const char* name, int32 format, int32 w, int32 h)
{
    Raster* r = Raster::create(w, h, 0, format | Raster::TEXTURE);
    for (int32 l = 0; l < r->getNumLevels(); l++) {
        uint8* p = r->lock(l, Raster::LOCKWRITE);
        // The pattern wraps at 256: byte 20 of level 0 is 260, stored as 4. Adding the level
        // number makes the same offset differ between levels.
        for (int32 i = 0; i < r->stride * r->height; i++)
            p[i] = uint8(i * 13 + l);
        r->unlock(l);
    }
    Texture* t = Texture::create(r);
    t->setName(name);
    return t;
}

// Five vertices and three overlapping triangles with two materials, the second carrying the
// texture both as its base and as its environment map. The caller owns the result and must destroy
// it.
Geometry* makeGeometry(Texture* tex, bool skinned)
{
    Geometry* g = Geometry::create(5, 3, Geometry::PRELIT | Geometry::NORMALS | Geometry::TEXTURED | Geometry::POSITIONS);
    for (int32 v = 0; v < 5; v++) {
        g->morphTargets[0].vertices[v] = {float(v), float(v * v) * 0.1f, 1};
        g->morphTargets[0].normals[v] = {0, 0, 1};
        g->colors[v] = {uint8(v * 40), 10, 20, 255};
        g->texCoords[0][v] = {v * 0.2f, 0.5f};
    }
    // Triangles are 0-1-2, 1-2-3 and 2-3-4, so the highest index, t + 2 = 4, is the last of the
    // five vertices. The materials alternate 0, 1, 0, which relies on a being added before b
    // below.
    for (int32 t = 0; t < 3; t++)
        g->triangles[t] = {{uint16(t), uint16(t + 1), uint16(t + 2)}, uint16(t & 1)};
    Material* a = Material::create();
    Material* b = Material::create();
    b->setTexture(tex);
    MatFX::setEffects(b, MatFX::ENVMAP);
    MatFX::setEnvTexture(b, tex);
    g->addMaterial(a);
    g->addMaterial(b);
    // The geometry keeps the materials it was given; only the references from create are dropped
    // here.
    a->destroy();
    b->destroy();
    g->calculateBoundingSphere();
    if (skinned) {
        // The last argument has to match the geometry's five vertices, as the loop below fills one
        // entry for each.
        Skin* s = Skin::create(2, 2, 5);
        // Each vertex has four index and weight slots, and only the first is filled, with full
        // weight. Vertex 3 writes slot 12 with bone 1; the bones run 0, 1, 0, 1, 0.
        for (int32 v = 0; v < 5; v++) {
            s->indices[v * 4] = uint8(v & 1);
            s->weights[v * 4] = 1;
        }
        s->usedBones[1] = 1;
        Skin::set(g, s);
    }
    return g;
}

// The write callback takes an untyped object so that one function serves all three types; it runs
// only if the file opened.
bool save(const std::string& path, bool (*write)(void*, Stream*), void* object)
{
    StreamFile f;
    return f.open(path.c_str(), STREAMWRITE) && write(object, &f);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: fuzz_rw_seeds <corpus folder>\n");
        return 2;
    }
    std::string dir = argv[1];
    mkdir(dir.c_str(), 0755);
    rwfuzz::startEngine();

    TexDictionary* dict = TexDictionary::create();
    // The dictionary's first texture is also the one the geometry's second material uses; the
    // second is there to give the stream a mipmapped raster.
    Texture* tex = dict->add(makeTexture("seed", Raster::C8888, 4, 4));
    dict->add(makeTexture("mips", Raster::C565 | Raster::MIPMAP, 4, 2));
    Anisotropy::setMaxAnisotropy(tex, 2);

    Clump* clump = Clump::create();
    Frame* root = Frame::create();
    Frame* child = Frame::create();
    root->addChild(child);
    child->translate({0, 1, 0}, COMBINEREPLACE);
    HAnimHierarchy::setId(root, 0);
    HAnimHierarchy::setId(child, 1);
    // These ids repeat the ones set on the two frames above, 0 for the root and 1 for the child,
    // which is how hierarchy nodes and frames are paired.
    int32 ids[2] = {0, 1};
    int32 flags[2] = {0, HAnimHierarchy::POP};
    HAnimHierarchy::set(root, HAnimHierarchy::create(2, flags, ids, 0));
    clump->setFrame(root);
    Atomic* atomic = Atomic::create();
    Geometry* g = makeGeometry(tex, true);
    atomic->setGeometry(g, 0);
    atomic->setFrame(child);
    MatFX::enableEffects(atomic);
    clump->addAtomic(atomic);

    // The chain stops at the first failure, so later files are then not written and the exit code
    // is 1. Each lambda casts back to the type of the object passed beside it.
    bool ok = save(dir + "/clump.bin", [](void* o, Stream* s) { return static_cast<Clump*>(o)->streamWrite(s); }, clump) &&
              save(dir + "/geometry.bin",
                   [](void* o, Stream* s) { return static_cast<Geometry*>(o)->streamWrite(s); }, g) &&
              save(dir + "/texdictionary.bin",
                   [](void* o, Stream* s) { return static_cast<TexDictionary*>(o)->streamWrite(s); }, dict);
    // Drops the reference from makeGeometry, kept until now because the geometry is also saved on
    // its own.
    g->destroy();
    clump->destroy();
    dict->destroy();
    return ok ? 0 : 1;
}
