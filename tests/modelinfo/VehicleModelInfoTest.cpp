// Vehicle model infos: their store and kind tests, the preparation of a vehicle clump
// (frame ids, stored positions, extras, doors, part flags, wheels) and the choice of
// extras for new instances.

#include "src/modelinfo/VehicleModelInfo.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Engine.h"
#include "platform/rw/Frame.h"
#include "src/animation/RpAnimBlend.h"
#include "src/core/DebugLog.h"
#include "src/core/Pools.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/SpecialModels.h"
#include "src/renderer/Weather.h"
#include "src/rw/EntityVisibility.h"
#include "src/rw/NodeName.h"
#include "src/rw/TxdStore.h"
#include "streaming/ColModel.h"
#include "tests/core/SettingsTestSupport.h"

namespace {

TEST(VehicleModelStore, HoldsFourHundredAndAnswersTheKindTests)
{
    CBuiltinColModels::Initialise();
    CModelInfo::Initialise();
    for (int32_t i = 0; i < kVehicleModelStoreSize; ++i)
        ASSERT_NE(CModelInfo::AddVehicleModel(400 + i), nullptr) << i;
    {
        // The inner block ends the capture right after the refused call. The store was filled
        // through ids 400 to 799, so 1000 is an unused id and only the lack of room can refuse it.
        LogCapture log;
        EXPECT_EQ(CModelInfo::AddVehicleModel(1000), nullptr);
        EXPECT_TRUE(log.Contains("Size of this thing:400 needs increasing\n"));
    }
    // A refused add must leave the id table untouched.
    EXPECT_EQ(CModelInfo::GetModelInfo(1000), nullptr);
    EXPECT_EQ(CModelInfo::GetVehicleModelCount(), kVehicleModelStoreSize);

    CModelInfo::Initialise();
    EXPECT_EQ(CModelInfo::GetVehicleModelCount(), 0);
    // The store has just been emptied, so this refusal comes from the id, which is one past the
    // end of the table.
    EXPECT_EQ(CModelInfo::AddVehicleModel(20000), nullptr);
    CVehicleModelInfo* fresh = CModelInfo::AddVehicleModel(500);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(fresh->m_type, MITYPE_VEHICLE);
    EXPECT_EQ(fresh->m_vehicleType, -1);
    EXPECT_EQ(fresh->m_wheelModelId, -1);
    EXPECT_FLOAT_EQ(fresh->m_bikeAngle, 999.99f);
    EXPECT_EQ(fresh->m_vehicleAnimBlock, -1);
    EXPECT_EQ(fresh->GetAnimBlockIndex(), -1);

    using Test = bool (*)(int32_t);
    const Test tests[] = {CModelInfo::IsCarModel,   CModelInfo::IsBoatModel,         CModelInfo::IsHeliModel,
                          CModelInfo::IsPlaneModel, CModelInfo::IsBikeModel,         CModelInfo::IsMonsterTruckModel,
                          CModelInfo::IsTrailerModel, CModelInfo::IsQuadBikeModel};
    // Each value belongs to the function at the same position in tests: the third, IsHeliModel,
    // answers to type 3. Types 2 and 9 have no test here, so for them all eight functions must
    // return false.
    const int32_t typeOfTest[] = {0, 1, 3, 4, 5, 6, 7, 8};
    for (int32_t type = 0; type <= 9; ++type) {
        fresh->m_vehicleType = type;
        for (size_t t = 0; t < std::size(tests); ++t)
            EXPECT_EQ(tests[t](500), typeOfTest[t] == type) << "type " << type << " test " << t;
    }
    // No model, or a model of another kind with the same bytes.
    CModelInfo::AddClumpModel(501);
    // Id 501 is a clump model, 502 has no model, and the last two lie outside the table. The tests
    // must check for a model and its kind before they read a vehicle type.
    for (Test test : tests) {
        EXPECT_FALSE(test(501));
        EXPECT_FALSE(test(502));
        EXPECT_FALSE(test(-1));
        EXPECT_FALSE(test(20000));
    }
    // Leaves the static stores empty for the tests that follow.
    CModelInfo::Initialise();
}

// A rule is read as four-bit digits from the low end, each naming an extra, with F for an empty
// slot. So 0xF54 under type 3 allows 4, 5 or none. In 0x012 the leading zero is not taken for
// extra 0, leaving 2 and 1.
TEST(VehicleModelStore, RulePicksComeFromTheRuleOnly)
{
    struct Case {
        const char* name;
        int32_t type;
        uint32_t bits;
        std::set<int32_t> allowed;
    };
    const Case cases[] = {
        {"one of the named", 1, 0x012, {2, 1}},
        {"empty slots name nothing", 1, 0xFF3, {3}},
        {"a rule of 0 names extra 0", 2, 0x000, {0}},
        {"none or one", 3, 0xF54, {-1, 4, 5}},
        {"none for a rule of 0", 3, 0x000, {-1}},
        {"any of six", 4, 0x000, {0, 1, 2, 3, 4, 5}},
        {"unknown type", 7, 0x123, {-1}},
    };
    for (const Case& c : cases) {
        std::set<int32_t> seen;
        // The picks are random, so many are gathered into a set. Comparing whole sets catches both
        // a pick outside the rule and an allowed pick that never appears; 400 draws make a chance
        // miss of one of six values very unlikely.
        for (int i = 0; i < 400; ++i)
            seen.insert(CVehicleModelInfo::ChooseComponentByRule(c.type, c.bits));
        EXPECT_EQ(seen, c.allowed) << c.name;
    }
}

class VehicleClumps : public ::testing::Test
{
protected:
    VehicleClumps()
    {
        // Discards debug output while these tests run; the destructor puts the default sink back.
        DebugLog_SetSink([](const char*) {});
        rw::Engine::init(nullptr, 0);
        // Plugins enlarge engine objects with their own data, so they have to be attached after
        // init and before the engine opens and creates anything.
        NodeName_PluginAttach();
        EntityVisibility_PluginAttach();
        RpAnimBlendPluginAttach();
        rw::Engine::open(nullptr);
        rw::Engine::start();
        CPools::Initialise();
        CBuiltinColModels::Initialise();
        CTxdStore::Initialise();
        CTxdStore::AddSlot("models");
        CModelInfo::Initialise();
        // The weather influences which extras an instance gets, and it is global, so it is set to
        // a known value here and again in the destructor.
        CWeather::OldWeatherType = CWeather::NewWeatherType = 0;
    }
    ~VehicleClumps() override
    {
        // The clumps must be freed while the model infos, the dictionary store and the engine
        // still exist. The tear-down then runs roughly in reverse order of the set-up.
        for (CVehicleModelInfo* info : infos)
            info->DeleteRwObject();
        CModelInfo::Initialise();
        CTxdStore::Shutdown();
        rw::Engine::term();
        CWeather::OldWeatherType = CWeather::NewWeatherType = 0;
        DebugLog_SetSink(nullptr);
    }

