#pragma once
// The car the vehicle tests, the net game's vehicle tests and the car benchmark build on:
// a handling record like the sample world's sedan, its collision model (a body box over
// four wheel lines), a car model of four wheel frames, a flat floor of two triangles, and
// the handling table kept and put back around a test.

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "platform/rw/Engine.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/vehicles/Automobile.h"
#include "src/vehicles/HandlingMgr.h"
#include "streaming/ColModel.h"

// The engine the car tests run on: node names and entity visibility attached, opened and
// started.
inline void TestCarEngine_Start()
{
    rw::Engine::init(nullptr, 0);
    NodeName_PluginAttach();
    EntityVisibility_PluginAttach();
    rw::Engine::open(nullptr);
    rw::Engine::start();
}

// Like the sample world's sedan (1400 kg, 160 km/h, five gears, rear drive, petrol) on
// springs of 1.2 between 0.28 and -0.14. Callers add what their case needs, then convert
// it to game units.
inline tHandlingData& TestSedanHandling(tHandlingData& h, const char* name)
{
    std::memset(&h, 0, sizeof h);
    std::strncpy(h.m_name, name, sizeof h.m_name - 1);
    h.m_mass = 1400.0f;
    h.m_turnMass = 3400.0f;
    h.m_percentSubmerged = 75;
    h.m_transmission.m_gearCount = 5;
    h.m_transmission.m_maxVelocity = 160.0f;
    h.m_transmission.m_engineAccel = 24.0f;
    h.m_transmission.m_engineInertia = 10.0f;
    h.m_transmission.m_driveType = 'R';
    h.m_transmission.m_engineType = 'P';
    h.m_suspensionForce = 1.2f;
    h.m_suspensionUpper = 0.28f;
    h.m_suspensionLower = -0.14f;
    return h;
}

// The sedan as it drives on a road: drag, a low centre of mass, traction, brakes and
// steering of an ordinary car, damped springs. Not yet in game units.
inline tHandlingData& TestDrivingSedanHandling(tHandlingData& h, const char* name)
{
    TestSedanHandling(h, name);
    h.m_dragMult = 2.0f;
    h.m_centreOfMass = CVector(0.0f, 0.0f, -0.1f);
    h.m_tractionMult = 0.75f;
    h.m_tractionLoss = 0.85f;
    h.m_tractionBias = 0.5f;
    h.m_brakeDecel = 8.0f;
    h.m_brakeBias = 0.5f;
    h.m_steeringLock = 35.0f;
    h.m_suspensionDamping = 0.12f;
    h.m_suspensionBias = 0.5f;
    return h;
}

// The handling table's count and first record as they were, put back on destruction.
class SavedHandling {
public:
    SavedHandling() : count_(gHandlingMgr.m_carCount) { std::memcpy(&record_, &gHandlingMgr.m_cars[0], sizeof record_); }
    ~SavedHandling()
    {
        gHandlingMgr.m_carCount = count_;
        std::memcpy(&gHandlingMgr.m_cars[0], &record_, sizeof record_);
    }
    SavedHandling(const SavedHandling&) = delete;
    SavedHandling& operator=(const SavedHandling&) = delete;

private:
    uint32_t count_;
    tHandlingData record_;
};

// The sedan's collision model: a body box from (-0.9, -2.2, -0.1) to (0.9, 2.2, 0.9) over
// four wheel lines the suspension sets, in a sphere of 2.6 around (0, 0, 0.4) (the world's
// sector placement reads the centre: one left unset puts the car nowhere). Its arrays are
// its own members, so it stays where it was made.
struct TestCarCollision {
    CColModel col;
    CColBox body;
    CColLine lines[kCarWheels];

