// Materials and geometries, and their chunks.
//
// Sections: materials; geometry life cycle; meshes and bounds; geometry stream.

#include "platform/rw/Geometry.h"

#include "platform/rw/Engine.h"
#include "platform/rw/Internal.h"
#include "platform/rw/Plugins.h"
#include "platform/rw/Raster.h"
#include "platform/rw/Stream.h"

#include <cmath>
#include <cstring>

// Vertex, colour and texture coordinate arrays go between stream and memory without byte swapping,
// which is right only when memory is little-endian too.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "chunk bodies are copied as little-endian arrays");

namespace rw {

namespace {

// Shared by all geometries and raised for each mesh block built; being 16 bits wide, it wraps to 0
// after 65535.
uint16 gMeshSerial = 0;

// Colour (4 bytes), three surface floats (12) and the texture flag (4): 20 bytes.
constexpr uint32 kMaterialStructSize = 4 + 3 * 4 + 4;
// Five 32-bit words: flags, texture coordinate sets, triangles, vertices and morph targets, 20
// bytes in all.
constexpr uint32 kGeometryHeaderSize = 5 * 4;
constexpr int32 kMaxVertices = 65536;  // indices are 16-bit

// Called before allocating for counts taken from the stream, so that a corrupt count ends in a
// chunk error instead of a huge allocation. The size is 64 bits wide to keep products of 32-bit
// counts from wrapping.
bool needBytes(Stream* stream, uint64 bytes, const char* what)
{
    if (bytes <= stream->remaining())
        return true;
    RWERROR(ERR_CHUNK, "%s needs %llu bytes, its chunk holds %llu", what, static_cast<unsigned long long>(bytes),
            static_cast<unsigned long long>(stream->remaining()));
    return false;
}

}  // namespace

// ---------------------------------------------------------------------------------
// Materials

Material* Material::create()
{
    auto* m = static_cast<Material*>(internal::allocObject(PLUGINKIND_MATERIAL, MEMHINT_EVENT));
    if (!m)
        return nullptr;
    // Defaults to opaque white with every surface factor at 1 and no texture. The caller holds the
    // one reference and gives it up with destroy().
    m->color = {255, 255, 255, 255};
    m->surfaceProps = {1.0f, 1.0f, 1.0f};
    m->refCount = 1;
    plugins::construct(PLUGINKIND_MATERIAL, m);
    return m;
}

// Drops one reference; only the last one frees the material. Plugins go first, while the texture
// is still held, and the texture then loses the reference this material had on it.
void Material::destroy()
{
    if (--refCount > 0)
        return;
    plugins::destruct(PLUGINKIND_MATERIAL, this);
    if (texture)
        texture->destroy();
    internal::freeObject(this);
}

Material* Material::clone()
{
    Material* m = create();
    if (!m)
        return nullptr;
    m->color = color;
    m->surfaceProps = surfaceProps;
    // The clone shares the texture rather than copying it; setTexture takes the extra reference
    // the clone's own destroy will drop.
    m->setTexture(texture);
    plugins::copy(PLUGINKIND_MATERIAL, m, this);
    return m;
}

Material* Material::setTexture(Texture* tex)
{
    // The new texture gains its reference before the old one loses its own. When both are the same
    // texture with a count of 1, the other order would free it and then store a dead pointer.
    if (tex)
        tex->addRef();
    if (texture)
        texture->destroy();
    texture = tex;
    return this;
}

// Expects the material's own chunk header to be consumed already, and starts at the struct inside
// it. Any failure after creation goes through destroy(), which also releases a texture read by
// then.
Material* Material::streamRead(Stream* stream)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return nullptr;
    uint8 body[kMaterialStructSize];
    // The length must match exactly, since the fields below are picked from fixed offsets: colour
    // at 0, surface properties at 4, texture flag at 16.
    if (length != kMaterialStructSize || !stream->readExact(body, kMaterialStructSize)) {
        RWERROR(ERR_CHUNK, "Material struct of %u bytes, expected %u", length, kMaterialStructSize);
        return nullptr;
    }
    Material* m = create();
    if (!m)
        return nullptr;
    std::memcpy(&m->color, body, 4);
    std::memcpy(&m->surfaceProps, body + 4, 12);
    uint32 hasTexture;
    std::memcpy(&hasTexture, body + 16, 4);
    if (hasTexture > 1) {
        RWERROR(ERR_CHUNK, "Material texture flag %u", hasTexture);
        m->destroy();
        return nullptr;
    }
    if (hasTexture) {
        // Stored directly, not through setTexture, which would add a second reference that nothing
        // releases.
        m->texture = internal::readTextureRef(stream);
        if (!m->texture) {
            m->destroy();
            return nullptr;
        }
    }
    if (!plugins::streamRead(PLUGINKIND_MATERIAL, stream, m)) {
        m->destroy();
        return nullptr;
    }
    return m;
}

