// A vehicle's own look on its shared model.
//  1. The renderer's services and the per-draw state
//  2. Plates, toner and remap
//  3. Set-up and removal around a draw
//  4. Fading, the steering wheel, atomic alpha
//  5. Extra atomics
//  6. Sun glare

#include "src/vehicles/VehicleAppearance.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Frame.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/HookRegistry.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ClumpModelInfo.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/EntityVisibility.h"
#include "src/vehicles/HandlingMgr.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/ColModel.h"
#include "streaming/Streaming.h"

// 1. The renderer's services and the per-draw state ------------------------------------

namespace {
constexpr uint8_t kAtomicTwoSided = 0x8;
// In the atomic's private flag byte, which the engine leaves to the game.
constexpr uint8_t kAtomicLateRound = 0x1;
}  // namespace

// A null atomic answers false. The mark sits in the private flag byte rather than in the atomic's
// ordinary flags, and CreateExtraAtomics is where it is set.
bool VehicleAppearance_IsLateRoundPart(const rw::Atomic* atomic)
{
    return atomic && (atomic->owf.object.privateFlags & kAtomicLateRound) != 0;
}

// Filled by SetupRender and put back to its defaults by RemoveRender. The texture pointers in it
// are borrowed: the vehicle keeps ownership, so nothing may be destroyed through this copy.
CVehicleRenderState gVehicleRenderState;

namespace {

CVehicleAppearanceServices gVehicleAppearanceServices;
GAME_HOOK_TABLE("CVehicleAppearanceServices", CVehicleAppearanceServices, gVehicleAppearanceServices,
                renderPlateTexture, buildTonerTexture, setVehiclePipeline, glareView, registerCorona);

// The type is checked before the cast because a vehicle's object may be absent or a single atomic.
// Callers treat null as nothing to work on.
rw::Clump* AppearanceClumpOf(const CVehicle& vehicle)
{
    rw::Object* object = vehicle.m_rwObject;
    return object && object->type == rw::OBJTYPE_CLUMP ? reinterpret_cast<rw::Clump*>(object) : nullptr;
}

// Clearing the caller's pointer matters as much as the release: a second call then does nothing,
// and SetupRender takes a null plate or toner pointer as the sign to build that texture again.
void DestroyAppearanceTexture(rw::Texture*& texture)
{
    if (texture)
        RwTextureDestroy(texture);
    texture = nullptr;
}

}  // namespace

// The table is copied, so the caller's struct need not outlive the call. Entries left null in it
// replace earlier ones; nothing is merged.
void VehicleAppearanceServices_Set(const CVehicleAppearanceServices* services)
{
    gVehicleAppearanceServices = services ? *services : CVehicleAppearanceServices{};
}

const CVehicleAppearanceServices& VehicleAppearanceServices_Get() { return gVehicleAppearanceServices; }

// 2. Plates, toner and remap -------------------------------------------------------------

void VehicleAppearance_TonerPixels(const uint32_t colours[4], uint8_t* pixels)
{
    // With a size of 256 the half is 128. Pixel (0, 0) gives index 2 + 0, the third colour; pixel
    // (200, 200) gives 0 + 1, the second.
    constexpr int32_t half = kVehicleTonerSize / 2;
    for (int32_t y = 0; y < kVehicleTonerSize; ++y) {
        for (int32_t x = 0; x < kVehicleTonerSize; ++x) {
            // Top row: colours 3 and 4; bottom row: colours 1 and 2.
            const int32_t index = (y < half ? 2 : 0) + (x < half ? 0 : 1);
            const uint32_t colour = colours[index];
            uint8_t* pixel = pixels + (static_cast<size_t>(y) * kVehicleTonerSize + x) * 4;
            // Shifting the bytes out one by one keeps the order R, G, B, A in memory whatever the
            // machine's byte order: 0x11223344 is written as 11 22 33 44.
            pixel[0] = static_cast<uint8_t>(colour >> 24);
            pixel[1] = static_cast<uint8_t>(colour >> 16);
            pixel[2] = static_cast<uint8_t>(colour >> 8);
            pixel[3] = static_cast<uint8_t>(colour);
        }
    }
}

