// Flexible antennas (Antennas.h): their slots, springs and line.

#include "src/renderer/Antennas.h"

#include <cmath>

#include "src/core/Timer.h"
#include "src/fakerw/fake.h"
#include "src/rw/RwHelper.h"

// Runs each whip as a chain of points held a fixed distance apart. RegisterOne claims or refreshes
// a slot and pins point 0 to the base, Update swings the points above it, and Render draws the
// chain as it then stands. They share no state but the slots in ms_antennas. A registration lasts
// for one Update, so a carrier has to register again before the next one or its whip is dropped.
CAntenna CAntennas::ms_antennas[CAntennas::kCount];

namespace {

// Each point is pulled towards where the straight whip would hold it, and loses a share
// of its speed each step (per 1/50 s).
constexpr float kStiffness = 0.2f;
constexpr float kDamping = 0.75f;
// The whip's colour: a dark grey, opaque.
constexpr uint8_t kShade = 30;

void* AntennaState(uintptr_t value) { return reinterpret_cast<void*>(value); }

}  // namespace

void CAntennas::Initialise()
{
    for (CAntenna& a : ms_antennas)
        a = CAntenna();
}

const CAntenna* CAntennas::Find(uint32_t id)
{
    for (const CAntenna& a : ms_antennas)
        if (a.active && a.id == id)
            return &a;
    return nullptr;
}

void CAntennas::RegisterOne(uint32_t id, const CVector& direction, const CVector& base, float length)
{
    CAntenna* slot = nullptr;
    for (CAntenna& a : ms_antennas)
        if (a.active && a.id == id)
            slot = &a;
    // A known id keeps its points and speeds, so its swing carries on; a new one with length 1 is
    // laid out at 0, 0.2, 0.4 and so on up to 1.
    if (!slot) {
        for (CAntenna& a : ms_antennas)
            if (!a.active) {
                slot = &a;
                break;
            }
        if (!slot)
            return;
        *slot = CAntenna();
        slot->active = true;
        slot->id = id;
        for (int32_t i = 0; i < CAntenna::kPoints; ++i)
            slot->points[i] = base + direction * (length * float(i) / float(CAntenna::kPoints - 1));
    }
    slot->registered = true;
    slot->direction = direction;
    slot->segment = length / float(CAntenna::kPoints - 1);
    slot->points[0] = base;
}

void CAntennas::Update()
{
    const float step = CTimer::GetTimeStep();
    const float keep = std::pow(kDamping, step);
    for (CAntenna& a : ms_antennas) {
        if (!a.active)
            continue;
        if (!a.registered) {
            a = CAntenna();
            continue;
        }
        a.registered = false;
        for (int32_t i = 1; i < CAntenna::kPoints; ++i) {
            // The point below has already moved in this pass, so a bend at the base carries on up
            // to the tip.
            const CVector straight = a.points[i - 1] + a.direction * a.segment;
            // With a step of 1, a point 0.1 off its straight place gains 0.02 of speed, keeps
            // 0.015 after damping and moves that far before its length is corrected.
            a.speeds[i] = (a.speeds[i] + (straight - a.points[i]) * (kStiffness * step)) * keep;
            a.points[i] = a.points[i] + a.speeds[i] * step;
            // The whip does not stretch: each point stays one segment from the one below.
            CVector along = a.points[i] - a.points[i - 1];
            const float length = along.Magnitude();
            // Two points in one place give no direction to scale, so the antenna's own is used.
            along = length > 0.0f ? along * (a.segment / length) : a.direction * a.segment;
            a.points[i] = a.points[i - 1] + along;
        }
    }
}

void CAntennas::Render()
{
    RwHelper_DebugGroupMarker("CAntennas::Render");
    bool any = false;
    for (const CAntenna& a : ms_antennas)
        any = any || a.active;
    if (!any)
        return;
    RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, AntennaState(1));
    RwRenderStateSet(rwRENDERSTATEZTESTENABLE, AntennaState(1));
    RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, AntennaState(0));
    RwRenderStateSet(rwRENDERSTATETEXTURERASTER, nullptr);
    for (const CAntenna& a : ms_antennas) {
        if (!a.active)
            continue;
        RwIm3DVertex v[CAntenna::kPoints];
        RwImVertexIndex indices[2 * (CAntenna::kPoints - 1)];
        for (int32_t i = 0; i < CAntenna::kPoints; ++i) {
            RwIm3DVertexSetPos(&v[i], a.points[i].x, a.points[i].y, a.points[i].z);
            RwIm3DVertexSetRGBA(&v[i], kShade, kShade, kShade, 255);
            RwIm3DVertexSetU(&v[i], 0.0f);
            RwIm3DVertexSetV(&v[i], 0.0f);
        }
        for (int32_t i = 0; i < CAntenna::kPoints - 1; ++i) {
            indices[2 * i] = static_cast<RwImVertexIndex>(i);
            indices[2 * i + 1] = static_cast<RwImVertexIndex>(i + 1);
        }
        if (RwIm3DTransform(v, CAntenna::kPoints, nullptr, 0)) {
            RwIm3DRenderIndexedPrimitive(rwPRIMTYPELINELIST, indices, 2 * (CAntenna::kPoints - 1));
            RwIm3DEnd();
        }
    }
}
