#pragma once
// The deferred instance grid: the instance files' records are kept in 40 x 40 cells of
// 200 units over the map (-4000..+4000 on x and y) and become buildings and dummies
// only while their cell is among the nine around the camera; cells left behind are
// destroyed again in the same frame. A cell keeps at most 1000 records; records off
// the grid or beyond a full cell are refused with a log line. mainThread only.

#include <cstdint>
#include <vector>

class CEntity;
class CVector;

// One placed instance as the instance file gives it (40 bytes).
struct CInstanceRecord {
    float x, y, z;
    float rx, ry, rz, rw;  // rotation quaternion
    int32_t modelId;
    int32_t interior;
    uint8_t spare[4];
};
static_assert(sizeof(CInstanceRecord) == 40, "instance records are 40 bytes");

enum : int32_t {
    kInstanceGridSize = 40,
    kInstanceCellSize = 200,
    kInstanceCellCapacity = 1000,
    kInstancePedSweepStep = 100,
};

// Entities made from a cell point back at it through m_dummyLink; the building and
// dummy ranges bound the pool walk that destroys them.
struct CInstanceCell {
    uint8_t loaded;
    uint64_t count;
    int16_t firstBuilding, lastBuilding;
    int16_t firstDummy, lastDummy;
    uint8_t seen;
    std::vector<CInstanceRecord> records;  // grows up to kInstanceCellCapacity
};

class InstanceGrid
{
public:
    // Stores the record in the cell of its position; false (logged) off the grid or
    // when the cell is full.
    static bool AddInstance(const CInstanceRecord& record);
    // Nothing happens for cells outside 0..39.
    static void LoadCell(int32_t x, int32_t y);
    static void UnloadCell(int32_t x, int32_t y);
    // Once per frame: the cells around the camera, the unload pass, the ped-model sweep.
    static void Update();
    // The same around a given position (Update passes the camera's).
    static void UpdateAround(const CVector& position);
    // Every cell empty and unloaded; the records are freed.
    static void Clear();

    // The cell index of a coordinate, truncated toward zero: -1 below the grid, 40
    // above it (NaN too), so callers can test 0..39.
    static int32_t CellIndex(float coordinate);
    // Null outside 0..39.
    static CInstanceCell* GetCell(int32_t x, int32_t y);
    static int32_t GetPedSweepCursor() { return ms_pedSweepCursor; }

private:
    static CInstanceCell ms_cells[kInstanceGridSize * kInstanceGridSize];
    static int32_t ms_pedSweepCursor;
};