uint32 Material::streamGetSize()
{
    // Counts the material's own 12-byte header, the struct's header and the 20-byte struct: 44
    // bytes for an untextured material, before plugin data.
    return 12 + 12 + kMaterialStructSize + (texture ? internal::textureRefSize(texture) : 0) +
           plugins::streamGetSize(PLUGINKIND_MATERIAL, this);
}

bool Material::streamWrite(Stream* stream)
{
    uint32 hasTexture = texture ? 1 : 0;
    // A chunk header gives the length after itself, hence the 12 taken off. The three surface
    // floats are read back as one block, so the order written here must match the member order of
    // surfaceProps.
    if (!writeChunkHeader(stream, ID_MATERIAL, streamGetSize() - 12) ||
        !writeChunkHeader(stream, ID_STRUCT, kMaterialStructSize) || stream->write(&color, 4) != 4 ||
        !stream->writeF32(surfaceProps.ambient) || !stream->writeF32(surfaceProps.specular) ||
        !stream->writeF32(surfaceProps.diffuse) || !stream->writeU32(hasTexture))
        return false;
    if (texture && !internal::writeTextureRef(stream, texture))
        return false;
    return plugins::streamWrite(PLUGINKIND_MATERIAL, stream, this);
}

// ---------------------------------------------------------------------------------
// Geometry life cycle

namespace {

// Allocates the arrays the flags and counts ask for. On failure it returns with some arrays in
// place and frees nothing; both callers leave that to Geometry::destroy. Without withVertices the
// morph targets stay empty, because the stream reader learns only later which of them have
// vertices or normals.
bool allocateArrays(Geometry* g, int32 numMorphTargets, bool withVertices)
{
    size_t nv = size_t(g->numVertices);
    if (g->numTriangles > 0) {
        g->triangles = static_cast<Triangle*>(engineCalloc(size_t(g->numTriangles), sizeof(Triangle), MEMHINT_EVENT));
        if (!g->triangles)
            return false;
    }
    if (g->flags & Geometry::PRELIT) {
        g->colors = static_cast<RGBA*>(engineCalloc(nv, sizeof(RGBA), MEMHINT_EVENT));
        if (!g->colors)
            return false;
    }
    for (int32 i = 0; i < g->numTexCoordSets; i++) {
        g->texCoords[i] = static_cast<V2d*>(engineCalloc(nv, sizeof(V2d), MEMHINT_EVENT));
        if (!g->texCoords[i])
            return false;
    }
    g->morphTargets = static_cast<MorphTarget*>(engineCalloc(size_t(numMorphTargets), sizeof(MorphTarget), MEMHINT_EVENT));
    if (!g->morphTargets)
        return false;
    // Set only once the array exists, because destroy loops up to this count and would otherwise
    // index a null array.
    g->numMorphTargets = numMorphTargets;
    if (withVertices) {
        // Only the first morph target gets vertices here; further targets would start without
        // them.
        MorphTarget* mt = &g->morphTargets[0];
        mt->vertices = static_cast<V3d*>(engineCalloc(nv, sizeof(V3d), MEMHINT_EVENT));
        if (!mt->vertices)
            return false;
        if (g->flags & Geometry::NORMALS) {
            mt->normals = static_cast<V3d*>(engineCalloc(nv, sizeof(V3d), MEMHINT_EVENT));
            if (!mt->normals)
                return false;
        }
    }
    return true;
}

Geometry* allocateGeometry(int32 numVertices, int32 numTriangles, uint32 flags, int32 numTexCoordSets)
{
    // 65536 vertices is the most that 16-bit indices can reach, the last being 65535. Zero
    // vertices or triangles are accepted here.
    if (numVertices < 0 || numTriangles < 0 || numVertices > kMaxVertices) {
        RWERROR(ERR_INVALIDARG, "Geometry of %d vertices and %d triangles refused", numVertices, numTriangles);
        return nullptr;
    }
    auto* g = static_cast<Geometry*>(internal::allocObject(PLUGINKIND_GEOMETRY, MEMHINT_EVENT));
    if (!g)
        return nullptr;
    // A negative count means the flags decide: TEXTURED2 gives two sets even if TEXTURED is set as
    // well, TEXTURED alone gives one, neither gives none. An explicit count wins over the flags,
    // up to the maximum.
    if (numTexCoordSets < 0)
        numTexCoordSets = (flags & Geometry::TEXTURED2) ? 2 : (flags & Geometry::TEXTURED) ? 1 : 0;
    if (numTexCoordSets > Geometry::MAXTEXCOORDSETS)
        numTexCoordSets = Geometry::MAXTEXCOORDSETS;
    g->flags = flags;
    g->numVertices = numVertices;
    g->numTriangles = numTriangles;
    g->numTexCoordSets = numTexCoordSets;
    g->refCount = 1;
    // Plugins are constructed once the counts are set but before any array is allocated, so their
    // constructors cannot rely on vertices or triangles.
    plugins::construct(PLUGINKIND_GEOMETRY, g);
    return g;
}

}  // namespace

