// Litter blowing about around the camera.
//   1. Lists and the world it reads
//   2. Start and end
//   3. The frame's update
//   4. Vehicles blowing it away

#include "src/renderer/Rubbish.h"

#include <algorithm>
#include <cmath>

#include "src/camera/Camera.h"
#include "src/core/HookRegistry.h"
#include "src/core/Random.h"
#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/renderer/Weather.h"
#include "src/rw/TxdStore.h"
#include "src/vehicles/Vehicle.h"
#include "src/world/World.h"
#include "src/world/Zones.h"
#include "streaming/ColModel.h"

// After Initialise each piece is linked into exactly one of the three lists, and its state names
// that list. RubbishMoveTo keeps the two in step, so state should not be written on its own.
CRubbishPiece CRubbish::ms_pieces[kRubbishPieces];
uint8_t CRubbish::ms_visibility = 255;
bool CRubbish::ms_hidden = false;

// ---- 1. Lists and the world it reads --------------------------------------------------------

namespace {

enum : int32_t { kRubbishTextures = 4 };
constexpr const char* kRubbishTextureNames[kRubbishTextures] = {"gameleaf01_64", "gameleaf02_64", "newspaper01_64",
                                                                "newspaper02_64"};
constexpr float kRubbishTwoPi = 6.28f;
constexpr int32_t kRubbishOpenFlag = 0x8;  // attribute boxes under cover

// Share of the flight's horizontal distance covered at each sixteenth of its duration, 17 samples
// for 16 intervals. The second row overshoots to 1.18 and drifts back. Both end at 1, so a piece
// lands where its flight says without a jump.
const float kRubbishProgress[2][17] = {
    {0, 0.05f, 0.12f, 0.25f, 0.42f, 0.57f, 0.68f, 0.8f, 0.86f, 0.9f, 0.93f, 0.95f, 0.96f, 0.97f, 0.98f, 0.99f, 1},
    {0, 0.05f, 0.12f, 0.25f, 0.42f, 0.57f, 0.68f, 0.8f, 0.95f, 1.1f, 1.15f, 1.18f, 1.15f, 1.1f, 1.05f, 1.03f, 1},
};
// Height added over the same 17 samples, multiplied by the piece's heightScale. It ends at 0, so
// the piece comes down onto targetHeight.
const float kRubbishHeight[17] = {0.15f, 0.35f, 0.6f, 0.9f, 1.2f, 1.25f, 1.3f, 1.2f, 1.1f,
                                  0.95f, 0.8f,  0.6f, 0.45f, 0.3f, 0.2f, 0.1f, 0};

// Sentinels of the free, lying and flying lists, indexed by state.
CRubbishPiece gRubbishHeads[3];
CRubbishPiece gRubbishTails[3];
rw::Texture* gRubbishTextures[kRubbishTextures] = {};
RwImVertexIndex gRubbishQuadIndices[6] = {};

CVector RubbishCameraPosition() { return gCamera.GetPosition(); }
float RubbishCameraHeading() { return gCamera.orientation; }
float RubbishGround(float x, float y, float z, bool* found) { return CWorld::FindGroundZFor3DCoord(x, y, z, found); }
int32_t RubbishAttributes(float x, float y, float z) { return CAttributeZones::FindAttributesForCoors(x, y, z); }
float RubbishWind() { return CWeather::Wind; }

const CRubbishWorld kRubbishGameWorld = {RubbishCameraPosition, RubbishCameraHeading, RubbishGround,
                                         RubbishAttributes, RubbishWind};
CRubbishWorld gRubbishWorld = kRubbishGameWorld;
GAME_HOOK_TABLE("CRubbishWorld", CRubbishWorld, gRubbishWorld, cameraPosition, cameraHeading, groundBelow, attributes, wind);

// The sentinels give every linked piece two real neighbours, so no null test is needed. The piece
// must be in a list, and its own pointers stay stale until it is linked again.
void RubbishUnlink(CRubbishPiece* piece)
{
    piece->previous->next = piece->next;
    piece->next->previous = piece->previous;
}

// Into the list of `state`, at its head.
void RubbishMoveTo(CRubbishPiece* piece, uint8_t state)
{
    RubbishUnlink(piece);
    CRubbishPiece& head = gRubbishHeads[state];
    piece->next = head.next;
    piece->previous = &head;
    head.next->previous = piece;
    head.next = piece;
    piece->state = state;
}

// The flag marks cover, so a point is in the open when the flag is clear.
bool RubbishInOpen(float x, float y, float z) { return !(gRubbishWorld.attributes(x, y, z) & kRubbishOpenFlag); }

// From 0 to 255/256 in steps of 1/256, never 1.
float RubbishRandomFraction() { return static_cast<float>(GetRandomNumber() & 0xFF) / 256.0f; }

}  // namespace

