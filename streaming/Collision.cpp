#include "streaming/Collision.h"

#include <cmath>
#include <cstring>

#include "platform/rw/Core.h"
#include "src/core/DebugLog.h"
#include "streaming/ColModel.h"
#include "streaming/CollisionStore.h"

int32_t CCollision::levelInMemory;
CTrianglePlaneCache CCollision::ms_planeCache;

void CTrianglePlaneCache::Reset()
{
    usedHead = {nullptr, nullptr, &usedTail};
    usedTail = {nullptr, &usedHead, nullptr};
    freeHead = {nullptr, nullptr, &freeTail};
    freeTail = {nullptr, &freeHead, nullptr};
    for (int32_t i = kTrianglePlaneCacheSize - 1; i >= 0; --i) {
        links[i].model = nullptr;
        InsertAfter(&freeHead, &links[i]);
    }
}

int32_t CTrianglePlaneCache::CountUsed() const
{
    int32_t count = 0;
    for (const CTrianglePlaneCacheLink* l = usedHead.next; l != &usedTail; l = l->next)
        ++count;
    return count;
}

void CTrianglePlaneCache::Unlink(CTrianglePlaneCacheLink* link)
{
    link->prev->next = link->next;
    link->next->prev = link->prev;
}

void CTrianglePlaneCache::InsertAfter(CTrianglePlaneCacheLink* where, CTrianglePlaneCacheLink* link)
{
    link->prev = where;
    link->next = where->next;
    where->next->prev = link;
    where->next = link;
}

void CCollision::Init()
{
    ms_planeCache.Reset();
    levelInMemory = 0;
    CCollisionStore::Initialise();
}

void CColTrianglePlane::Set(const CVector& a, const CVector& b, const CVector& c)
{
    normal = CrossProduct(c - a, b - a);
    normal.Normalise();
    dist = DotProduct(normal, a);
    const float ax = std::fabs(normal.x);
    const float ay = std::fabs(normal.y);
    const float az = std::fabs(normal.z);
    if (ax > ay && ax > az)
        dir = normal.x >= 0.0f ? 0 : 1;
    else if (ay > az)
        dir = normal.y >= 0.0f ? 2 : 3;
    else
        dir = normal.z >= 0.0f ? 4 : 5;
}

void CColModel::SetPlaneLink(CTrianglePlaneCacheLink* link)
{
    memcpy(&trianglePlanes[numTriangles], &link, sizeof link);
}

CTrianglePlaneCacheLink* CColModel::GetPlaneLink() const
{
    CTrianglePlaneCacheLink* link;
    memcpy(&link, &trianglePlanes[numTriangles], sizeof link);
    return link;
}

void CColModel::EnsureTrianglePlanes()
{
    if (numTriangles <= 0 || !triangles || !vertices)
        return;
    CTrianglePlaneCache& cache = CCollision::ms_planeCache;
    if (trianglePlanes) {
        CTrianglePlaneCacheLink* link = GetPlaneLink();
        CTrianglePlaneCache::Unlink(link);
        CTrianglePlaneCache::InsertAfter(&cache.usedHead, link);
        return;
    }
    if (cache.freeHead.next == &cache.freeTail) {
        // Evict the least recently used model.
        CTrianglePlaneCacheLink* oldest = cache.usedTail.prev;
        oldest->model->FreeTrianglePlanes();
        CTrianglePlaneCache::Unlink(oldest);
        CTrianglePlaneCache::InsertAfter(&cache.freeHead, oldest);
    }
    CTrianglePlaneCacheLink* link = cache.freeHead.next;
    CTrianglePlaneCache::Unlink(link);
    ComputeTrianglePlanes();
    if (!trianglePlanes) {
        link->model = nullptr;
        CTrianglePlaneCache::InsertAfter(&cache.freeHead, link);
        return;
    }
    link->model = this;
    CTrianglePlaneCache::InsertAfter(&cache.usedHead, link);
    SetPlaneLink(link);
}

void CColModel::RemoveTrianglePlanes()
{
    if (!trianglePlanes)
        return;
    CTrianglePlaneCacheLink* link = GetPlaneLink();
    CTrianglePlaneCache::Unlink(link);
    link->model = nullptr;
    CTrianglePlaneCache::InsertAfter(&CCollision::ms_planeCache.freeHead, link);
    FreeTrianglePlanes();
}

void CColModel::ComputeTrianglePlanes()
{
    const size_t count = static_cast<size_t>(numTriangles) + 1;
    trianglePlanes = static_cast<CColTrianglePlane*>(
        rw::engineMalloc(count * sizeof(CColTrianglePlane), rw::MEMHINT_EVENT));
    if (!trianglePlanes) {
        DebugLog("[Error]: no memory for %d triangle planes\n", numTriangles);
        return;
    }
    for (int32_t i = 0; i < numTriangles; ++i) {
        const CColTriangle& t = triangles[i];
        trianglePlanes[i].Set(vertices[t.a], vertices[t.b], vertices[t.c]);
    }
}

void CColModel::FreeTrianglePlanes()
{
    rw::engineFree(trianglePlanes);
    trianglePlanes = nullptr;
}