// Returns a geometry with one morph target and no materials or meshes. The caller fills the
// arrays, adds materials and then has the meshes built, directly or through lock and unlock.
Geometry* Geometry::create(int32 numVertices, int32 numTriangles, uint32 flags, int32 numTexCoordSets)
{
    Geometry* g = allocateGeometry(numVertices, numTriangles, flags, numTexCoordSets);
    if (g && !allocateArrays(g, 1, true)) {
        g->destroy();
        return nullptr;
    }
    return g;
}

void Geometry::destroy()
{
    if (--refCount > 0)
        return;
    // Plugins and instance data are released while the geometry's arrays are still there for them
    // to use.
    plugins::destruct(PLUGINKIND_GEOMETRY, this);
    destroyInstanceData();
    engineFree(triangles);
    engineFree(colors);
    for (auto& set : texCoords)
        engineFree(set);
    for (int32 i = 0; i < numMorphTargets; i++) {
        engineFree(morphTargets[i].vertices);
        engineFree(morphTargets[i].normals);
    }
    engineFree(morphTargets);
    // Drops the references addMaterial took. Meshes point at the same materials without holding
    // references, so they need no release of their own.
    for (int32 i = 0; i < numMaterials; i++)
        materials[i]->destroy();
    engineFree(materials);
    // One call frees the meshes and their indices too, as buildMeshes puts all of them in this
    // block.
    engineFree(meshHeader);
    internal::freeObject(this);
}

void Geometry::destroyInstanceData()
{
    if (instData && instData->destroy)
        instData->destroy(instData);
    // Clearing the pointer lets this be called again, and lets destroy follow it, without
    // releasing the data twice.
    instData = nullptr;
}

// Returns the new material's index, the value triangles use as matId, or -1 when memory runs out.
// The geometry takes its own reference, so the caller still has to drop the one it holds. Adding
// the same material twice gives two indices.
int32 Geometry::addMaterial(Material* m)
{
    auto* grown = static_cast<Material**>(engineRealloc(materials, sizeof(Material*) * size_t(numMaterials + 1), MEMHINT_EVENT));
    if (!grown)
        return -1;
    materials = grown;
    m->addRef();
    materials[numMaterials] = m;
    return numMaterials++;
}

// Existing normals are kept. New arrays start out zeroed and hold no direction until the caller
// fills them.
void Geometry::allocateNormals()
{
    flags |= NORMALS;
    for (int32 i = 0; i < numMorphTargets; i++)
        if (!morphTargets[i].normals)
            morphTargets[i].normals = static_cast<V3d*>(engineCalloc(size_t(numVertices), sizeof(V3d), MEMHINT_EVENT));
}

