// 3D markers (Marker3D.h): the slot table, placement and the per-frame drawing of the
// placed markers with their kind's cloned model.

#include "src/renderer/Marker3D.h"

#include <cstring>

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "src/camera/Camera.h"
#include "src/core/DebugLog.h"
#include "src/core/Timer.h"
#include "src/modelinfo/BaseModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/ModelInfoServices.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/CustomPipelines.h"
#include "src/rw/Lights.h"
#include "streaming/Streaming.h"

namespace {

// A slot is free when its kind is kFree. PlaceMarker fills it and sets placed, and the marker then
// keeps the slot until Clear, LoadModels or Shutdown empties it. The table is static, so a slot's
// address holds for the whole run and can serve as the arrow's corona id.
CMarker3D gMarkers[CMarker3D::kCapacity];
int32_t gPlacedCount = 0;

// Render states take their value as a pointer, so small numbers and blend modes are carried in
// one.
void* MarkerState(uintptr_t value) { return reinterpret_cast<void*>(value); }

// Gives up the clone and its frame. The marker's matrix is attached to the frame's matrix, so it
// is detached first; otherwise it would point into a destroyed frame. The material is borrowed
// from the geometry and is just forgotten. Without an atomic there is nothing to do, so a second
// call is harmless.
void DestroyAtomic(CMarker3D& m)
{
    if (!m.atomic)
        return;
    rw::Frame* frame = m.atomic->getFrame();
    m.matrix.Detach();
    m.atomic->setFrame(nullptr);
    m.atomic->destroy();
    if (frame)
        frame->destroy();
    m.atomic = nullptr;
    m.material = nullptr;
}

// Rings fade with their size: small ones are more solid.
uint8_t RingAlpha(uint8_t alpha, float size)
{
    if (size <= 0.0f)
        return alpha;
    if (size >= 11.0f)
        return uint8_t(int(float(alpha) * 0.3f));
    // Falls in a straight line from full alpha at size 0 to 0.3 of it at size 11, where it meets
    // the fixed value above. Alpha 255 at size 5.5 gives 255 * 0.65 = 165, the fraction cut off.
    return uint8_t(int(float(alpha) * (1.0f - 0.7f * size / 11.0f)));
}

}  // namespace

rw::Clump* CMarker3D::ms_kindClumps[5] = {};

void CMarker3D::LoadModels()
{
    // The atomic goes before the slot is overwritten with defaults, which would otherwise lose the
    // last pointer to it.
    for (CMarker3D& m : gMarkers) {
        DestroyAtomic(m);
        m = CMarker3D();
    }
    gPlacedCount = 0;

    static const struct {
        const char* name;
        uint16_t kind;
    } kModels[] = {{"arrow", kArrow}, {"zonecylb", kRing}};
    // An id stays -1 when the name is unknown or the kind already has its clump. The first loop
    // requests the models, one flush loads them together, and the second loop builds the clumps.
    int32_t ids[2] = {-1, -1};
    for (int32_t i = 0; i < 2; ++i) {
        if (ms_kindClumps[kModels[i].kind])
            continue;
        if (CModelInfo::FindByName(kModels[i].name, &ids[i]) && ids[i] >= 0)
            CStreaming::RequestModel(ids[i], 0);
    }
    CStreaming::FlushRequests(false);
    for (int32_t i = 0; i < 2; ++i) {
        if (ms_kindClumps[kModels[i].kind])
            continue;
        CBaseModelInfo* info = ids[i] >= 0 ? CModelInfo::GetModelInfo(ids[i]) : nullptr;
        rw::Object* object = info ? info->CreateInstance() : nullptr;
        // PlaceMarker clones a single atomic, so another type of object is refused. The kind's
        // entry stays null, and the next LoadModels tries that kind again.
        if (!object || object->type != rw::OBJTYPE_ATOMIC) {
            DebugLog("[Debug]: markers: model \"%s\" not loaded; its markers are not drawn\n", kModels[i].name);
            continue;
        }
        info->AddRef();
        rw::Atomic* atomic = reinterpret_cast<rw::Atomic*>(object);
        rw::Clump* clump = rw::Clump::create();
        // The source is reset to the identity and its own frame becomes the clump's root, so the
        // model brings no placement of its own.
        atomic->getFrame()->getMatrix()->setIdentity();
        atomic->getFrame()->updateObjects();
        clump->setFrame(atomic->getFrame());
        clump->addAtomic(atomic);
        ms_kindClumps[kModels[i].kind] = clump;
    }
}

