#include "tools/testserver/FullServer.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include "src/core/DebugLog.h"
#include "tools/testserver/JoinScript.h"
#include "tools/testserver/SyncRecords.h"
#include "tools/testserver/VehicleScript.h"
#include "transport/BitStream.h"
#include "transport/HuffmanStringCodec.h"

namespace {

enum : uint8_t {
    kCallObjectCreate = 44,
    kCallLabelCreate = 36,
    kCallZoneCreate = 108,
};

constexpr int32_t kCrowdSkins[] = {20, 21};
constexpr int32_t kCarModel = 400;     // the sample town's sedan
constexpr int32_t kObjectModel = 2011;  // the sample town's parcel
constexpr int32_t kPickupModel = 1240;  // the sample town's pickup box
constexpr float kRunSpeed = 4.5f;
constexpr uint32_t kTextDrawsOnCanvas = 100;

void WriteFloats(BitStream& out, std::initializer_list<float> values)
{
    for (float v : values)
        SyncRecords_WriteFloat(out, v);
}

// A point on the square loop of half-size h about the town's middle, at t (0 to 1) of the
// way round from its south-west corner, going anticlockwise.
SyncVector OnLoop(float h, float t, float z)
{
    const float side = t * 4.0f;
    const int edge = static_cast<int>(side) % 4;
    const float f = side - static_cast<float>(static_cast<int>(side));
    switch (edge) {
    case 0: return {-h + 2 * h * f, -h, z};
    case 1: return {h, -h + 2 * h * f, z};
    case 2: return {h - 2 * h * f, h, z};
    default: return {-h, h - 2 * h * f, z};
    }
}

// The loop's corners in order after the point at t (the next corner first), reversed when
// clockwise.
std::vector<SyncVector> Corners(float h, float t, float z, bool clockwise)
{
    const SyncVector corners[4] = {{-h, -h, z}, {h, -h, z}, {h, h, z}, {-h, h, z}};
    const int edge = static_cast<int>(t * 4.0f) % 4;
    std::vector<SyncVector> out;
    for (int k = 0; k < 4; ++k)
        out.push_back(clockwise ? corners[((edge - k) % 4 + 4) % 4] : corners[(edge + 1 + k) % 4]);
    return out;
}

RemoteStep Step(RemoteStep::Kind kind, SyncVector to = {}, float speed = 0)
{
    RemoteStep s;
    s.kind = kind;
    s.to = to;
    s.speed = speed;
    return s;
}

}  // namespace

std::vector<RemotePlayerPlan> FullServer::CrowdPlans(int count, CrowdKind crowdKind)
{
    std::vector<RemotePlayerPlan> plans;
    count = std::clamp(count, 0, kMaxCrowd);
    // Walkers (0), runners (1) and drivers (2): on foot walkers and runners in turn; per
    // kind its members spread evenly round their loops.
    const auto kindOf = [crowdKind](int i) {
        switch (crowdKind) {
        case CrowdKind::OnFoot: return i % 2;
        case CrowdKind::Driving: return 2;
        default: return i % 2 == 1 ? 2 : i % 4 == 0 ? 0 : 1;
        }
    };
    int perKind[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i)
        ++perKind[kindOf(i)];
    int index[3] = {0, 0, 0};
    for (int i = 0; i < count; ++i) {
        const int kind = kindOf(i);
        const int n = index[kind]++;
        RemotePlayerPlan plan;
        char name[25];
        std::snprintf(name, sizeof name, "Crowd_%d", i);
        plan.name = name;
        plan.skin = kCrowdSkins[i % 2];
        const float t = perKind[kind] > 0 ? (static_cast<float>(n) + 0.5f) / static_cast<float>(perKind[kind]) : 0;
        if (kind < 2) {
            // Walkers on four loops within the square, runners on four loops on the streets'
            // pavements about it; every other loop the other way round.
            const int loop = n % 4;
            const float h = kind == 0 ? 12.0f + 5.0f * static_cast<float>(loop) : loop < 2 ? 36.5f + loop : 63.5f - (loop - 2);
            plan.start = OnLoop(h, t, 1.0f);
            for (const SyncVector& corner : Corners(h, t, 1.0f, loop % 2 == 1))
                plan.steps.push_back(Step(RemoteStep::Kind::Walk, corner, kind == 0 ? RemotePlayers::kWalkSpeed : kRunSpeed));
            plan.steps.push_back(Step(RemoteStep::Kind::Walk, plan.start, kind == 0 ? RemotePlayers::kWalkSpeed : kRunSpeed));
            plan.steps.push_back(Step(RemoteStep::Kind::Again));
        } else {
            // Drivers: laps of the streets round the square on four lanes, at 8 to 14 m/s.
            const int lane = n % 4;
            const float h = 42.0f + 4.0f * static_cast<float>(lane);
            const bool clockwise = lane % 2 == 1;
            plan.hasCar = true;
            plan.carModel = kCarModel;
            plan.carAt = OnLoop(h, t, 0.8f);
            const int edge = static_cast<int>(t * 4.0f) % 4;
            plan.carHeading = static_cast<float>(edge * 90 + (clockwise ? 180 : 0) - 90);
            plan.start = {plan.carAt.x + 2.0f, plan.carAt.y + 2.0f, 1.0f};
            const float speed = 8.0f + static_cast<float>(n % 4) * 2.0f;
            plan.steps.push_back(Step(RemoteStep::Kind::Enter));
            for (int lap = 0; lap < 10; ++lap)
                for (const SyncVector& corner : Corners(h, t, 0.8f, clockwise))
                    plan.steps.push_back(Step(RemoteStep::Kind::Drive, corner, speed));
            plan.steps.push_back(Step(RemoteStep::Kind::Drive, plan.carAt, speed));
            plan.steps.push_back(Step(RemoteStep::Kind::Exit));
            RemoteStep wait = Step(RemoteStep::Kind::Wait);
            wait.seconds = 2;
            plan.steps.push_back(wait);
            plan.steps.push_back(Step(RemoteStep::Kind::Again));
        }
        plans.push_back(std::move(plan));
    }
    return plans;
}