Geometry* Geometry::forAllMaterials(Material* (*cb)(Material*, void*), void* data)
{
    for (int32 i = 0; i < numMaterials; i++)
        if (!cb(materials[i], data))
            break;
    return this;
}

// ---------------------------------------------------------------------------------
// Meshes and bounds

void Geometry::buildMeshes()
{
    // A platform may have released the triangles once it uploaded them; the meshes
    // it drew from stay.
    if (numTriangles > 0 && !triangles) {
        RWERROR(ERR_INVALIDARG, "Meshes of a geometry without triangles cannot be rebuilt");
        return;
    }
    // The old block goes before the new one is allocated, so if memory runs out the geometry is
    // left with no meshes.
    engineFree(meshHeader);
    meshHeader = nullptr;
    int32 numUsed = 0;
    uint32 total = 0;
    // Materials no triangle uses get no mesh, so a mesh's position is not its material's index.
    for (int32 m = 0; m < numMaterials; m++) {
        int32 n = 0;
        for (int32 t = 0; t < numTriangles; t++)
            if (triangles[t].matId == m)
                n++;
        if (n) {
            numUsed++;
            total += uint32(n) * 3;
        }
    }
    size_t bytes = sizeof(MeshHeader) + sizeof(Mesh) * size_t(numUsed) + sizeof(uint16) * total;
    auto* h = static_cast<MeshHeader*>(engineCalloc(1, bytes, MEMHINT_EVENT));
    if (!h)
        return;
    h->flags = 0;
    h->serialNum = ++gMeshSerial;
    h->numMeshes = uint16(numUsed);
    h->totalIndices = total;
    // Meshes follow the header directly and the indices follow the last mesh, matching the size
    // computed above. The pointers lead into this same block, so it cannot be copied elsewhere
    // byte by byte.
    h->meshes = reinterpret_cast<Mesh*>(h + 1);
    auto* indices = reinterpret_cast<uint16*>(h->meshes + numUsed);
    int32 k = 0;
    for (int32 m = 0; m < numMaterials; m++) {
        bool used = false;
        for (int32 t = 0; t < numTriangles && !used; t++)
            used = triangles[t].matId == m;
        if (!used)
            continue;
        Mesh* mesh = &h->meshes[k++];
        mesh->indices = indices;
        mesh->material = materials[m];
        for (int32 t = 0; t < numTriangles; t++)
            if (triangles[t].matId == m) {
                for (int32 v = 0; v < 3; v++)
                    *indices++ = triangles[t].v[v];
                // Counts up from the zero left by engineCalloc.
                mesh->numIndices += 3;
            }
    }
    meshHeader = h;
}

// Centres each sphere on the middle of the vertices' bounding box and reaches to the farthest
// vertex. For (0,0,0), (2,0,0) and (0,2,0) the centre is (1,1,0), the greatest squared distance 2
// and the radius about 1.41. The sphere holds every vertex but need not be the smallest that does.
void Geometry::calculateBoundingSphere()
{
    for (int32 i = 0; i < numMorphTargets; i++) {
        MorphTarget* mt = &morphTargets[i];
        // Without vertices there is no first point to start the box from, so the sphere is a point
        // at the origin.
        if (!mt->vertices || numVertices == 0) {
            mt->boundingSphere = {{0, 0, 0}, 0};
            continue;
        }
        V3d lo = mt->vertices[0], hi = mt->vertices[0];
        for (int32 v = 1; v < numVertices; v++) {
            V3d p = mt->vertices[v];
            lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z)};
            hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z)};
        }
        V3d c = scale(add(lo, hi), 0.5f);
        // Squared distances are compared, which leaves a single square root per morph target.
        float32 r2 = 0;
        for (int32 v = 0; v < numVertices; v++) {
            V3d d = sub(mt->vertices[v], c);
            r2 = std::fmax(r2, dot(d, d));
        }
        mt->boundingSphere = {c, std::sqrt(r2)};
    }
}

// Bits add up over successive locks; unlock reads them and leaves them set.
void Geometry::lock(uint32 lockFlags) { lockedSinceInst |= lockFlags; }

