#pragma once
// A vehicle's clump model: the clump's frames follow a naming scheme per vehicle type
// (wheels, doors, bumpers, seats and lights). When streaming hands the clump over it is
// prepared once: frames get hierarchy ids, position-only frames become stored
// positions, optional extras are detached and kept, part sub-frames are merged, atomics
// are marked with side and part flags and wheels are added. New instances get up to
// two randomly chosen extras. mainThread only.

#include <cstdint>

#include "src/core/Vector.h"
#include "src/modelinfo/ClumpModelInfo.h"

namespace rw {
struct Atomic;
struct Clump;
struct Texture;
}  // namespace rw

enum eVehicleType : int32_t {
    VEHICLE_TYPE_CAR = 0,
    VEHICLE_TYPE_BOAT = 1,
    VEHICLE_TYPE_TRAIN = 2,
    VEHICLE_TYPE_HELI = 3,
    VEHICLE_TYPE_PLANE = 4,
    VEHICLE_TYPE_BIKE = 5,
    VEHICLE_TYPE_MTRUCK = 6,
    VEHICLE_TYPE_TRAILER = 7,
    VEHICLE_TYPE_QUAD = 8,
    VEHICLE_TYPE_BMX = 9,
};

enum {
    kVehicleMaxExtras = 6,
    kVehicleNumDummies = 10,
    kVehicleMaxColours = 8,
    kVehicleGameNameSize = 10,
    kVehicleNumAnimGroups = 111,
};

// Frame-table flags of the vehicle frames.
enum : uint32_t {
    VEHICLE_FRAME_NO_ID = 0x1,
    VEHICLE_FRAME_COLLAPSE = 0x2,
    VEHICLE_FRAME_WHEEL = 0x4,
    VEHICLE_FRAME_POSITION = 0x8,
    VEHICLE_FRAME_DOOR = 0x10,
    VEHICLE_FRAME_LEFT = 0x20,
    VEHICLE_FRAME_RIGHT = 0x40,
    VEHICLE_FRAME_FRONT = 0x80,
    VEHICLE_FRAME_REAR = 0x100,
    VEHICLE_FRAME_EXTRA = 0x200,
};

class CVehicleModelInfo : public CClumpModelInfo
{
public:
    CVehicleModelInfo();
    ~CVehicleModelInfo() override;

    // Destroys the extras, then the clump.
    void DeleteRwObject() override;
    // A clone of the clump with up to two extras added; the picks are left in
    // ms_chosenComponents (255 for none).
    rw::Object* CreateInstance() override;
    // Keeps a copy of the name unless it is "null" (any case).
    void SetAnimBlockName(const char* name) override;
    // The anim group of that name and the anim block's index.
    void ResolveAnimBlockName() override;
    int32_t GetAnimBlockIndex() override { return m_vehicleAnimBlockName ? -1 : m_vehicleAnimBlock; }
    void SetClump(rw::Clump* clump) override;

    void SetAtomicRenderCallbacks();
    void PreprocessHierarchy();
    // Marks every atomic of the frame by the frame's table flags.
    void SetVehicleComponentFlags(rw::Frame* frame, uint32_t flags);

    int32_t ChooseComponent();
    int32_t ChooseSecondComponent();
    // A pick by a component rule's type and its three 4-bit indices; -1 for none.
    static int32_t ChooseComponentByRule(int32_t type, uint32_t bits);
    // The extras that no applicable rule names, into list; their number.
    int32_t GetListOfUnusedComponents(int32_t list[kVehicleMaxExtras]);

    // The local position of wheel frame n (0 left front, 1 left rear, 2 right front,
    // 3 right rear); (0, 0, 0) without that frame.
    void GetFramePosition(int32_t n, CVector& out) const;
    static int32_t GetMaxPassengers(int32_t modelId);
    // The frame table of a vehicle type (types without their own share the car's).
    static const CFrameInfo* GetFrameTable(int32_t vehicleType);

    static uint8_t ms_chosenComponents[2];

    // ---- Paint (VehicleColours.cpp) ----
    // Vehicle paint is not in the models: materials keyed by colour or texture are
    // rewritten with the vehicle's own look for the length of one draw, and put back.
    enum : int32_t { kColourTableSize = 256, kUndoRecords = 511 };
    // 0xAABBGGRR bytes r, g, b, a per colour number; alpha 255 for colours the file gave.
    static uint8_t ColourTable[kColourTableSize][4];
    // How many colours the file gave; colour numbers from outside are checked against it.
    static int32_t ms_numColours;
    static bool IsKnownColour(int32_t colour) { return colour >= 0 && colour < ms_numColours; }

    // DATA\CARCOLS.DAT: the colour table and each model's colour pairs; a missing file
    // leaves them empty.
    static void LoadVehicleColours();
    // The light, turn-signal and plate textures, once at start.
    static void LoadVehicleTextures();
    // "white" of the particle dictionary, for lit turn signals.
    static void LoadWhiteTexture();
    // Empties the table and the special textures (shut-down and tests).
    static void ResetVehicleColours();
    // The per-draw state as when no vehicle is set up: colours 255, no editable colours,
    // lights off, no plate, remap or toner texture, toner alpha 255, nothing to restore.
    // At renderer start.
    static void ResetRenderState();
    static bool IsRenderStateClear();
    // The next colour pair for a new vehicle of this model.
    void PickNextColours(uint8_t* primary, uint8_t* secondary);

    // The per-draw state of the one vehicle being drawn.
    static void SetRenderColours(uint8_t primary, uint8_t secondary);
    static void SetEditableMaterialColours(const uint32_t* colours);  // four 0x00RRGGBB, or null
    static void SetLightFlags(uint32_t flags);
    static void SetPlateTexture(rw::Texture* texture);
    static void SetRemapTexture(rw::Texture* texture);
    static void SetTonerTexture(rw::Texture* texture, uint8_t alpha);
    // Rewrites the materials of the clump's drawn atomics, remembering each change.
    static void SaveEditableMaterials(rw::Clump* clump);
    // The same for one atomic (a part thrown off a vehicle, drawn on its own).
    static void SaveEditableMaterials(rw::Atomic* atomic);
    // Puts back every remembered change.
    static void RestoreMaterials();

    uint8_t m_unusedBytes[2] = {};
    char m_gameName[kVehicleGameNameSize] = {};
    int32_t m_vehicleType = -1;
    float m_wheelScale2 = 1.0f;
    float m_wheelScale = 1.0f;
    int16_t m_wheelModelId = -1;
    int16_t m_handlingId = 0;
    uint8_t m_numDoors = 0;
    uint8_t m_vehicleClass = 0;
    uint8_t m_classByte = 0;
    int8_t m_numExtras = 0;
    uint16_t m_frequency = 0;
    CVector m_dummyPositions[kVehicleNumDummies];
    uint32_t m_compRules = 0;
    float m_bikeAngle = 999.99f;
    uint8_t m_primaryColours[kVehicleMaxColours] = {};
    uint8_t m_secondaryColours[kVehicleMaxColours] = {};
    uint8_t m_numColours = 0;
    uint8_t m_lastColour = 0;
    uint32_t m_vehicleAnimGroup = 0;
    rw::Atomic* m_extras[kVehicleMaxExtras] = {};
    char* m_vehicleAnimBlockName = nullptr;  // while loading
    int32_t m_vehicleAnimBlock = -1;
    // The handling flags of the handling record (bit 0: no side culling of rear
    // parts; bit 25: rotor and level-of-detail names as for helicopters).
    uint32_t m_handlingFlags = 0;

private:
    bool RuleApplies(int32_t which) const;
};