namespace {

// A renderer's own builder takes precedence; otherwise the four squares are drawn into a new
// raster. On a null result the vehicle's toner pointer stays null, so SetupRender tries again at
// the next draw.
rw::Texture* AppearanceBuildToner(const uint32_t colours[4])
{
    if (gVehicleAppearanceServices.buildTonerTexture)
        return gVehicleAppearanceServices.buildTonerTexture(colours);
    RwRaster* raster = RwRasterCreate(kVehicleTonerSize, kVehicleTonerSize, 32,
                                      rwRASTERTYPETEXTURE | rwRASTERFORMAT8888);
    if (!raster)
        return nullptr;
    if (uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKWRITE | rwRASTERLOCKNOFETCH)) {
        constexpr size_t row = kVehicleTonerSize * 4;
        std::vector<uint8_t> image(row * kVehicleTonerSize);
        VehicleAppearance_TonerPixels(colours, image.data());
        // Rows are copied one at a time because a raster's rows may be longer than the 1024 bytes
        // of pixels they hold; one single copy would then slant the image. A stride that isn't
        // positive falls back to the tight row size.
        const size_t stride = raster->stride > 0 ? static_cast<size_t>(raster->stride) : row;
        for (size_t y = 0; y < kVehicleTonerSize; ++y)
            std::memcpy(pixels + y * stride, image.data() + y * row, row);
        RwRasterUnlock(raster);
    }
    // From here the texture owns the raster, so destroying the texture later frees both. Only when
    // no texture could be made must the raster be destroyed by hand.
    rw::Texture* texture = RwTextureCreate(raster);
    if (!texture) {
        RwRasterDestroy(raster);
        return nullptr;
    }
    texture->setName("custom_toner");
    return texture;
}

// Bytes up to the first zero or control byte, at most 31.
void AppearanceCopyPlateText(char* out, const char* text, int32_t length)
{
    int32_t n = 0;
    if (text)
        for (; n < length && n < kVehiclePlateTextSize - 1; ++n) {
            // Read as unsigned, so bytes from 0x80 up count as text; as signed characters they
            // would be negative and end the copy like control bytes.
            const uint8_t c = static_cast<uint8_t>(text[n]);
            if (c < 0x20 || c == 0x7F)
                break;
            out[n] = text[n];
        }
    // Clears the whole rest of the buffer, not just one byte. Since n stops at the size less one,
    // at least one zero always ends the text, and null text or a length of zero leaves it empty.
    std::memset(out + n, 0, kVehiclePlateTextSize - n);
}

}  // namespace

// Each colour is 0xRRGGBBAA. The toner alpha also returns to 255, so an alpha chosen earlier has
// to be set again after this call.
void CVehicle::SetCustomColours(uint32_t c1, uint32_t c2, uint32_t c3, uint32_t c4)
{
    m_tonerColours[0] = c1;
    m_tonerColours[1] = c2;
    m_tonerColours[2] = c3;
    m_tonerColours[3] = c4;
    m_tonerAlpha = 255;
    // Built again from the new colours at the next draw.
    DestroyAppearanceTexture(m_tonerTexture);
}

// The old texture is released first, so a null name simply removes the remap, and a name that
// can't be read leaves the vehicle without one.
void CVehicle::SetRemapTexture(const char* name)
{
    DestroyAppearanceTexture(m_remapTexture);
    if (name)
        m_remapTexture = RwTextureRead(name, "");
}

void CVehicle::ResetPlateTexture() { DestroyAppearanceTexture(m_plateTexture); }

// The texts are bounded by their lengths and need no ending zero. Dropping the texture at the end
// is what makes the new plate show, as SetupRender only renders a plate when none is held.
void CVehicle::SetPlate(uint8_t kind, const char* first, int32_t firstLength, const char* second, int32_t secondLength)
{
    m_plateKind = kind;
    AppearanceCopyPlateText(m_plateText[0], first, firstLength);
    AppearanceCopyPlateText(m_plateText[1], second, secondLength);
    ResetPlateTexture();
}