void Geometry::unlock()
{
    // Changed triangles or material ids call for new meshes, changed positions for new spheres; a
    // lock for anything else costs nothing here.
    if (lockedSinceInst & LOCKPOLYGONS)
        buildMeshes();
    if (lockedSinceInst & LOCKVERTICES)
        calculateBoundingSphere();
}

// ---------------------------------------------------------------------------------
// Geometry stream: struct (counts, prelight, texture coordinates, triangles, morph
// targets), material list, extension.

namespace {

// Appends the materials to the geometry in stream order, so their indices match the triangles'
// matId. On failure those already added stay with the geometry, and the caller destroys it.
bool readMaterialList(Stream* stream, Geometry* g)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_MATLIST, &length, nullptr))
        return false;
    ChunkScope scope(stream, length);
    if (!scope.fits()) {
        RWERROR(ERR_CHUNK, "Material list of %u bytes runs past its geometry", length);
        return false;
    }
    uint32 structLength, count;
    if (!findChunkOrError(stream, ID_STRUCT, &structLength, nullptr))
        return false;
    if (structLength != 4 || !stream->readU32(&count)) {
        RWERROR(ERR_CHUNK, "Material list struct of %u bytes, expected 4", structLength);
        return false;
    }
    // Each material takes at least two headers and its struct.
    if (count > stream->remaining() / (24 + kMaterialStructSize)) {
        RWERROR(ERR_CHUNK, "Material list claims %u materials in %llu bytes", count,
                static_cast<unsigned long long>(stream->remaining()));
        return false;
    }
    for (uint32 i = 0; i < count; i++) {
        uint32 matLength;
        if (!findChunkOrError(stream, ID_MATERIAL, &matLength, nullptr))
            return false;
        ChunkScope matScope(stream, matLength);
        if (!matScope.fits()) {
            RWERROR(ERR_CHUNK, "Material of %u bytes runs past its list", matLength);
            return false;
        }
        Material* m = Material::streamRead(stream);
        if (!m)
            return false;
        int32 index = g->addMaterial(m);
        // The geometry holds its own reference by now, so this drops the one from reading. If
        // addMaterial failed, it was the only one and the material is freed here.
        m->destroy();
        if (index < 0)
            return false;
    }
    return true;
}