    // One frame of a test clump. The offset is relative to the parent, and atomic says whether
    // something drawable hangs on the frame.
    struct Part {
        const char* name;
        const char* parent;  // null: the root
        float x, y, z;
        bool atomic;
    };
    // A clump of named frames at the given offsets from their parents.
    static RpClump* MakeClump(const std::vector<Part>& parts)
    {
        RpClump* clump = RpClumpCreate();
        RwFrame* root = RwFrameCreate();
        RpClumpSetFrame(clump, root);
        for (const Part& p : parts) {
            RwFrame* frame = RwFrameCreate();
            NodeName_SetName(frame, p.name);
            RwFrameGetMatrix(frame)->pos = {p.x, p.y, p.z};
            // The parent is looked up among the frames already attached, so in the list a parent
            // must stand before its children.
            RwFrame* parent = p.parent ? CClumpModelInfo::FindFrameByName(clump, p.parent) : root;
            RwFrameAddChild(parent, frame);
            if (p.atomic) {
                // The atomic gets no geometry; these tests look only at where it hangs, its flags
                // and its render callback.
                RpAtomic* atomic = RpAtomicCreate();
                RpAtomicSetFrame(atomic, frame);
                RpClumpAddAtomic(clump, atomic);
            }
        }
        return clump;
    }
    // Makes a vehicle model that is ready for SetClump. The type has to be known by then, because
    // it decides how the parts are prepared. The model is also recorded in infos, so that the
    // destructor frees its clump and the tests need not.
    CVehicleModelInfo* Vehicle(int32_t id, int32_t type)
    {
        CVehicleModelInfo* info = CModelInfo::AddVehicleModel(id);
        info->SetTexDictionary("models");
        info->m_vehicleType = type;
        infos.push_back(info);
        return info;
    }
    // Compares pointers along the clump's list without reading the atomic itself, so it also works
    // for one that has been taken out.
    static bool InClump(RpClump* clump, RpAtomic* atomic)
    {
        for (rw::Atomic* a = clump->atomicHead; a; a = a->inClumpNext)
            if (a == atomic)
                return true;
        return false;
    }
    // Returns the first atomic on the frame, or null if there is none. A frame may carry several,
    // so code that needs them all walks the list itself.
    static RpAtomic* AtomicOn(RpClump* clump, RwFrame* frame)
    {
        for (rw::Atomic* a = clump->atomicHead; a; a = a->inClumpNext)
            if (RpAtomicGetFrame(a) == frame)
                return a;
        return nullptr;
    }