// The world is copied, so the caller's struct need not outlive the call. Its functions are called
// without a null test, so all five must be set.
void CRubbish::SetWorld(const CRubbishWorld* world) { gRubbishWorld = world ? *world : kRubbishGameWorld; }

int32_t CRubbish::CountInState(uint8_t state)
{
    if (state > CRubbishPiece::kFlying)
        return 0;
    int32_t n = 0;
    for (CRubbishPiece* p = gRubbishHeads[state].next; p != &gRubbishTails[state]; p = p->next)
        ++n;
    return n;
}

// ---- 2. Start and end ---------------------------------------------------------------------------

void CRubbish::Initialise()
{
    for (int32_t s = 0; s < 3; ++s) {
        gRubbishHeads[s].next = &gRubbishTails[s];
        gRubbishHeads[s].previous = nullptr;
        gRubbishTails[s].previous = &gRubbishHeads[s];
        gRubbishTails[s].next = nullptr;
    }
    // Every piece free, in index order.
    for (int32_t i = kRubbishPieces - 1; i >= 0; --i) {
        // Each piece goes in at the head, so counting down from the last index leaves piece 0
        // first.
        CRubbishPiece& piece = ms_pieces[i];
        piece = CRubbishPiece{};
        CRubbishPiece& head = gRubbishHeads[CRubbishPiece::kFree];
        piece.next = head.next;
        piece.previous = &head;
        head.next->previous = &piece;
        head.next = &piece;
    }
    const RwImVertexIndex quad[6] = {0, 1, 2, 1, 3, 2};
    std::copy(quad, quad + 6, gRubbishQuadIndices);
    // A repeated Initialise resets the pieces but keeps textures already read. Shutdown nulls
    // them, so that a later start reads them again.
    if (!gRubbishTextures[0]) {
        // The current dictionary is put back after the reads, so that other code's texture lookups
        // are not left pointing at the particle dictionary.
        RwTexDictionary* previous = RwTexDictionaryGetCurrent();
        const int32_t slot = CTxdStore::FindSlotByName("particle");
        if (slot >= 0)
            CTxdStore::MakeCurrent(slot);
        for (int32_t i = 0; i < kRubbishTextures; ++i)
            gRubbishTextures[i] = RwTextureRead(kRubbishTextureNames[i], nullptr);
        RwTexDictionarySetCurrent(previous);
    }
    ms_visibility = 255;
    ms_hidden = false;
}

void CRubbish::Shutdown()
{
    for (rw::Texture*& texture : gRubbishTextures) {
        if (texture)
            RwTextureDestroy(texture);
        texture = nullptr;
    }
}

// ---- 3. The frame's update ----------------------------------------------------------------------