// Reads the counts, checks them against the bytes left, then allocates and fills the arrays. The
// geometry is handed out through the pointer as soon as it exists, so on a later failure the
// caller can destroy what was built.
bool readGeometryStruct(Stream* stream, Geometry** out)
{
    uint32 length;
    if (!findChunkOrError(stream, ID_STRUCT, &length, nullptr))
        return false;
    ChunkScope scope(stream, length);
    if (!scope.fits()) {
        RWERROR(ERR_CHUNK, "Geometry struct of %u bytes runs past its chunk", length);
        return false;
    }
    uint32 h[5];
    for (auto& v : h)
        if (!stream->readU32(&v)) {
            RWERROR(ERR_CHUNK, "Truncated geometry struct");
            return false;
        }
    uint32 flags = h[0], numSets = h[1], numTris = h[2], numVerts = h[3], numMorph = h[4];
    if (flags & Geometry::NATIVE) {
        RWERROR(ERR_PLATFORM, "Native geometry data is not read");
        return false;
    }
    if (numSets > Geometry::MAXTEXCOORDSETS || numVerts > uint32(kMaxVertices) || numMorph < 1) {
        RWERROR(ERR_CHUNK, "Geometry claims %u texture sets, %u vertices, %u morph targets", numSets, numVerts,
                numMorph);
        return false;
    }
    uint64 nv = numVerts;
    // The least the struct can take. With prelight, one texture set, 100 vertices, 50 triangles
    // and one morph target it is 400 + 800 + 400 + 24 = 1624 bytes. The 24 per target are its
    // sphere and two flags; vertices and normals are checked target by target below.
    uint64 fixed = ((flags & Geometry::PRELIT) ? 4 * nv : 0) + 8 * nv * numSets + 8 * uint64(numTris) +
                   uint64(numMorph) * 24;
    if (!needBytes(stream, fixed, "Geometry struct"))
        return false;
    // NORMALS is taken out of the stream's flags and set again below only if a morph target really
    // brings normals.
    Geometry* g = allocateGeometry(int32(numVerts), int32(numTris), flags & ~Geometry::NORMALS, int32(numSets));
    if (!g)
        return false;
    *out = g;
    if (!allocateArrays(g, int32(numMorph), false))
        return false;
    if (g->colors && !stream->readExact(g->colors, uint32(4 * nv)))
        return false;
    for (uint32 s = 0; s < numSets; s++)
        if (!stream->readExact(g->texCoords[s], uint32(8 * nv)))
            return false;
    for (uint32 t = 0; t < numTris; t++) {
        uint8 b[8];
        if (!stream->readExact(b, 8))
            return false;
        Triangle& tri = g->triangles[t];
        // Puts each 16-bit value together from its low and high byte: 0x34 followed by 0x12 gives
        // 0x1234.
        for (int32 k = 0; k < 3; k++)
            tri.v[k] = uint16(b[k * 2] | b[k * 2 + 1] << 8);
        tri.matId = uint16(b[6] | b[7] << 8);
        // Vertex indices can be checked at once. The material id has to wait until streamRead has
        // the material list.
        if (tri.v[0] >= numVerts || tri.v[1] >= numVerts || tri.v[2] >= numVerts) {
            RWERROR(ERR_CHUNK, "Triangle %u uses a vertex beyond %u", t, numVerts);
            return false;
        }
    }
    for (uint32 m = 0; m < numMorph; m++) {
        MorphTarget* mt = &g->morphTargets[m];
        uint32 hasVerts, hasNormals;
        // The sphere is kept as stored, not recomputed. The two flags must be exactly 0 or 1,
        // since their sum sizes the data that follows.
        if (!stream->readExact(&mt->boundingSphere, 16) || !stream->readU32(&hasVerts) ||
            !stream->readU32(&hasNormals) || hasVerts > 1 || hasNormals > 1) {
            RWERROR(ERR_CHUNK, "Morph target %u is malformed", m);
            return false;
        }
        // With 100 vertices and both arrays present this is 2 * 12 * 100 = 2400 bytes, checked
        // before either is allocated.
        uint64 bytes = (hasVerts + hasNormals) * 12 * nv;
        if (!needBytes(stream, bytes, "Morph target"))
            return false;
        if (hasVerts) {
            mt->vertices = static_cast<V3d*>(engineCalloc(size_t(nv), sizeof(V3d), MEMHINT_EVENT));
            if (!mt->vertices || !stream->readExact(mt->vertices, uint32(12 * nv)))
                return false;
        }
        if (hasNormals) {
            g->flags |= Geometry::NORMALS;
            mt->normals = static_cast<V3d*>(engineCalloc(size_t(nv), sizeof(V3d), MEMHINT_EVENT));
            if (!mt->normals || !stream->readExact(mt->normals, uint32(12 * nv)))
                return false;
        }
    }
    return true;
}

// Has to match byte for byte what streamWrite puts out, as the result becomes the struct's chunk
// length. Three vertices, one triangle, one texture set, no colours and one target with vertices
// only give 20 + 24 + 8 + 24 + 36 = 112.
uint32 geometryStructSize(const Geometry* g)
{
    uint32 nv = uint32(g->numVertices);
    uint32 size = kGeometryHeaderSize + (g->colors ? 4 * nv : 0) + 8 * nv * uint32(g->numTexCoordSets) +
                  8 * uint32(g->numTriangles);
    for (int32 m = 0; m < g->numMorphTargets; m++) {
        const MorphTarget& mt = g->morphTargets[m];
        size += 24 + (mt.vertices ? 12 * nv : 0) + (mt.normals ? 12 * nv : 0);
    }
    return size;
}

uint32 materialListSize(Geometry* g)
{
    // List header, struct header and the 4-byte count: 28 bytes for an empty list.
    uint32 size = 12 + 12 + 4;
    for (int32 i = 0; i < g->numMaterials; i++)
        size += g->materials[i]->streamGetSize();
    return size;
}

}  // namespace