    std::vector<CVehicleModelInfo*> infos;
};

TEST_F(VehicleClumps, ACarClumpIsPreparedByItsFrameTable)
{
    CVehicleModelInfo* car = Vehicle(430, VEHICLE_TYPE_CAR);
    RpClump* clump = MakeClump({
        {"chassis", nullptr, 0, 0, 0.5f, true},
        {"wheel_rf_dummy", nullptr, 1, 1.5f, 0, false},
        {"wheel_rf", "wheel_rf_dummy", 0, 0, 0, true},
        {"wheel_lf_dummy", nullptr, -1, 1.5f, 0, false},
        {"door_lf_dummy", nullptr, -1, 0.5f, 0.3f, false},
        {"door_lf_hi_ok", "door_lf_dummy", 0, 0, 0, true},
        {"door_lf_hi_dam", "door_lf_dummy", 0, 0, 0, true},
        {"door_rf_dummy", nullptr, 1, 0.5f, 0.3f, true},
        {"windscreen_dummy", nullptr, 0, 1, 1, true},
        {"ped_frontseat", "chassis", 0.4f, 0.2f, 0.1f, false},
        {"extra3", nullptr, 0, 0, 1.2f, true},
        {"extra1", nullptr, 0, 0, 1.3f, true},
    });
    // The extras are fetched before SetClump, since afterwards they can no longer be found through
    // the clump.
    RpAtomic* extra3 = AtomicOn(clump, CClumpModelInfo::FindFrameByName(clump, "extra3"));
    RpAtomic* extra1 = AtomicOn(clump, CClumpModelInfo::FindFrameByName(clump, "extra1"));
    car->SetClump(clump);

    // Extras in table order, out of the clump.
    ASSERT_EQ(car->m_numExtras, 2);
    // The clump lists extra3 before extra1, but the stored order follows the table, so extra1
    // comes first.
    EXPECT_EQ(car->m_extras[0], extra1);
    EXPECT_EQ(car->m_extras[1], extra3);
    EXPECT_FALSE(InClump(clump, extra1));
    EXPECT_FALSE(InClump(clump, extra3));

    // The seat is a stored position in the car's space and its frame is gone.
    EXPECT_FLOAT_EQ(car->m_dummyPositions[4].x, 0.4f);
    // The chassis offset of 0.5 plus the seat's own 0.1 gives 0.6, so the parent frames are
    // included in the stored position.
    EXPECT_FLOAT_EQ(car->m_dummyPositions[4].z, 0.6f);
    EXPECT_EQ(CClumpModelInfo::FindFrameByName(clump, "ped_frontseat"), nullptr);
    EXPECT_FLOAT_EQ(car->m_dummyPositions[5].x, 0.0f);  // no back seat frame

    // Only the two door frames count; the two atomics below the left door do not add to the
    // number.
    EXPECT_EQ(car->m_numDoors, 2);
    EXPECT_EQ(CVehicleModelInfo::GetMaxPassengers(430), 1);

    // The door's sub-frames collapsed onto it with their marks; the damaged part drawn
    // as its whole twin.
    RwFrame* door = CClumpModelInfo::FindFrameById(clump, 10);
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->child, nullptr);
    int doorAtomics = 0;
    for (rw::Atomic* a = clump->atomicHead; a; a = a->inClumpNext)
        if (RpAtomicGetFrame(a) == door) {
            ++doorAtomics;
            const uint32_t flags = EntityVisibility_GetAtomicFlags(a);
            // The whole and the damaged atomic must carry the same three marks. The mask leaves
            // out bits 0x1, 0x2 and 0x200 and those above 0x400, so differences there are
            // accepted.
            EXPECT_EQ(flags & 0x5FC, 0x100u | 0x4u | 0x400u);
        }
    EXPECT_EQ(doorAtomics, 2);
    RpAtomic* windscreenAtomic = AtomicOn(clump, CClumpModelInfo::FindFrameById(clump, 18));
    const uint32_t windscreen = EntityVisibility_GetAtomicFlags(windscreenAtomic);
    // Compared without a mask, so any further flag on the windscreen would fail the test.
    EXPECT_EQ(windscreen, 0x80u | 0x10u | 0x40u);

