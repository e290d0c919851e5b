#pragma once
// The oncoming-lane report: the local player's vehicle watched on the route graph. A
// vehicle that keeps driving on the wrong side of a road (the road's centre line, or the
// other carriageway of a divided road, on its right) for 3000 ms is reported to the
// server, then again every 3000 ms while it stays there. mainThread only.

#include <cstdint>

class CPhysical;
class CRouteNodes;

enum : uint32_t {
    kOncomingReportMs = 3000,
    kOncomingActionCode = 10,  // the server action the report sends
};

// Per frame, from the net game's local-player update; vehicle null when the local player
// is in none. True when the report is due now: the caller sends it.
bool CheckOncomingLane(CRouteNodes* graph, const CPhysical* vehicle, uint32_t now);