void CMarker3D::Shutdown()
{
    // The clones go before the clumps they were cloned from. The entries end up null, which is
    // what LoadModels looks for when it builds them again.
    for (CMarker3D& m : gMarkers) {
        DestroyAtomic(m);
        m = CMarker3D();
    }
    gPlacedCount = 0;
    for (rw::Clump*& clump : ms_kindClumps) {
        if (clump)
            clump->destroy();
        clump = nullptr;
    }
}

CMarker3D* CMarker3D::PlaceMarker(uint32_t id, uint16_t kind, const CVector& position, uint8_t red, uint8_t green,
                                  uint8_t blue, uint8_t alpha, uint16_t pulsePeriod, float size,
                                  float pulseFraction, int16_t rotateRate)
{
    // The kind indexes ms_kindClumps, which has five entries; kFree (257) would read far beyond
    // it.
    if (kind != kArrow && kind != kRing)
        return nullptr;
    CMarker3D* m = nullptr;
    // Takes the first slot that is free or holds an unplaced marker of this id. A marker still
    // placed is passed over even when its id matches, so repeated calls with one id add markers
    // instead of replacing them. PlaceRings depends on that.
    for (CMarker3D& slot : gMarkers) {
        if ((!slot.placed && slot.id == id) || slot.kind == kFree) {
            m = &slot;
            break;
        }
    }
    if (!m)
        return nullptr;
    m->cameraDistance = 12.0f;
    if (m->id != 0) {
        DestroyAtomic(*m);
        m->startTime = 0;
        m->kind = kFree;
        m->stretch = 0;
    }

    m->id = id;
    m->matrix.SetIdentity();
    rw::Clump* clump = ms_kindClumps[kind];
    rw::Atomic* source = clump ? clump->atomicHead : nullptr;
    rw::Atomic* atomic = source ? source->clone() : nullptr;
    rw::Frame* frame = atomic ? rw::Frame::create() : nullptr;
    // Both the clone and its frame are needed. If one is missing the marker still takes its slot
    // and counts as placed, but Render returns at once for lack of an atomic.
    if (atomic && frame) {
        atomic->setFrame(frame);
        atomic->setRenderCallBack(nullptr);
        // The material colour takes part in the drawing only with this flag; without it the
        // marker's red, green, blue and alpha would not show.
        atomic->geometry->flags |= rw::Geometry::MODULATE;
        ModelInfoServices_SetAtomicFlag(atomic, 0x8);
        m->atomic = atomic;
        m->matrix.AttachRW(frame->getMatrix(), false);
        m->material = atomic->geometry->numMaterials > 0 ? atomic->geometry->materials[0] : nullptr;
    } else if (atomic) {
        atomic->destroy();
    }
    m->baseSize = m->size = size;
    m->red = red;
    m->green = green;
    m->blue = blue;
    m->alpha = alpha;
    m->pulsePeriod = pulsePeriod;
    m->pulseFraction = pulseFraction;
    m->rotateRate = rotateRate;
    m->startTime = CTimer::GetTimeInMilliseconds();
    m->kind = kind;

    m->findGround = 0;
    m->matrix.SetTranslate(position.x, position.y, position.z);
    if (m->atomic) {
        m->matrix.UpdateRW();
        m->atomic->getFrame()->updateObjects();
    }
    // The arrow's base size is 0.805 of the size passed (2.0 gives 1.61). Render scales by size,
    // which keeps the passed value. A ring gets its alpha thinned here, once, from the size it is
    // placed at.
    if (kind == kArrow)
        m->baseSize = size * (1.0f - 0.3f * 13.0f / 20.0f);
    else
        m->alpha = RingAlpha(alpha, size);
    m->placed = 1;
    return m;
}

CMarker3D* CMarker3D::PlaceRings(uint32_t id, uint16_t kind, const CVector& position, uint8_t red, uint8_t green,
                                 uint8_t blue, uint8_t alpha, uint16_t pulsePeriod, float size, float pulseFraction,
                                 int16_t)
{
    // Each call finds the previous ring already placed and moves on to another slot. With two
    // slots left, the first two rings are placed and the result is null, so null does not mean
    // that nothing was placed; ClearAll with the id removes whatever was.
    PlaceMarker(id, kind, position, red, green, blue, alpha, pulsePeriod, size, pulseFraction, 1);
    PlaceMarker(id, kind, position, red, green, blue, alpha, pulsePeriod, size * 0.93f, pulseFraction, 2);
    return PlaceMarker(id, kind, position, red, green, blue, alpha, pulsePeriod, size * 0.86f, pulseFraction, -1);
}