    // The left wheel frame got a copy of the right front wheel.
    RwFrame* leftWheel = CClumpModelInfo::FindFrameById(clump, 5);
    ASSERT_NE(leftWheel, nullptr);
    // The clump was built with no atomic on this frame, so the one found here was added by
    // SetClump.
    EXPECT_NE(AtomicOn(clump, leftWheel), nullptr);
    CVector position;
    car->GetFramePosition(0, position);
    EXPECT_FLOAT_EQ(position.x, -1.0f);
    EXPECT_FLOAT_EQ(position.y, 1.5f);
    // The vector still holds -1 from the call before, so reading 0 proves that a missing frame
    // writes a zero position instead of leaving the old value.
    car->GetFramePosition(1, position);  // no left rear wheel
    EXPECT_FLOAT_EQ(position.x, 0.0f);
}

// Each part is drawn by the callback its frame's name and the vehicle's kind give; the
// low-detail parts a kind never draws leave the clump (null: not in the clump).
TEST_F(VehicleClumps, PartsGetTheirDrawingByNameAndKind)
{
    const RpAtomicCallBackRender none = nullptr, plain = AtomicDefaultRenderCallBack;
    // The same suffix leads to different callbacks by kind: "_hi" on a car, a plane or a boat is
    // not handled alike, and "boat_hi" differs from "deck_hi" even within one kind. A car with
    // this handling flag draws "toprotor" as a helicopter does and leaves a part without a known
    // name on the default callback, whereas an ordinary car gives "roof" the high-detail one.
    const struct {
        int32_t type;
        uint32_t handlingFlags;
        const char* name;
        RpAtomicCallBackRender expected;
    } cases[] = {
        {VEHICLE_TYPE_CAR, 0, "body_hi", VehicleRender_HiDetail},
        {VEHICLE_TYPE_CAR, 0, "body_vlo", VehicleRender_VeryLoDetail},
        {VEHICLE_TYPE_CAR, 0, "windscreen2", VehicleRender_HiDetailAlpha},
        {VEHICLE_TYPE_CAR, 0, "roof", VehicleRender_HiDetail},
        {VEHICLE_TYPE_BIKE, 0, "frame_vlo", VehicleRender_VeryLoDetail},
        {VEHICLE_TYPE_BOAT, 0, "boat_hi", BoatRender_Hi},
        {VEHICLE_TYPE_BOAT, 0, "deck_hi", VehicleRender_HiDetail},
        {VEHICLE_TYPE_BOAT, 0, "deck_lo", none},
        {VEHICLE_TYPE_BOAT, 0, "deck_vlo", BoatRender_VeryLoDetail},
        {VEHICLE_TYPE_BOAT, 0, "mast", plain},
        {VEHICLE_TYPE_PLANE, 0, "wing_hi", PlaneRender_HiDetail},
        {VEHICLE_TYPE_PLANE, 0, "wing_lo", PlaneRender_LoDetail},
        {VEHICLE_TYPE_PLANE, 0, "wing_vlo", PlaneRender_VeryLoDetail},
        {VEHICLE_TYPE_PLANE, 0, "mast", plain},
        {VEHICLE_TYPE_HELI, 0, "toprotor", HeliRender_TopRotor},
        {VEHICLE_TYPE_HELI, 0, "rearrotor", HeliRender_RearRotor},
        {VEHICLE_TYPE_HELI, 0, "body_hi", plain},
        {VEHICLE_TYPE_CAR, 0x2000000u, "toprotor", HeliRender_TopRotor},
        {VEHICLE_TYPE_CAR, 0x2000000u, "body_hi", VehicleRender_HiDetail},
        {VEHICLE_TYPE_CAR, 0x2000000u, "body_lo", none},
        {VEHICLE_TYPE_CAR, 0x2000000u, "body_vlo", VehicleRender_VeryLoDetail},
        {VEHICLE_TYPE_CAR, 0x2000000u, "mast", plain},
    };
    int32_t id = 440;
    for (const auto& c : cases) {
        // Each case takes the next id, so no model is prepared twice.
        CVehicleModelInfo* info = Vehicle(id++, c.type);
        // Must be set before SetClump, which assigns the callbacks from the kind and these flags.
        info->m_handlingFlags = c.handlingFlags;
        RpClump* clump = MakeClump({{c.name, nullptr, 0, 0, 0, true}});
        info->SetClump(clump);
        RpAtomic* atomic = AtomicOn(clump, CClumpModelInfo::FindFrameByName(clump, c.name));
        // A part that SetClump removed has no atomic on its frame, which becomes null and matches
        // none.
        const RpAtomicCallBackRender drawn = atomic ? RpAtomicGetRenderCallBack(atomic) : nullptr;
        EXPECT_EQ(drawn, c.expected) << c.type << " " << c.name;
    }
}