    TestCarCollision()
    {
        body.Set(CVector(-0.9f, -2.2f, -0.1f), CVector(0.9f, 2.2f, 0.9f), 0, 0);
        for (CColLine& line : lines)
            line.Set(CVector(0, 0, 0), CVector(0, 0, -1));
        col.ownsArrays = false;
        col.boxes = &body;
        col.numBoxes = 1;
        col.lines = lines;
        col.numLines = kCarWheels;
        col.boundingBox.min = body.min;
        col.boundingBox.max = body.max;
        col.boundingSphere.center = CVector(0, 0, 0.4f);
        col.boundingSphere.radius = 2.6f;
    }
    TestCarCollision(const TestCarCollision&) = delete;
    TestCarCollision& operator=(const TestCarCollision&) = delete;
};

// A named frame of a car's clump, at (x, y, z) from its root.
struct TestCarFrame {
    const char* name;
    float x, y, z;
};

// The wheels at (+-0.8, +-1.3, -0.3).
inline constexpr TestCarFrame kTestCarWheels[kCarWheels] = {{"wheel_lf_dummy", -0.8f, 1.3f, -0.3f},
                                                            {"wheel_lb_dummy", -0.8f, -1.3f, -0.3f},
                                                            {"wheel_rf_dummy", 0.8f, 1.3f, -0.3f},
                                                            {"wheel_rb_dummy", 0.8f, -1.3f, -0.3f}};

// A vehicle model of the type on handling record 0, wheels scaled 0.7 and 0.6, four doors,
// collision model col; its clump's frames the four wheels and then extra, each handed to
// onFrame as it is added; its frame ids by its type's frame table, as the model store
// gives them. The engine must be up.
inline CVehicleModelInfo* AddTestCarModel(
    int32_t id, CColModel& col, const std::vector<TestCarFrame>& extra = {}, int32_t type = VEHICLE_TYPE_CAR,
    const std::function<void(RpClump*, RwFrame*, const TestCarFrame&)>& onFrame = nullptr)
{
    CVehicleModelInfo* info = CModelInfo::AddVehicleModel(id);
    info->m_vehicleType = type;
    info->m_handlingId = 0;
    info->m_wheelScale = 0.7f;
    info->m_wheelScale2 = 0.6f;
    info->m_numDoors = 4;
    RpClump* clump = RpClumpCreate();
    RwFrame* root = RwFrameCreate();
    RpClumpSetFrame(clump, root);
    auto add = [&](const TestCarFrame& f) {
        RwFrame* frame = RwFrameCreate();
        NodeName_SetName(frame, f.name);
        RwFrameGetMatrix(frame)->pos = {f.x, f.y, f.z};
        RwFrameAddChild(root, frame);
        if (onFrame)
            onFrame(clump, frame, f);
    };
    for (const TestCarFrame& f : kTestCarWheels)
        add(f);
    for (const TestCarFrame& f : extra)
        add(f);
    info->m_clump = clump;
    info->SetFrameIds(CVehicleModelInfo::GetFrameTable(type));
    info->m_colModel = &col;
    return info;
}

// A flat floor at z = 0 of two triangles, halfX either side of x = 0 and halfY of y = 0,
// within a sphere of radius; like the car's, it stays where it was made. The triangles'
// planes, made when cars first meet it, go with col.RemoveTrianglePlanes() before the
// engine ends.
struct TestFloorCollision {
    CVector vertices[4];
    CColTriangle triangles[2] = {{0, 2, 1, 1}, {0, 3, 2, 1}};
    CColModel col;

    TestFloorCollision(float halfX, float halfY, float radius)
        : vertices{{-halfX, -halfY, 0}, {halfX, -halfY, 0}, {halfX, halfY, 0}, {-halfX, halfY, 0}}
    {
        col.ownsArrays = false;
        col.vertices = vertices;
        col.triangles = triangles;
        col.numTriangles = 2;
        col.boundingBox.min = CVector(-halfX, -halfY, -1);
        col.boundingBox.max = CVector(halfX, halfY, 1);
        col.boundingSphere.center = CVector(0, 0, 0);
        col.boundingSphere.radius = radius;
    }
    TestFloorCollision(const TestFloorCollision&) = delete;
    TestFloorCollision& operator=(const TestFloorCollision&) = delete;
};