void CRubbish::Update()
{
    if (!gRubbishHeads[0].next)
        return;  // not initialised
    // Fades by 5 an update, about 51 updates from end to end. Clamping before the step keeps the
    // byte from wrapping: 3 goes to 0 and 253 goes to 255.
    ms_visibility = ms_hidden ? static_cast<uint8_t>(std::max<int32_t>(ms_visibility, 5) - 5)
                              : static_cast<uint8_t>(std::min<int32_t>(ms_visibility, 250) + 5);
    const CVector camera = gRubbishWorld.cameraPosition();
    const uint32_t now = CTimer::GetTimeInMilliseconds();

    // A new piece on the ground 23 to 24 units from the camera.
    CRubbishPiece* free = gRubbishHeads[CRubbishPiece::kFree].next;
    if (free != &gRubbishTails[CRubbishPiece::kFree]) {
        const float r = 23.0f + RubbishRandomFraction();
        const int32_t n = GetRandomNumber();
        // An odd number picks any direction. An even one gives an angle from -0.8 to about 0.79
        // radians around the camera's heading, so about half the new pieces are tried on the side
        // it faces.
        const float a = (n & 1) ? RubbishRandomFraction() * kRubbishTwoPi
                                : static_cast<float>((n & 0xFF) - 128) / 160.0f + gRubbishWorld.cameraHeading();
        const float x = camera.x + r * std::sin(a), y = camera.y + r * std::cos(a);
        bool found = false;
        const float z = gRubbishWorld.groundBelow(x, y, camera.z, &found) + 0.1f;
        // Without ground the piece stays free, and a later update tries another spot.
        if (found) {
            free->position = CVector(x, y, z);
            free->angle = RubbishRandomFraction() * kRubbishTwoPi;
            free->inOpen = RubbishInOpen(x, y, z) ? 1 : 0;
            RubbishMoveTo(free, CRubbishPiece::kLying);
        }
    }

    // Flights.
    for (CRubbishPiece* p = gRubbishHeads[CRubbishPiece::kFlying].next; p != &gRubbishTails[CRubbishPiece::kFlying];) {
        // Landing relinks the piece into another list and changes its next pointer, so the
        // successor is read first.
        CRubbishPiece* next = p->next;
        const uint32_t e = now - p->startTime;
        if (e < p->duration) {
            // Picks the table interval i and the fraction f within it. With a duration of 2000 and
            // 700 ms elapsed, i is 5, s is 125 and f is 0.6, so the piece has covered 0.57 * 0.4 +
            // 0.68 * 0.6 = 0.636 of its way. The limit of 15 keeps i + 1 inside the 17 entries.
            const uint32_t i = std::min<uint32_t>(16 * e / p->duration, 15);
            const uint32_t s = std::max<uint32_t>(p->duration / 16, 1);
            const float f = static_cast<float>(static_cast<int64_t>(e) - static_cast<int64_t>(i * s)) / float(s);
            const float t = float(e) / float(p->duration);
            const float* progress = kRubbishProgress[p->curve == 2 ? 1 : 0];
            const float along = progress[i] * (1.0f - f) + progress[i + 1] * f;
            p->flightPosition.x = p->position.x + p->flightX * along;
            p->flightPosition.y = p->position.y + p->flightY * along;
            // The base height runs straight from the start's ground to the target's, and the arc
            // is added on top, so a flight can end higher or lower than it began.
            p->flightPosition.z = (1.0f - t) * p->position.z + t * p->targetHeight +
                                  p->heightScale * (kRubbishHeight[i] * (1.0f - f) + kRubbishHeight[i + 1] * f);
            p->angle += CTimer::GetTimeStep() * 0.04f;
            if (p->angle > kRubbishTwoPi)
                p->angle -= kRubbishTwoPi;
        } else {
            // The flight's end becomes the new resting place, from which the next flight will be
            // measured.
            p->position.x += p->flightX;
            p->position.y += p->flightY;
            p->position.z = p->targetHeight;
            p->flightPosition = p->position;
            p->inOpen = p->inOpenAtTarget;
            RubbishMoveTo(p, CRubbishPiece::kLying);
        }
        p = next;
    }

    // The wind lifts one piece, the stronger the more often.
    const float w = gRubbishWorld.wind();
    // The mask gives a try every 32nd frame in calm air, every 8th below 0.4, every 2nd below 0.7
    // and every frame above that.
    const uint32_t mask = w < 0.1f ? 31u : w < 0.4f ? 7u : w < 0.7f ? 1u : 0u;
    if ((CTimer::GetFrameCounter() & mask) == 0) {
        // The piece count is a power of two, so the mask yields a valid index. The pick ranges
        // over all the pieces, and nothing is lifted if it hits a free or flying one.
        CRubbishPiece& piece = ms_pieces[GetRandomNumber() & (kRubbishPieces - 1)];
        if (piece.state == CRubbishPiece::kLying) {
            // The hop goes equally along +x and +y. A wind of 0.5 carries a piece 1.5 units on
            // each axis in 1750 ms.
            piece.flightX = piece.flightY = 3.0f * w;
            piece.startTime = now;
            piece.duration = static_cast<uint32_t>(1000.0f + 1500.0f * w);
            piece.heightScale = 0.2f;
            const float tx = piece.position.x + 3.0f * w, ty = piece.position.y + 3.0f * w;
            bool found = false;
            // The probe starts 3 units above the piece, so that ground rising towards the target
            // is still found below it.
            piece.targetHeight = gRubbishWorld.groundBelow(tx, ty, piece.position.z + 3.0f, &found) + 0.1f;
            piece.inOpenAtTarget = RubbishInOpen(tx, ty, piece.targetHeight) ? 1 : 0;
            // Moving to the flying list is what starts the flight: with no ground at the target
            // the piece simply goes on lying.
            if (found) {
                piece.curve = 1;
                piece.flightPosition = piece.position;
                RubbishMoveTo(&piece, CRubbishPiece::kFlying);
            }
        }
    }

    // Four pieces a frame: those lying beyond 24 units are taken away.
    const int32_t k = static_cast<int32_t>(CTimer::GetFrameCounter() & 15);
    for (int32_t i = 4 * k; i < 4 * k + 4; ++i) {
        CRubbishPiece& piece = ms_pieces[i];
        const float dx = piece.position.x - camera.x, dy = piece.position.y - camera.y;
        // 576 is 24 squared, which avoids a square root. New pieces appear less than 24 units
        // away, so they are not taken back at once. Flying pieces are left until they have landed.
        if (piece.state == CRubbishPiece::kLying && dx * dx + dy * dy > 576.0f)
            RubbishMoveTo(&piece, CRubbishPiece::kFree);
    }
}