// 3. Set-up and removal around a draw ----------------------------------------------------

void CVehicle::SetupRender()
{
    // Kind 0 means no plate. If the service returns null, the request is repeated at the next
    // draw.
    if (!m_plateTexture && m_plateKind != 0 && gVehicleAppearanceServices.renderPlateTexture)
        m_plateTexture = gVehicleAppearanceServices.renderPlateTexture(m_plateKind, m_plateText[0], m_plateText[1]);
    if (!m_tonerTexture)
        m_tonerTexture = AppearanceBuildToner(m_tonerColours);
    gVehicleRenderState.colour1 = m_colour1;
    gVehicleRenderState.colour2 = m_colour2;
    gVehicleRenderState.lightFlags = m_lightFlags;
    gVehicleRenderState.plateTexture = m_plateTexture;
    gVehicleRenderState.remapTexture = m_remapTexture;
    gVehicleRenderState.tonerTexture = m_tonerTexture;
    gVehicleRenderState.tonerAlpha = m_tonerAlpha;
    gVehicleRenderState.materialColours = m_materialColours;
    // The state above is already filled when this check fails, so RemoveRender is still needed to
    // clear it.
    rw::Clump* clump = AppearanceClumpOf(*this);
    if (!clump) {
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/vehicles/VehicleAppearance", __LINE__,
                     "SetupRender");
        return;
    }
    CVehicleModelInfo::SetRenderColours(m_colour1, m_colour2);
    CVehicleModelInfo::SetLightFlags(m_lightFlags);
    CVehicleModelInfo::SetPlateTexture(m_plateTexture);
    CVehicleModelInfo::SetRemapTexture(m_remapTexture);
    CVehicleModelInfo::SetTonerTexture(m_tonerTexture, m_tonerAlpha);
    CVehicleModelInfo::SetEditableMaterialColours(m_materialColours);
    CVehicleModelInfo::SaveEditableMaterials(clump);
}

// Undoes SetupRender in a fixed order: held-back parts first, while colours and textures are still
// set, then the saved materials, then the model info's settings and the shared state.
void CVehicle::RemoveRender()
{
    // The parts held back for the alpha pass are queued while the vehicle's look is on.
    EntityVisibility_RenderVehicleDeferredAtomics();
    // Without a clump SetupRender returned before saving materials, so there are none to restore;
    // the settings below are reset either way.
    rw::Clump* clump = AppearanceClumpOf(*this);
    if (!clump)
        AssertFailed("RwObjectGetType(m_rwObject) == rpCLUMP", "src/vehicles/VehicleAppearance", __LINE__,
                     "RemoveRender");
    else
        CVehicleModelInfo::RestoreMaterials();
    CVehicleModelInfo::SetRemapTexture(nullptr);
    CVehicleModelInfo::SetLightFlags(0);
    CVehicleModelInfo::SetPlateTexture(nullptr);
    CVehicleModelInfo::SetTonerTexture(nullptr, 255);
    CVehicleModelInfo::SetEditableMaterialColours(nullptr);
    gVehicleRenderState = CVehicleRenderState{};
}

// 4. Fading, the steering wheel, atomic alpha ---------------------------------------------

void CVehicle::UpdateClumpAlpha()
{
    rw::Clump* clump = AppearanceClumpOf(*this);
    if (!clump)
        return;
    int32_t alpha = EntityVisibility_GetClumpAlpha(clump);
    if (GetFlag(VEHICLE_FLAG_FADING))
        alpha = alpha > 8 ? alpha - 8 : 0;
    else if (alpha <= 254)
        alpha = alpha >= 239 ? 255 : alpha + 16;
    EntityVisibility_SetClumpAlpha(clump, alpha);
}