FullServer::FullServer(TestServer& s, FullServerOptions o, uint16_t firstCrowd)
    : server(s), options(o), firstCrowdId(firstCrowd)
{
    options.crowd = std::clamp(options.crowd, 0, kMaxCrowd);
    options.parkedVehicles = std::clamp(options.parkedVehicles, 0, kMaxParked);
}

FullServer::Call FullServer::Take(uint8_t id, const BitStream& parameters)
{
    Call call;
    call.id = id;
    call.bits = static_cast<uint32_t>(parameters.GetNumberOfBitsUsed());
    call.bytes.assign(parameters.GetData(), parameters.GetData() + (call.bits + 7) / 8);
    return call;
}

void FullServer::Meet(const PeerAddress& client, const std::vector<uint16_t>& playerIdsInUse)
{
    if (options.parkedVehicles == 0 && !options.fillPools)
        return;
    for (const Client& c : clients)
        if (c.address == client)
            return;
    clients.push_back({client, {}, false});
    Queue(clients.back(), playerIdsInUse);
}

void FullServer::Queue(Client& client, const std::vector<uint16_t>& playerIdsInUse) const
{
    std::deque<Call>& q = client.queue;
    // Parked vehicles in rows on the open strips south and north of the town's blocks, then
    // one past the pool's last id.
    for (int i = 0; i <= options.parkedVehicles && options.parkedVehicles > 0; ++i) {
        TestVehicle car;
        const bool past = i == options.parkedVehicles;
        car.id = past ? FullServerLimits::kVehicles : static_cast<uint16_t>(kFirstParkedId + i);
        const int models = std::max(options.lastParkedModel - options.firstParkedModel + 1, 1);
        car.model = options.firstParkedModel + i % models;
        const int row = i / 68, place = i % 68;
        car.x = -185.0f + 5.5f * static_cast<float>(place);
        car.y = row < 7 ? -145.0f - 8.0f * static_cast<float>(row) : 145.0f + 8.0f * static_cast<float>(row - 7);
        car.y = std::clamp(car.y, -195.0f, 195.0f);
        car.z = 0.8f;
        car.heading = 90.0f;
        car.colour1 = static_cast<uint8_t>(i % 8);
        car.colour2 = 1;
        BitStream create;
        TestVehicle_WriteCreate(create, TestVehicle_Record(car));
        q.push_back(Take(kTestCallVehicleCreate, create));
    }
    if (!options.fillPools)
        return;
    // Players: every id not in use up to the pool's last, then one past it.
    for (uint32_t id = 0; id <= FullServerLimits::kPlayers; ++id) {
        const bool crowd = id >= firstCrowdId && id < firstCrowdId + static_cast<uint32_t>(options.crowd);
        if (crowd || std::find(playerIdsInUse.begin(), playerIdsInUse.end(), id) != playerIdsInUse.end())
            continue;
        char name[25];
        std::snprintf(name, sizeof name, "Resident_%u", id);
        BitStream joined;
        TestServer_WritePlayerJoined(joined, static_cast<uint16_t>(id), name);
        q.push_back(Take(kTestCallPlayerJoined, joined));
    }
    // Objects: parcels on the ground of the east strip, 25 to a row, 2 apart.
    for (uint32_t id = 0; id <= FullServerLimits::kObjects; ++id) {
        BitStream create;
        BitStream_WriteU16(create, static_cast<uint16_t>(id));
        BitStream_WriteU32(create, static_cast<uint32_t>(kObjectModel));
        WriteFloats(create, {145.0f + 2.0f * static_cast<float>(id % 25), -40.0f + 2.0f * static_cast<float>(id / 25 % 40),
                             0.15f, 0.0f, 0.0f, static_cast<float>(id % 360)});
        BitStream_WriteU32(create, 0);
        BitStream_WriteU8(create, 0);
        BitStream_WriteU16(create, 0);  // attached to no vehicle
        BitStream_WriteU16(create, 0);
        q.push_back(Take(kCallObjectCreate, create));
    }
    // Pickups: on the north strip, 64 to a row (the game's table holds fewer: the rest are
    // refused).
    for (uint32_t slot = 0; slot <= FullServerLimits::kPickups; ++slot) {
        BitStream create;
        JoinScript::WritePickupCreate(create, slot, kPickupModel, 3, -160.0f + 5.0f * static_cast<float>(slot % 64),
                                      150.0f + 0.7f * static_cast<float>(slot / 64), 0.5f);
        q.push_back(Take(kTestCallPickupCreate, create));
    }
    // 3D labels over the town on a grid of 4, seen within 20.
    HuffmanStringCodec::AddReference();
    for (uint32_t id = 0; id <= FullServerLimits::kLabels; ++id) {
        BitStream create;
        BitStream_WriteU16(create, static_cast<uint16_t>(id));
        BitStream_WriteU32(create, 0xFFFF80FFu);
        WriteFloats(create, {-110.0f + 4.0f * static_cast<float>(id % 56), -110.0f + 4.0f * static_cast<float>(id / 56),
                             2.0f, 20.0f});
        BitStream_WriteU8(create, 0);
        BitStream_WriteU16(create, 0xFFFF);  // on no player
        BitStream_WriteU16(create, 0xFFFF);  // on no vehicle
        char text[32];
        const int length = std::snprintf(text, sizeof text, "Label %u", id);
        HuffmanStringCodec::Instance()->EncodeString(text, length, create, 0);
        q.push_back(Take(kCallLabelCreate, create));
    }
    HuffmanStringCodec::RemoveReference();
    // Text draws: the --text-draws load, every id; the first 100 on the canvas, the rest
    // past its right edge.
    for (uint32_t id = 0; id <= FullServerLimits::kTextDraws; ++id) {
        BitStream show;
        JoinScript::WriteTextDrawShow(show, static_cast<uint16_t>(id), id < kTextDrawsOnCanvas);
        q.push_back(Take(kTestCallTextDrawShow, show));
    }
    // Gang zones: squares of 10 on a 32 x 32 grid over the town, in eight colours.
    for (uint32_t id = 0; id <= FullServerLimits::kZones; ++id) {
        BitStream create;
        const float x = -160.0f + 10.0f * static_cast<float>(id % 32), y = -160.0f + 10.0f * static_cast<float>(id / 32 % 32);
        BitStream_WriteU16(create, static_cast<uint16_t>(id));
        WriteFloats(create, {x, y, x + 10.0f, y + 10.0f});
        BitStream_WriteU32(create, 0x40000080u | ((id % 8) << 21));
        q.push_back(Take(kCallZoneCreate, create));
    }
}

void FullServer::Run()
{
    for (Client& client : clients) {
        for (int n = 0; n < kCallsPerRun && !client.queue.empty(); ++n) {
            const Call& call = client.queue.front();
            server.SendCallBytes(call.id, call.bytes.data(), call.bits, client.address, 8);
            client.queue.pop_front();
        }
        if (client.queue.empty() && !client.reported) {
            client.reported = true;
            DebugLog("[Debug]: testserver: full server staged for port %u: %d parked vehicles, %s\n",
                     client.address.port, options.parkedVehicles,
                     options.fillPools ? "every pool filled and one past" : "no other pool filled");
        }
    }
}