// ---- 4. Vehicles blowing it away ----------------------------------------------------------------

void CRubbish::BlowAwayNearVehicle(CVehicle* vehicle)
{
    if (!vehicle)
        return;
    const CColModel* col = vehicle->GetColModel();
    if (!col)
        return;
    const CMatrix& m = vehicle->GetMatrix();
    // The box's maximum corner serves as the half length and half width, measured from the
    // vehicle's origin.
    BlowAwayAlongWake(vehicle->GetPosition(), vehicle->m_moveSpeed, m.up.x, m.up.y, m.right.x, m.right.y,
                      col->boundingBox.max.y, col->boundingBox.max.x);
}

void CRubbish::BlowAwayAlongWake(const CVector& at, const CVector& v, float fx, float fy, float rx, float ry,
                                 float length, float width)
{
    if (!gRubbishHeads[0].next)
        return;  // not initialised
    const CVector camera = gRubbishWorld.cameraPosition();
    if (std::fabs(at.x - camera.x) >= 20.0f || std::fabs(at.y - camera.y) >= 20.0f)
        return;
    const float speed = std::sqrt(v.x * v.x + v.y * v.y);
    // Both axes are tested as well as the speed, so slow diagonal movement does nothing: (0.04,
    // 0.04) has a speed of about 0.057 but is still rejected.
    if ((std::fabs(v.x) <= 0.05f && std::fabs(v.y) <= 0.05f) || speed <= 0.05f)
        return;
    // The sign of the speed along the forward axis tells driving from reversing. The wake trails
    // the movement, so in reverse it lies off the vehicle's front.
    const bool forwards = v.x * fx + v.y * fy > 0.0f;
    const uint32_t now = CTimer::GetTimeInMilliseconds();
    for (CRubbishPiece* p = gRubbishHeads[CRubbishPiece::kLying].next; p != &gRubbishTails[CRubbishPiece::kLying];) {
        CRubbishPiece* next = p->next;
        const float dx = p->position.x - at.x, dy = p->position.y - at.y;
        const float along = dx * fx + dy * fy;
        // With a half length of 2, driving forwards reaches pieces from 1 to 3 units behind the
        // centre: under the rear half of the vehicle and 1 unit past its end.
        const bool inWake = forwards ? (along > -1.5f * length && along < -0.5f * length)
                                     : (along > 0.5f * length && along < 1.5f * length);
        const float across = std::fabs(dx * rx + dy * ry);
        if (inWake && across < 1.5f * width) {
            // Pieces beside the body feel half the speed. At 0.2 a piece within the width gets 0.2
            // and the overshooting curve 2, one outside it gets 0.1 and curve 1. At 0.08 the outer
            // ones get 0.04 and stay put.
            const float strength = across < width ? speed : speed / 2.0f;
            if (strength > 0.05f) {
                p->curve = strength > 0.15f ? 2 : 1;
                // Distance and height follow the vehicle's full speed, not the halved strength:
                // 0.2 along x carries the piece 5 units with a heightScale of 0.6.
                p->flightX = 25.0f * v.x;
                p->flightY = 25.0f * v.y;
                p->heightScale = 3.0f * speed;
                p->startTime = now;
                p->duration = 2000;
                const float tx = p->position.x + p->flightX, ty = p->position.y + p->flightY;
                bool found = false;
                p->targetHeight = gRubbishWorld.groundBelow(tx, ty, p->position.z + 3.0f, &found) + 0.1f;
                p->inOpenAtTarget = RubbishInOpen(tx, ty, p->targetHeight) ? 1 : 0;
                p->flightPosition = p->position;
                RubbishMoveTo(p, CRubbishPiece::kFlying);
            }
        }
        p = next;
    }
}