// Expects the geometry's chunk header to be consumed already. Struct, material list and plugin
// data are read in that order, and a failure at any stage destroys the partial geometry and
// returns null.
Geometry* Geometry::streamRead(Stream* stream)
{
    Geometry* g = nullptr;
    bool ok = readGeometryStruct(stream, &g);
    if (ok && !readMaterialList(stream, g))
        ok = false;
    if (ok)
        for (int32 t = 0; t < g->numTriangles; t++)
            if (g->triangles[t].matId >= g->numMaterials) {
                RWERROR(ERR_CHUNK, "Triangle %d uses material %u of %d", t, g->triangles[t].matId, g->numMaterials);
                ok = false;
                break;
            }
    if (ok && !plugins::streamRead(PLUGINKIND_GEOMETRY, stream, g))
        ok = false;
    if (!ok) {
        if (g)
            g->destroy();
        return nullptr;
    }
    // Meshes are not read from the struct; they are derived here, once triangles and materials are
    // both known to be valid.
    g->buildMeshes();
    return g;
}

uint32 Geometry::streamGetSize()
{
    // The two 12s are the geometry's own header and its struct's header; the material list's size
    // includes its headers already.
    return 12 + 12 + geometryStructSize(this) + materialListSize(this) + plugins::streamGetSize(PLUGINKIND_GEOMETRY, this);
}

bool Geometry::streamWrite(Stream* stream)
{
    if (flags & NATIVE) {
        RWERROR(ERR_PLATFORM, "Native geometry data is not written");
        return false;
    }
    uint32 nv = uint32(numVertices);
    // Lengths go out ahead of the data, so the size functions must agree with the writes below.
    // Any change to the layout has to be made in both, and in readGeometryStruct.
    if (!writeChunkHeader(stream, ID_GEOMETRY, streamGetSize() - 12) ||
        !writeChunkHeader(stream, ID_STRUCT, geometryStructSize(this)))
        return false;
    // Normals are announced per morph target; prelight only when the colours exist.
    uint32 outFlags = flags & ~uint32(NORMALS);
    if (!colors)
        outFlags &= ~uint32(PRELIT);
    // The same five words, in the same order, that readGeometryStruct takes as its header.
    bool ok = stream->writeU32(outFlags) && stream->writeU32(uint32(numTexCoordSets)) &&
              stream->writeU32(uint32(numTriangles)) && stream->writeU32(nv) && stream->writeU32(uint32(numMorphTargets));
    if (ok && colors)
        ok = stream->write(colors, 4 * nv) == 4 * nv;
    for (int32 s = 0; ok && s < numTexCoordSets; s++)
        ok = stream->write(texCoords[s], 8 * nv) == 8 * nv;
    for (int32 t = 0; ok && t < numTriangles; t++) {
        const Triangle& tri = triangles[t];
        // Low byte first, as the reader expects: three vertex indices, then the material id.
        uint8 b[8] = {uint8(tri.v[0]), uint8(tri.v[0] >> 8), uint8(tri.v[1]), uint8(tri.v[1] >> 8),
                      uint8(tri.v[2]), uint8(tri.v[2] >> 8), uint8(tri.matId), uint8(tri.matId >> 8)};
        ok = stream->write(b, 8) == 8;
    }
    for (int32 m = 0; ok && m < numMorphTargets; m++) {
        const MorphTarget& mt = morphTargets[m];
        // Vertices and normals are announced by whether the arrays exist, the same test
        // geometryStructSize uses.
        ok = stream->write(&mt.boundingSphere, 16) == 16 && stream->writeU32(mt.vertices ? 1 : 0) &&
             stream->writeU32(mt.normals ? 1 : 0);
        if (ok && mt.vertices)
            ok = stream->write(mt.vertices, 12 * nv) == 12 * nv;
        if (ok && mt.normals)
            ok = stream->write(mt.normals, 12 * nv) == 12 * nv;
    }
    if (!ok)
        return false;
    // The list's size covers its own header, hence the 12 taken off. Materials follow in index
    // order, so each matId still fits after reading back.
    if (!writeChunkHeader(stream, ID_MATLIST, materialListSize(this) - 12) || !writeChunkHeader(stream, ID_STRUCT, 4) ||
        !stream->writeU32(uint32(numMaterials)))
        return false;
    for (int32 i = 0; i < numMaterials; i++)
        if (!materials[i]->streamWrite(stream))
            return false;
    return plugins::streamWrite(PLUGINKIND_GEOMETRY, stream, this);
}

}  // namespace rw