// The clump keeps its frames until it goes (DeleteRwObject forgets it).
const CVehicle::NamedFrames& CVehicle::NamedFramesOf(rw::Clump* clump)
{
    if (clump != m_namedFramesClump) {
        m_namedFramesClump = clump;
        NamedFrames& found = m_namedFrames;
        found.steeringWheel = CClumpModelInfo::FindFrameByName(clump, "steering_wheel");
        if (!found.steeringWheel)
            found.steeringWheel = CClumpModelInfo::FindFrameByName(clump, "zk_steering");
        found.turnLightsFront = CClumpModelInfo::FindFrameByName(clump, "turnlights_front");
        found.turnLightsRear = CClumpModelInfo::FindFrameByName(clump, "turnlights_rear");
    }
    return m_namedFrames;
}

void CVehicle::UpdateSteeringWheel()
{
    rw::Clump* clump = AppearanceClumpOf(*this);
    if (!clump)
        return;
    rw::Frame* frame = NamedFramesOf(clump).steeringWheel;
    if (!frame)
        return;
    // A steer angle of 0.5 turns the wheel by about -1.57 radians, a quarter turn; the minus sets
    // the direction.
    const float angle = m_steerAngle * static_cast<float>(-3.141592653589793);
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    RwMatrix* matrix = RwFrameGetMatrix(frame);
    // A rotation about the frame's own Y axis, written over the old one rather than added to it,
    // so error can't build up from call to call. The position isn't touched and the wheel stays on
    // its mount.
    matrix->right = {c, 0.0f, -s};
    matrix->up = {0.0f, 1.0f, 0.0f};
    matrix->at = {s, 0.0f, c};
    // The axes were written directly, so flags describing the matrix's former contents have to be
    // cleared by hand.
    matrix->flags &= ~rw::Matrix::CHANGEDMASK;
    // Marks the frame as changed, so that its world matrix is worked out again before drawing.
    RwFrameUpdateObjects(frame);
}

// Writes the alpha into the geometry's materials, so other atomics sharing that geometry change
// with it. Only the low byte of alpha is kept, so pass 0 to 255. An atomic without geometry is
// left alone.
void CVehicle::SetAtomicAlpha(rw::Atomic* atomic, int32_t alpha)
{
    RpGeometry* geometry = atomic ? RpAtomicGetGeometry(atomic) : nullptr;
    if (!geometry)
        return;
    RpGeometrySetFlags(geometry, RpGeometryGetFlags(geometry) | 0x40);
    RpGeometryForAllMaterials(
        geometry,
        [](RpMaterial* material, void* data) -> RpMaterial* {
            RwRGBA colour = *RpMaterialGetColor(material);
            colour.alpha = static_cast<RwUInt8>(*static_cast<int32_t*>(data));
            RpMaterialSetColor(material, &colour);
            return material;
        },
        &alpha);
}

// 5. Extra atomics -------------------------------------------------------------------------

namespace {

enum : int32_t { kExtraAtomicModelA = 12069, kExtraAtomicModelB = 12096, kExtraAtomicLoadAttempts = 1001 };

// Loads the model now; false after the attempts run out.
bool LoadExtraAtomicModel(int32_t model)
{
    for (int32_t attempt = 0; attempt < kExtraAtomicLoadAttempts; ++attempt) {
        if (CStreaming::IsLoaded(model))
            return true;
        CStreaming::RequestModel(model, STREAMFLAGS_KEEP_LOADED | STREAMFLAGS_URGENT);
        CStreaming::FlushRequests(false);
    }
    if (CStreaming::IsLoaded(model))
        return true;
    DebugLog("Model %d couldn't load in time", model);
    return false;
}

}  // namespace

