#pragma once
// Materials and geometries. A geometry holds triangles, per-vertex prelit colours and
// texture-coordinate sets, morph targets (positions and normals with a bounding
// sphere), a material list, the mesh header built from its triangles (one mesh per
// material) and, once a platform instanced it, that platform's instance data.

#include "platform/rw/Core.h"

namespace rw {

class Stream;
struct Texture;
struct InstanceDataHeader;

struct SurfaceProperties {
    float32 ambient;
    float32 specular;
    float32 diffuse;
};

struct Material {
    Texture* texture;  // one reference held
    RGBA color;
    SurfaceProperties surfaceProps;
    int32 refCount;

    static Material* create();  // white, surface properties (1, 1, 1), no texture
    void destroy();             // drops one reference
    void addRef() { refCount++; }
    Material* clone();
    // Takes a reference of the new texture and drops the old one.
    Material* setTexture(Texture* tex);

    // The material chunk body after its header; null (error) when malformed.
    static Material* streamRead(Stream* stream);
    bool streamWrite(Stream* stream);  // whole chunk
    uint32 streamGetSize();
};

struct Triangle {
    uint16 v[3];
    uint16 matId;
};

struct MorphTarget {
    Sphere boundingSphere;
    V3d* vertices;  // null when the geometry has no positions (or released them)
    V3d* normals;
};

struct Mesh {
    uint16* indices;
    uint32 numIndices;
    Material* material;
};

struct MeshHeader {
    enum : uint32 { TRISTRIP = 1 };
    uint32 flags;
    uint16 serialNum;  // changes whenever the meshes are rebuilt
    uint16 numMeshes;
    uint32 totalIndices;
    Mesh* meshes;
};

struct Geometry {
    enum Flags : uint32 {
        TRISTRIP = 0x01,
        POSITIONS = 0x02,
        TEXTURED = 0x04,
        PRELIT = 0x08,
        NORMALS = 0x10,
        LIGHT = 0x20,
        MODULATE = 0x40,
        TEXTURED2 = 0x80,
        NATIVE = 0x01000000,
    };
    // What a lock names; also the locked-since-instancing bits.
    enum LockFlags : uint32 {
        LOCKPOLYGONS = 0x01,
        LOCKVERTICES = 0x02,
        LOCKNORMALS = 0x04,
        LOCKPRELIGHT = 0x08,
        LOCKTEXCOORDS = 0x10,  // set n: 0x10 << n
        LOCKTEXCOORDSALL = 0xFF0,
        LOCKALL = 0xFFF,
    };
    enum { MAXTEXCOORDSETS = 8 };

    uint32 flags;
    int32 numTriangles;
    int32 numVertices;
    int32 numMorphTargets;
    int32 numTexCoordSets;
    Triangle* triangles;
    RGBA* colors;
    V2d* texCoords[MAXTEXCOORDSETS];
    MorphTarget* morphTargets;
    Material** materials;
    int32 numMaterials;
    MeshHeader* meshHeader;
    InstanceDataHeader* instData;
    uint32 lockedSinceInst;
    int32 refCount;

    // Arrays for the counts and flags (PRELIT colours, NORMALS, one texture set per
    // TEXTURED/TEXTURED2 unless `numTexCoordSets` says more). One morph target.
    static Geometry* create(int32 numVertices, int32 numTriangles, uint32 flags, int32 numTexCoordSets = -1);
    void destroy();  // drops one reference
    void addRef() { refCount++; }

    // Appends a material (one reference taken); its index.
    int32 addMaterial(Material* material);
    void allocateNormals();
    // Groups the triangles by material into list meshes; a new serial number.
    void buildMeshes();
    void calculateBoundingSphere();
    void lock(uint32 lockFlags);
    // Rebuilds the meshes when the polygons were locked.
    void unlock();
    Geometry* forAllMaterials(Material* (*cb)(Material*, void*), void* data);
    void destroyInstanceData();

    // The geometry chunk body after its header; null (error) when malformed.
    static Geometry* streamRead(Stream* stream);
    bool streamWrite(Stream* stream);  // whole chunk
    uint32 streamGetSize();
};

}  // namespace rw