TEST_F(VehicleClumps, InstancesTakeTheExtrasTheirRulesChoose)
{
    // The fourth hex digit of compRules is the type of the first rule and the three below it are
    // its choices. So 0x2012 is type 2 naming extras 2 and 1, and 0x4000 is type 4, any of six.
    // Without its weather a type 2 rule gives the same picks as no rules: none, 0 or 1 first, and
    // no second.
    struct Case {
        const char* name;
        uint32_t compRules;
        int weather;
        std::set<int32_t> first;   // the picks seen over many instances
        std::set<int32_t> second;
    };
    // Two extras; a first pick outside them adds nothing.
    const Case cases[] = {
        {"type 2 without its weather", 0x2012, 0, {-1, 0, 1}, {-1}},
        {"type 2 in its weather", 0x2012, 2, {1, 2}, {-1, 0}},
        {"any of six", 0x4000, 0, {0, 1, 2, 3, 4, 5}, {-1, 0, 1}},
        {"no rules", 0x0, 0, {-1, 0, 1}, {-1}},
    };
    // The position in the array gives each case its own model id, from 440 to 443.
    for (const Case& c : cases) {
        CVehicleModelInfo* car = Vehicle(440 + static_cast<int32_t>(&c - cases), VEHICLE_TYPE_CAR);
        car->SetClump(MakeClump({{"chassis", nullptr, 0, 0, 0, true},
                                 {"extra1", nullptr, 0, 0, 1, true},
                                 {"extra2", nullptr, 0, 0, 2, true}}));
        ASSERT_EQ(car->m_numExtras, 2) << c.name;
        car->m_compRules = c.compRules;
        CWeather::OldWeatherType = static_cast<uint16_t>(c.weather);
        std::set<int32_t> first, second;
        // The picks are random, so 300 instances are made and the sets of first and second picks
        // compared as a whole.
        for (int i = 0; i < 300; ++i) {
            RpClump* instance = reinterpret_cast<RpClump*>(car->CreateInstance());
            ASSERT_NE(instance, nullptr);
            int32_t picks[2];
            for (int32_t k = 0; k < 2; ++k) {
                // The choice is static and overwritten by the next instance, so it is read
                // straight after CreateInstance. As an unsigned byte it cannot hold -1, and 255
                // stands for none.
                const uint8_t chosen = CVehicleModelInfo::ms_chosenComponents[k];
                picks[k] = chosen == 255 ? -1 : chosen;
            }
            first.insert(picks[0]);
            second.insert(picks[1]);
            int added = 0;
            // The model has only extras 0 and 1. A pick such as 2 or 5 is recorded but adds no
            // atomic, so an instance with that pick and no second one holds just the chassis.
            for (int32_t pick : picks)
                added += pick >= 0 && pick < 2 ? 1 : 0;
            EXPECT_EQ(instance->countAtomics(), 1 + added) << c.name;
            // The instance belongs to the caller and is destroyed in each round, apart from the
            // model's own clump.
            RpClumpDestroy(instance);
        }
        EXPECT_EQ(first, c.first) << c.name;
        EXPECT_EQ(second, c.second) << c.name;
    }
    CWeather::OldWeatherType = 0;

    // Without extras both picks are none.
    CVehicleModelInfo* plain = Vehicle(450, VEHICLE_TYPE_CAR);
    plain->SetClump(MakeClump({{"chassis", nullptr, 0, 0, 0, true}}));
    // This rule would allow any of six, but a model without extras must still record none for both
    // picks.
    plain->m_compRules = 0x4000;
    RpClump* instance = reinterpret_cast<RpClump*>(plain->CreateInstance());
    EXPECT_EQ(CVehicleModelInfo::ms_chosenComponents[0], 255);
    EXPECT_EQ(CVehicleModelInfo::ms_chosenComponents[1], 255);
    RpClumpDestroy(instance);
}