// Bit 0 of the mask stands for slots 0 and 2, bit 1 for slots 1 and 3, and the first two slots use
// one model, the last two the other. A mask of 1 thus makes one atomic of each model. Filled slots
// are skipped, so repeated calls only fill gaps, and a slot that fails doesn't stop the rest.
void CVehicle::CreateExtraAtomics(uint32_t mask)
{
    for (int32_t slot = 0; slot < 4; ++slot) {
        if (!(mask & (1u << (slot & 1))) || m_extraAtomics[slot])
            continue;
        const int32_t model = slot < 2 ? kExtraAtomicModelA : kExtraAtomicModelB;
        CBaseModelInfo* info = CModelInfo::GetModelInfo(model);
        if (!info) {
            DebugLog("Can't find model %d", model);
            continue;
        }
        if (!LoadExtraAtomicModel(model))
            continue;
        rw::Object* object = info->CreateInstance();
        if (!object || object->type != rw::OBJTYPE_ATOMIC)
            continue;
        rw::Atomic* atomic = reinterpret_cast<rw::Atomic*>(object);
        // Holds the model for as long as the atomic exists; RemoveExtraAtomics gives this
        // reference back.
        info->AddRef();
        if (gVehicleAppearanceServices.setVehiclePipeline)
            gVehicleAppearanceServices.setVehiclePipeline(atomic);
        // Two-sided, and drawn in the alpha queue's late round.
        atomic->setFlags(atomic->getFlags() | kAtomicTwoSided);
        atomic->owf.object.privateFlags |= kAtomicLateRound;
        if (RpGeometry* geometry = RpAtomicGetGeometry(atomic))
            RpGeometrySetFlags(geometry, RpGeometryGetFlags(geometry) | 0x20);
        EntityVisibility_SetAtomicFlag(atomic, 0x100);
        m_extraAtomics[slot] = atomic;
    }
}

void CVehicle::RemoveExtraAtomics()
{
    for (int32_t slot = 0; slot < 4; ++slot) {
        rw::Atomic* atomic = m_extraAtomics[slot];
        if (!atomic)
            continue;
        // The slot-to-model choice must stay the same as in CreateExtraAtomics, or the reference
        // would be taken from the wrong model.
        if (CBaseModelInfo* info = CModelInfo::GetModelInfo(slot < 2 ? kExtraAtomicModelA : kExtraAtomicModelB))
            info->RemoveRef();
        // Read before the atomic is destroyed, since it can't be asked afterwards. Destroying an
        // atomic doesn't free its frame, so that is done separately.
        rw::Frame* frame = atomic->getFrame();
        RpAtomicDestroy(atomic);
        if (frame)
            RwFrameDestroy(frame);
        m_extraAtomics[slot] = nullptr;
    }
}

// 6. Sun glare -----------------------------------------------------------------------------

float VehicleAppearance_GlareStrength(float facing, float distance)
{
    float g;
    if (facing > 0.995f)
        g = 1.0f;
    else if (facing > 0.99f)
        g = (facing - 0.99f) / 0.004999995f;
    else
        return 0.0f;
    if (distance > 30.0f)
        return g;
    if (distance > 13.0f)
        return g * (distance - 13.0f) / 17.0f;
    return 0.0f;
}

