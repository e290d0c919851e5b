// The oncoming-lane report (RouteReport.h): the nearest route node, the link segment the
// vehicle is beside, the other carriageway of a divided road, and which side of the
// vehicle the road's middle lies on.

#include "src/world/RouteReport.h"

#include <cmath>

#include "src/core/Game.h"
#include "src/core/Matrix.h"
#include "src/world/Physical.h"
#include "src/world/RouteNodes.h"

namespace {

constexpr float kNodeReach = 100.0f;     // the route node the vehicle is near
constexpr float kBesideSegment = 10.0f;  // across a link
constexpr float kOtherCarriageway = 15.0f;
constexpr float kOtherCarriagewayReach = 10.0f;

// A frame at from whose forward axis points to the 2D direction (dx, dy).
CMatrix SegmentFrame(const CVector& from, float dx, float dy)
{
    const float h = std::hypot(dx, dy);
    CMatrix m;
    m.SetRotateZ(std::atan2(-dx / h, dy / h));
    m.position = from;
    return m;
}

// The other carriageway's node beside q (right first, then left), or null.
const CRouteNode* OppositeNode(CRouteNodes* graph, const CRouteNode& q, const CMatrix& frame)
{
    for (const float side : {kOtherCarriageway, -kOtherCarriageway}) {
        const CVector probe = q.Position() + frame.right * side;
        const CRouteNode* o = graph->Node(FindNearestRouteNode(graph, probe, kOtherCarriagewayReach));
        if (o && o != &q && ((o->flags ^ q.flags) & ROUTENODE_CARRIAGEWAY) == ROUTENODE_CARRIAGEWAY)
            return o;
    }
    return nullptr;
}

// True when the vehicle drives on the wrong side of the road at q; false when it does
// not or nothing can be said.
bool OnOncomingLane(CRouteNodes* graph, const CPhysical* vehicle)
{
    if (!graph->loaded || CGame::currArea != 0)
        return false;
    const CVector at = vehicle->GetPosition();
    const CRouteNode* q = graph->Node(FindNearestRouteNode(graph, at, kNodeReach));
    if (!q || !(vehicle->m_moveSpeed.Magnitude() > 0.0f) || q->LinkCount() < 1 || q->LinkCount() > 2)
        return false;

    // The first link whose segment the vehicle is beside.
    CMatrix frame;
    CVector v;
    bool beside = false;
    for (uint32_t k = 0; k < q->LinkCount() && !beside; ++k) {
        const CRouteNode* r = graph->Node(graph->LinkTarget(*q, k));
        if (!r)
            continue;
        const float dx = r->x - q->x, dy = r->y - q->y;
        if (!(std::hypot(dx, dy) > 0.0f))
            continue;
        frame = SegmentFrame(q->Position(), dx, dy);
        const CMatrix inverse = Invert(frame);
        v = MultiplyMatrixVector(inverse, at);
        const float f = MultiplyMatrixVector(inverse, r->Position()).y;
        beside = std::fabs(v.x) <= kBesideSegment && v.y >= 0.0f && v.y < f;
    }
    if (!beside)
        return false;

    const CRouteNode* underTest = q;
    const CRouteNode* other = nullptr;
    if (q->flags & ROUTENODE_CARRIAGEWAY) {
        const CRouteNode* o = OppositeNode(graph, *q, frame);
        if (!o)
            return false;
        const float ox = MultiplyMatrixVector(Invert(frame), o->Position()).x;
        if (std::fabs(v.x / ox) > 0.5f) {
            underTest = o;
            other = q;
        } else
            other = o;
    }
    if (underTest->flags & ROUTENODE_NO_ONCOMING)
        return false;
    const CVector reference =
        (underTest->flags & ROUTENODE_CARRIAGEWAY) && other ? other->Position() : underTest->Position();
    // The road's middle (or the other carriageway) on the vehicle's right: the wrong side.
    return MultiplyMatrixVector(Invert(vehicle->m_matrix), reference).x >= 0.0f;
}

}  // namespace

bool CheckOncomingLane(CRouteNodes* graph, const CPhysical* vehicle, uint32_t now)
{
    if (!graph->oncomingReportStarted) {
        graph->oncomingReportStarted = true;
        graph->oncomingReportTime = now;
    }
    if (!vehicle || !OnOncomingLane(graph, vehicle)) {
        graph->oncomingReportTime = now;
        return false;
    }
    if (now - graph->oncomingReportTime < kOncomingReportMs)
        return false;
    graph->oncomingReportTime = now;
    return true;
}