TEST(VehicleModelStore, PassengersFollowTheDoorCountAndTheFixedModels)
{
    CBuiltinColModels::Initialise();
    CModelInfo::Initialise();
    struct Case {
        int32_t id;
        uint8_t doors;
        int32_t passengers;
    };
    // In the ordinary case one door is the driver's, so four doors give 3 passengers and two give
    // 1, while zero doors also give 1. A negative id gives 2. Some ids have fixed answers: 425
    // carries nobody even with four doors, 441, 448 and 485 carry nobody with none, and 437
    // carries 8 with four doors but 1 with none.
    const Case cases[] = {{-1, 0, 2}, {425, 4, 0}, {407, 0, 1}, {437, 4, 8}, {437, 0, 1}, {441, 0, 0},
                          {448, 0, 0}, {485, 0, 0}, {430, 4, 3}, {431, 0, 1}, {432, 2, 1}};
    for (const Case& c : cases) {
        if (c.id >= 0) {
            CVehicleModelInfo* info = static_cast<CVehicleModelInfo*>(CModelInfo::GetModelInfo(c.id));
            // Id 437 appears twice, so the second case reuses the model that is already there and
            // only changes its door count.
            if (!info)
                info = CModelInfo::AddVehicleModel(c.id);
            info->m_numDoors = c.doors;
        }
        EXPECT_EQ(CVehicleModelInfo::GetMaxPassengers(c.id), c.passengers) << c.id << " " << int(c.doors);
    }
    EXPECT_EQ(CVehicleModelInfo::GetMaxPassengers(999), 1);  // no model: no doors
    CModelInfo::Initialise();
}

}  // namespace