void CMarker3D::Clear(CMarker3D* m)
{
    if (!m)
        return;
    m->startTime = 0;
    m->kind = kFree;
    m->placed = 0;
    m->findGround = 0;
    m->id = 0;
    m->stretch = 0;
    DestroyAtomic(*m);
}

void CMarker3D::ClearAll(uint32_t id)
{
    // A cleared slot has id 0, so the kind is tested as well to leave free slots alone.
    for (CMarker3D& m : gMarkers)
        if (m.id == id && m.kind != kFree)
            Clear(&m);
}

bool CMarker3D::MoveAll(uint32_t id, const CVector& position)
{
    bool found = false;
    for (CMarker3D& m : gMarkers) {
        if (!m.placed || m.id != id)
            continue;
        // Just the position changes; the axes stay. A marker without an atomic has no attached
        // matrix to write to, but it still counts as found.
        m.matrix.position = position;
        if (m.atomic)
            m.matrix.UpdateRW();
        found = true;
    }
    return found;
}

int32_t CMarker3D::PlacedCount() { return gPlacedCount; }

CMarker3D* CMarker3D::Slot(int32_t index) { return index >= 0 && index < kCapacity ? &gMarkers[index] : nullptr; }

void CMarker3D::RenderAll()
{
    gPlacedCount = 0;
    Lights_EnableDirectional();
    for (CMarker3D& m : gMarkers) {
        if (m.placed) {
            m.Render();
            if (m.kind == kArrow)
                CCoronas::RegisterCorona(uint32_t(reinterpret_cast<uintptr_t>(&m)), 252, 138, 242, 192,
                                         m.matrix.position, 1.2f * m.size, 50.0f * gCamera.lodMultiplier, nullptr, 0,
                                         0.0f, 1.0f, 0, false, true, false);
            ++gPlacedCount;
        } else if (m.atomic) {
            Clear(&m);
        }
    }
}

void CMarker3D::Render()
{
    if (!atomic)
        return;
    // The queues are emptied before and run right after the one render call, so the marker is
    // drawn while its own colour and blend states are still set.
    CustomPipelines_ResetQueues();
    // Clones of a kind share one geometry and so this material. The colour is therefore written
    // just before the draw; set once at placement, the marker placed last would colour the others.
    if (material)
        material->color = rw::RGBA{red, green, blue, alpha};
    matrix.UpdateRW();
    // The model is drawn scaled: a copy of the placement with its axes times the size.
    CMatrix scaled(matrix);
    // The scale goes into the copy because the marker's matrix lives on between frames: scaled in
    // place, a size of 2 would grow to 4 and then 8.
    scaled.right = scaled.right * size;
    scaled.up = scaled.up * size;
    scaled.at = scaled.at * size;
    rw::Frame* frame = atomic->getFrame();
    scaled.AttachRWAndWrite(frame->getMatrix(), false);
    scaled.UpdateRW();
    // The copy lets go of the frame's matrix before it leaves scope. The marker's own matrix stays
    // attached and writes its unscaled axes back at the next draw.
    scaled.Detach();
    frame->updateObjects();

    Lights_SetBrightColours();
    // Rings are see-through: their material alpha blends them over what lies behind.
    if (kind == kRing) {
        // Without depth writes a ring does not hide what is drawn after it, such as the smaller
        // rings PlaceRings puts at the same spot.
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, MarkerState(0));
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, MarkerState(1));
        RwRenderStateSet(rwRENDERSTATESRCBLEND, MarkerState(rwBLENDSRCALPHA));
        RwRenderStateSet(rwRENDERSTATEDESTBLEND, MarkerState(rwBLENDINVSRCALPHA));
    }
    atomic->render();
    CustomPipelines_RenderFirstPass();
    // A large ring is fainter than half alpha (76 of 255 from size 11): it is blended, not
    // dropped by the alpha list's test.
    CustomPipelines_RenderSecondPass(kind == kRing);
    if (kind == kRing) {
        RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, MarkerState(0));
        RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, MarkerState(1));
    }
    Lights_RestoreColours();
}