// Works out one strength and colour for the whole vehicle, then registers a corona on each
// suitable four-cornered face of its collision model. The cheap refusals come first, so the
// triangles are walked only when there is glare to show.
void CVehicle::DoSunGlare()
{
    CVehicleGlareView view;
    if (!gVehicleAppearanceServices.glareView || !gVehicleAppearanceServices.registerCorona ||
        !gVehicleAppearanceServices.glareView(&view))
        return;
    if (m_flags.bit20 || GetPosition().z < 0.0f || view.strength <= 0.0f)
        return;
    if (m_handling && (m_handling->m_modelFlags & 0x0F000000u))
        return;
    const CVector d = view.camera - GetPosition();
    const float dist = d.Magnitude();
    if (dist <= 0.0f)
        return;
    // Points to the camera with length 2, not 1. That length weights the camera against the sun in
    // the sum below and later moves each corona 2 units toward the camera.
    const CVector n = d * (2.0f / dist);
    const CVector s = view.sunDirection + n;
    // The sum of the sun and camera directions, expressed along the vehicle's own right and
    // forward axes. Once normalised it tells which way across a face the glint slides; height is
    // left out.
    CVector r(DotProduct(s, m_matrix.right), DotProduct(s, m_matrix.up), 0.0f);
    const float rLength = r.Magnitude();
    if (rLength > 0.0f)
        r = r * (1.0f / rLength);
    float fx = m_matrix.up.x;
    float fy = m_matrix.up.y;
    const float fLength = std::sqrt(fx * fx + fy * fy);
    if (fLength > 0.0f) {
        fx /= fLength;
        fy /= fLength;
    } else {
        // A vehicle standing exactly on its nose or tail has no horizontal heading, so a fixed one
        // avoids dividing by zero.
        fx = 1.0f;
        fy = 0.0f;
    }
    const float cLength = std::sqrt(n.x * n.x + n.y * n.y);
    // With the camera straight above or below, both parts are 0, the facing is 0 and no glare
    // follows.
    const float cx = cLength > 0.0f ? n.x / cLength : 0.0f;
    const float cy = cLength > 0.0f ? n.y / cLength : 0.0f;
    // The absolute value makes front and rear glare alike.
    const float g = VehicleAppearance_GlareStrength(std::fabs(fx * cx + fy * cy), dist);
    if (g <= 0.0f)
        return;
    const float b = g * 0.8f * view.strength;
    uint8_t rgba[4];
    for (int32_t i = 0; i < 3; ++i) {
        // The added 510 acts as two full channels averaged with the sun's own, which pales the
        // colour. With b at 0.8, a channel of 255 gives 204 and one of 0 still gives 136. The
        // clamp is needed because a large view strength can push the result past a byte.
        const float v = b * (static_cast<float>(view.sunColour[i]) + 510.0f) / 3.0f;
        rgba[i] = static_cast<uint8_t>(v > 255.0f ? 255 : static_cast<int32_t>(v));
    }
    rgba[3] = 255;

    const CColModel* model = GetColModel();
    if (!model || model->numTriangles < 3 || !model->vertices)
        return;
    const uint32_t identity = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(this));
    // Triangles are taken two at a time, on the footing that neighbours in the list form one face.
    // The bound keeps i + 1 inside the array.
    for (int32_t i = 0; i < model->numTriangles - 2; i += 2) {
        const CColTriangle& first = model->triangles[i];
        const CColTriangle& second = model->triangles[i + 1];
        const CVector a = model->vertices[first.a];
        const CVector bb = model->vertices[first.b];
        const CVector c = model->vertices[first.c];
        // Only the first corner's height is tested, which drops faces starting at or below the
        // vehicle's origin.
        if (a.z <= 0.0f)
            continue;
        int32_t others = 0;
        uint16_t other = 0;
        // Counts the second triangle's corners that the first lacks. Exactly one means they share
        // an edge and form a quad: (0, 1, 2) with (2, 3, 0) leaves corner 3. None or more than one
        // means the pair isn't a single face.
        for (const uint16_t corner : {second.a, second.b, second.c})
            if (corner != first.a && corner != first.b && corner != first.c) {
                ++others;
                other = corner;
            }
        if (others != 1)
            continue;
        const CVector dd = model->vertices[other];
        const float mx = (a.x + bb.x + c.x + dd.x) / 4.0f;
        const float my = (a.y + bb.y + c.y + dd.y) / 4.0f;
        // The smaller of the centre's X and Y distances to the first corner, scaled by 1.4. It
        // serves as both size test and slide distance: a face reaching 1.0 by 0.5 from its centre
        // gives 0.7 and passes, while 0.4 gives 0.56 and is skipped.
        const float k = std::fmin(std::fabs(mx - a.x), std::fabs(my - a.y)) * 1.4f;
        if (k <= 0.6f)
            continue;
        const CVector local(mx + r.x * k, my + r.y * k, (a.z + bb.z + c.z + dd.z) / 4.0f);
        // Adding n after the transform lifts the corona off the surface toward the camera.
        const CVector world = MultiplyMatrixVector(m_matrix, local) + n;
        // The id comes from the vehicle's address and the pair's index, so a face keeps the same
        // id from frame to frame and faces of one vehicle don't collide.
        gVehicleAppearanceServices.registerCorona(identity + 27u + static_cast<uint32_t>(i), rgba, world,
                                                  view.strength * 0.9f, 90.0f);
    }
}
