/*
 * Checks how a vehicle's look is put together for drawing: plate, toner and remap textures, paint,
 * window tint, fading, steering wheel and sun glare. The fixture replaces the renderer's services
 * with functions that write each request to a log, which the tests read. In the draw tests fields
 * are set on the car, SetupRender fills in missing textures, hands the look to gVehicleRenderState
 * and changes the materials, and RemoveRender undoes the handover, so the two are called in pairs.
 * The glare tests give a camera and a sun, through the log's view or the game's own globals, and
 * look at the corona that comes out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/camera/Camera.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/renderer/Coronas.h"
#include "src/renderer/ShadowsAndCoronasGame.h"
#include "src/renderer/TimeCycle.h"
#include "src/renderer/Weather.h"
#include "src/vehicles/Vehicle.h"
#include "src/vehicles/VehicleAppearance.h"
#include "tests/peds/PedTestSupport.h"

namespace {

// What the renderer's side was asked for.
struct AppearanceLog
{
    std::vector<std::string> plates;  // "kind first|second"
    std::vector<std::vector<uint32_t>> toners;
    struct Corona
    {
        uint32_t id;
        uint8_t rgba[4];
        CVector position;
        float size, distance;
    };
    std::vector<Corona> coronas;
    CVehicleGlareView view;
};
// The service functions capture nothing, so they reach the running test's log through this
// pointer. It is set before the services are installed and cleared after they are removed.
AppearanceLog* gAppearanceLog = nullptr;

// Owns one car and the clumps it wears. The clump is hung on the car directly, with no model
// loaded, so a test adds just the frames and atomics it needs.
class VehicleAppearanceTest : public PedWorld
{
protected:
    void SetUp() override
    {
        gAppearanceLog = &log;
        CVehicleAppearanceServices services;
        // The texture has no raster, as the tests only ask whether there is one and how often it
        // was requested. The string form lets a test compare kind and both texts at once.
        services.renderPlateTexture = [](uint8_t kind, const char* first, const char* second) -> rw::Texture* {
            gAppearanceLog->plates.push_back(std::to_string(kind) + " " + first + "|" + second);
            return rw::Texture::create(nullptr);
        };
        services.buildTonerTexture = [](const uint32_t colours[4]) -> rw::Texture* {
            // Copies the four colours out, so the log doesn't depend on the caller's array after
            // the call.
            gAppearanceLog->toners.emplace_back(colours, colours + 4);
            return rw::Texture::create(nullptr);
        };
        services.glareView = [](CVehicleGlareView* out) {
            *out = gAppearanceLog->view;
            return true;
        };
        services.registerCorona = [](uint32_t id, const uint8_t rgba[4], const CVector& position, float size,
                                     float distance) {
            AppearanceLog::Corona corona{id, {rgba[0], rgba[1], rgba[2], rgba[3]}, position, size, distance};
            gAppearanceLog->coronas.push_back(corona);
        };
        VehicleAppearanceServices_Set(&services);
        car = new CVehicle(1);
        ASSERT_NE(car, nullptr);
        clump = RpClumpCreate();
        RpClumpSetFrame(clump, RwFrameCreate());
        car->m_rwObject = reinterpret_cast<rw::Object*>(clump);
    }
    void TearDown() override
    {
        // The car lets go of its clump before it is deleted, because the fixture made the clumps
        // and destroys them itself below.
        if (car)
            car->m_rwObject = nullptr;
        delete car;
        RpClumpDestroy(clump);
        for (RpClump* other : otherClumps)
            RpClumpDestroy(other);
        VehicleAppearanceServices_Set(nullptr);
        // The render state is global, so it goes back to its defaults for the next test.
        gVehicleRenderState = CVehicleRenderState{};
        gAppearanceLog = nullptr;
    }
    // A named frame under the clump's root.
    RwFrame* AddFrame(const char* name, RpClump* to = nullptr)
    {
        RwFrame* frame = RwFrameCreate();
        NodeName_SetName(frame, name);
        // With no clump given, the frame goes under the fixture's first one, even if the car
        // already wears a later one.
        RwFrameAddChild(RpClumpGetFrame(to ? to : clump), frame);
        return frame;
    }
    // The car's next clump, as when its model is made anew; the last stays alive (so that
    // the new one cannot take its address) until the test ends.
    RpClump* NextClump()
    {
        RpClump* next = RpClumpCreate();
        RpClumpSetFrame(next, RwFrameCreate());
        otherClumps.push_back(next);
        car->m_rwObject = reinterpret_cast<rw::Object*>(next);
        return next;
    }

    AppearanceLog log;
    CVehicle* car = nullptr;
    RpClump* clump = nullptr;
    std::vector<RpClump*> otherClumps;
};

TEST_F(VehicleAppearanceTest, PlateTextsAreBoundedToPrintableBytes)
{
    const std::string longText(40, 'W');
    // The length is the caller's count and not a promise about the text: copying also ends at a
    // zero, at a control byte such as a newline or 0x7F, and when the buffer is full. A negative
    // length or a null text gives an empty plate. The 0x7F case is written as two literals because
    // C and D are hex digits and would otherwise become part of the escape.
    const struct
    {
        const char* text;
        int32_t length;
        const char* stored;
    } cases[] = {
        {"SA 1234", 7, "SA 1234"},
        {longText.c_str(), 40, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"},  // 31 bytes and the zero
        {"AB\0CD", 5, "AB"},
        {"AB\nCD", 5, "AB"},
        {"AB\x7F" "CD", 5, "AB"},
        {"\xC0\xC1\xFF", 3, "\xC0\xC1\xFF"},  // Windows-1251 letters stay
        {"ABCDEF", 3, "ABC"},
        {"ABC", -4, ""},
        {nullptr, 8, ""},
    };
    for (const auto& c : cases) {
        // Filled with x so that any byte SetPlate leaves alone can be seen.
        std::memset(car->m_plateText, 'x', sizeof(car->m_plateText));
        car->SetPlate(6, c.text, c.length, "SECOND", 6);
        EXPECT_STREQ(car->m_plateText[0], c.stored) << c.length;
        EXPECT_STREQ(car->m_plateText[1], "SECOND");
        // Everything after the text must be zero, not only the byte that ends it, so nothing of an
        // earlier, longer plate stays behind.
        for (int32_t i = static_cast<int32_t>(std::strlen(c.stored)); i < kVehiclePlateTextSize; ++i)
            EXPECT_EQ(car->m_plateText[0][i], 0) << "byte " << i;
    }
}

TEST_F(VehicleAppearanceTest, APlateIsRenderedOncePerChangeAndNeverForKindZero)
{
    // Kind 0 means no plate: even with a text set, no texture is asked for.
    car->SetPlate(0, "NONE", 4, "", 0);
    car->SetupRender();
    car->RemoveRender();
    EXPECT_TRUE(log.plates.empty());
    EXPECT_EQ(car->m_plateTexture, nullptr);

    car->SetPlate(6, "LS 77", 5, "GROVE", 5);
    car->SetupRender();
    EXPECT_NE(car->m_plateTexture, nullptr);
    EXPECT_EQ(gVehicleRenderState.plateTexture, car->m_plateTexture);
    // A second draw with the same plate uses the texture the car already has, so the log still
    // holds one request.
    car->RemoveRender();
    car->SetupRender();
    car->RemoveRender();
    EXPECT_EQ(log.plates, (std::vector<std::string>{"6 LS 77|GROVE"}));

    // Dropping the texture is enough to have it rendered again, though kind and texts are
    // unchanged. That makes the second request.
    car->ResetPlateTexture();
    EXPECT_EQ(car->m_plateTexture, nullptr);
    car->SetupRender();
    car->RemoveRender();
    EXPECT_EQ(log.plates.size(), 2u);
}

// A see-through window tinted by the toner: white at the toner's alpha for the draw, its
// own colour and alpha again after it.
TEST_F(VehicleAppearanceTest, ATonedWindowGetsItsOwnColourAndAlphaBack)
{
    rw::Geometry* geometry = rw::Geometry::create(3, 1, 0);
    ASSERT_NE(geometry, nullptr);
    rw::Material* window = rw::Material::create();
    // An alpha of 100 makes the window see-through, and four different values show whether each
    // channel comes back to its own place.
    window->color = {30, 40, 50, 100};
    rw::Texture* own = rw::Texture::create(nullptr);
    own->setName("remaptoner_glass");
    window->setTexture(own);
    // The material took its own reference in setTexture, so this gives up only the test's. The
    // pointer stays good for the comparison after the draw. The material and the geometry are
    // handed on in the same way below.
    own->destroy();
    geometry->addMaterial(window);
    window->destroy();
    RpAtomic* atomic = RpAtomicCreate();
    RpAtomicSetGeometry(atomic, geometry, 0);
    geometry->destroy();
    RpAtomicSetFrame(atomic, RpClumpGetFrame(clump));
    atomic->setFlags(rw::Atomic::RENDER);
    RpClumpAddAtomic(clump, atomic);
    rw::Material* glass = atomic->geometry->materials[0];

    // Differs from the window's own alpha of 100, so the checks can tell which of the two is in
    // force.
    car->m_tonerAlpha = 90;
    car->SetupRender();
    EXPECT_EQ(glass->texture, car->m_tonerTexture);
    EXPECT_EQ(glass->color.red, 255);
    EXPECT_EQ(glass->color.alpha, 90);
    // The material belongs to the geometry and not to this one draw, so texture and colour must
    // both be put back or the tint would stay.
    car->RemoveRender();
    EXPECT_EQ(glass->texture, own);
    EXPECT_EQ(glass->color.red, 30);
    EXPECT_EQ(glass->color.green, 40);
    EXPECT_EQ(glass->color.blue, 50);
    EXPECT_EQ(glass->color.alpha, 100);
}

TEST_F(VehicleAppearanceTest, TheLookIsHandedOverForOneDrawAndTakenBack)
{
    // A drawn panel in the primary key colour takes colour 3 of the table for the draw.
    rw::Geometry* geometry = rw::Geometry::create(3, 1, 0);
    ASSERT_NE(geometry, nullptr);
    rw::Material* keyed = rw::Material::create();
    // This green is the primary key colour: a material that has it is painted with the car's first
    // colour instead of its own.
    keyed->color = {60, 255, 0, 255};
    geometry->addMaterial(keyed);
    keyed->destroy();
    RpAtomic* panel = RpAtomicCreate();
    RpAtomicSetGeometry(panel, geometry, 0);
    geometry->destroy();
    RpAtomicSetFrame(panel, RpClumpGetFrame(clump));
    panel->setFlags(rw::Atomic::RENDER);
    RpClumpAddAtomic(clump, panel);
    rw::Material* paint = panel->geometry->materials[0];
    // The colour table is shared by all vehicles, so entry 3 is saved here and copied back near
    // the end of the test.
    const uint8_t savedColour[4] = {CVehicleModelInfo::ColourTable[3][0], CVehicleModelInfo::ColourTable[3][1],
                                    CVehicleModelInfo::ColourTable[3][2], CVehicleModelInfo::ColourTable[3][3]};
    const uint8_t blue[4] = {20, 40, 220, 255};
    std::memcpy(CVehicleModelInfo::ColourTable[3], blue, 4);

    car->m_colour1 = 3;
    car->m_colour2 = 126;
    car->m_lightFlags = 0x21;
    car->m_tonerAlpha = 90;
    car->m_materialColours[2] = 0x11223344u;
    car->SetupRender();
    EXPECT_EQ(gVehicleRenderState.colour1, 3);
    EXPECT_EQ(gVehicleRenderState.colour2, 126);
    EXPECT_EQ(gVehicleRenderState.lightFlags, 0x21);
    EXPECT_NE(gVehicleRenderState.tonerTexture, nullptr);
    EXPECT_EQ(gVehicleRenderState.tonerTexture, car->m_tonerTexture);
    EXPECT_EQ(gVehicleRenderState.tonerAlpha, 90);
    // Compares addresses: the state points at the car's own array and holds no copy. It must
    // therefore be null again once the draw is over.
    EXPECT_EQ(gVehicleRenderState.materialColours, car->m_materialColours);
    EXPECT_EQ(gVehicleRenderState.remapTexture, nullptr);
    EXPECT_EQ(paint->color.red, 20);
    EXPECT_EQ(paint->color.green, 40);
    EXPECT_EQ(paint->color.blue, 220);
    car->RemoveRender();
    // Given to the car between two draws, so the next SetupRender has to pick it up. RemoveRender
    // then clears it from the state but not from the car.
    car->m_remapTexture = rw::Texture::create(nullptr);
    car->SetupRender();
    EXPECT_EQ(gVehicleRenderState.remapTexture, car->m_remapTexture);
    car->RemoveRender();
    EXPECT_EQ(gVehicleRenderState.remapTexture, nullptr);
    car->SetRemapTexture(nullptr);  // the old one goes
    EXPECT_EQ(car->m_remapTexture, nullptr);
    // A name that no texture has leaves the car without a remap, and the draw that follows must
    // cope with that.
    car->SetRemapTexture("no_such_remap");
    EXPECT_EQ(car->m_remapTexture, nullptr);
    car->SetupRender();
    car->RemoveRender();
    // Three draws have passed by now, and the key colour must have survived them all. Had the blue
    // stayed in the material, a later draw would no longer know it as a key.
    EXPECT_EQ(paint->color.red, 60);
    EXPECT_EQ(paint->color.green, 255);
    EXPECT_EQ(paint->color.blue, 0);
    std::memcpy(CVehicleModelInfo::ColourTable[3], savedColour, 4);
    EXPECT_EQ(gVehicleRenderState.colour1, 0);
    EXPECT_EQ(gVehicleRenderState.lightFlags, 0);
    EXPECT_EQ(gVehicleRenderState.plateTexture, nullptr);
    EXPECT_EQ(gVehicleRenderState.tonerTexture, nullptr);
    // The toner alpha goes back to 255 and not to 0 like the numbers above, so a draw without a
    // toner isn't made transparent.
    EXPECT_EQ(gVehicleRenderState.tonerAlpha, 255);
    EXPECT_EQ(gVehicleRenderState.materialColours, nullptr);
    // The textures stay with the vehicle.
    EXPECT_NE(car->m_tonerTexture, nullptr);
}

TEST_F(VehicleAppearanceTest, NewCustomColoursRebuildTheToner)
{
    // Builds the first toner, so that SetCustomColours has a texture to drop.
    car->SetupRender();
    car->RemoveRender();
    // Any value but 255 would do: it shows that new colours also reset the alpha.
    car->m_tonerAlpha = 40;
    car->SetCustomColours(0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFF80u);
    EXPECT_EQ(car->m_tonerTexture, nullptr);
    EXPECT_EQ(car->m_tonerAlpha, 255);
    // The first pair builds the toner from the new colours and the second finds it ready. With the
    // one from the start that makes two requests, not three.
    car->SetupRender();
    car->RemoveRender();
    car->SetupRender();
    car->RemoveRender();
    ASSERT_EQ(log.toners.size(), 2u);
    EXPECT_EQ(log.toners[0], (std::vector<uint32_t>{0, 0, 0, 0}));  // built even when all 0
    EXPECT_EQ(log.toners[1], (std::vector<uint32_t>{0xFF0000FFu, 0x00FF00FFu, 0x0000FFFFu, 0xFFFFFF80u}));
}

TEST_F(VehicleAppearanceTest, TheTonerTextureHoldsFourSquares)
{
    // All four bytes of a colour are the same, so a single byte tells which square a pixel lies
    // in.
    const uint32_t colours[4] = {0x11111111u, 0x22222222u, 0x33333333u, 0x44444444u};
    std::vector<uint8_t> pixels(kVehicleTonerSize * kVehicleTonerSize * 4);
    VehicleAppearance_TonerPixels(colours, pixels.data());
    // The probes sit at the corners of the 128 pixel squares, where an error of one would show.
    // Colours 0 and 1 fill the rows from 128 on, left and right, and colours 2 and 3 the rows
    // above them.
    const struct
    {
        int32_t x, y;
        uint8_t byte;
    } probes[] = {{0, 0, 0x33},     {127, 127, 0x33}, {128, 0, 0x44},   {255, 127, 0x44},
                  {0, 128, 0x11},   {127, 255, 0x11}, {128, 128, 0x22}, {255, 255, 0x22}};
    for (const auto& p : probes)
        EXPECT_EQ(pixels[(p.y * kVehicleTonerSize + p.x) * 4], p.byte) << p.x << "," << p.y;
    // Four different bytes now check the order inside a pixel: the highest byte of the number
    // comes first in memory, so 0x12345678 is stored as 12 34 56 78. Row 200, column 10 lies in
    // the square of colour 0.
    const uint32_t rgba[4] = {0x12345678u, 0, 0, 0};
    VehicleAppearance_TonerPixels(rgba, pixels.data());
    const uint8_t bottomLeft[4] = {0x12, 0x34, 0x56, 0x78};
    EXPECT_EQ(std::memcmp(&pixels[(200 * kVehicleTonerSize + 10) * 4], bottomLeft, 4), 0);
}

TEST_F(VehicleAppearanceTest, TheBuiltInTonerTextureReadsBackItsColours)
{
    // Changes a copy of the installed services: only the toner function is taken out, which brings
    // in the built-in one, while the others keep writing to the log.
    CVehicleAppearanceServices services = VehicleAppearanceServices_Get();
    services.buildTonerTexture = nullptr;
    VehicleAppearanceServices_Set(&services);
    car->SetCustomColours(0x10203040u, 0x50607080u, 0x90A0B0C0u, 0xD0E0F0FFu);
    car->SetupRender();
    car->RemoveRender();
    rw::Texture* toner = car->m_tonerTexture;
    ASSERT_NE(toner, nullptr);
    EXPECT_STREQ(toner->name, "custom_toner");
    RwRaster* raster = RwTextureGetRaster(toner);
    ASSERT_NE(raster, nullptr);
    ASSERT_EQ(RwRasterGetWidth(raster), kVehicleTonerSize);
    const uint8_t* pixels = RwRasterLock(raster, 0, rwRASTERLOCKREAD);
    ASSERT_NE(pixels, nullptr);
    // Rows are found by the raster's stride, which need not be the width times four.
    const int32_t stride = raster->stride;
    const struct
    {
        int32_t x, y;
        uint8_t rgba[4];
    } probes[] = {{5, 5, {0x90, 0xA0, 0xB0, 0xC0}},
                  {200, 5, {0xD0, 0xE0, 0xF0, 0xFF}},
                  {5, 200, {0x10, 0x20, 0x30, 0x40}},
                  {200, 200, {0x50, 0x60, 0x70, 0x80}}};
    // Reads one pixel well inside each square. At (5, 200), for example, colour 0 must come back
    // as 10 20 30 40, the same byte order as in the pixel buffer.
    for (const auto& p : probes)
        EXPECT_EQ(std::memcmp(pixels + p.y * stride + p.x * 4, p.rgba, 4), 0) << p.x << "," << p.y;
    RwRasterUnlock(raster);
}

TEST_F(VehicleAppearanceTest, AtomicAlphaModulatesEveryMaterial)
{
    rw::Geometry* geometry = rw::Geometry::create(3, 1, rw::Geometry::POSITIONS);
    // Two materials, so that a change to the first one alone would be noticed.
    for (int32_t i = 0; i < 2; ++i) {
        rw::Material* material = rw::Material::create();
        geometry->addMaterial(material);
        material->destroy();
    }
    RpAtomic* atomic = RpAtomicCreate();
    RpAtomicSetGeometry(atomic, geometry, 0);
    // The atomic still holds the geometry, so the pointer can be used until the atomic is
    // destroyed at the end.
    geometry->destroy();
    CVehicle::SetAtomicAlpha(atomic, 77);
    // The alphas alone are not enough: the geometry must also have flag 0x40 set. Red stays at 255
    // below, as only the alpha may change.
    EXPECT_EQ(RpGeometryGetFlags(geometry) & 0x40u, 0x40u);
    for (int32_t i = 0; i < 2; ++i) {
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, i))->alpha, 77) << i;
        EXPECT_EQ(RpMaterialGetColor(RpGeometryGetMaterial(geometry, i))->red, 255) << i;
    }
    RpAtomicDestroy(atomic);
    CVehicle::SetAtomicAlpha(nullptr, 10);  // nothing to do
}

TEST_F(VehicleAppearanceTest, ExtraAtomicsWithoutTheirModelsStayEmpty)
{
    // The models of these atomics are not loaded here, so the slots must stay null, and removing
    // them afterwards must accept that.
    car->CreateExtraAtomics(3);
    for (rw::Atomic* atomic : car->m_extraAtomics)
        EXPECT_EQ(atomic, nullptr);
    car->RemoveExtraAtomics();
}

TEST_F(VehicleAppearanceTest, TheClumpFadesInBySixteenAndOutByEight)
{
    // Starts fully transparent, so the whole rise can be followed.
    EntityVisibility_SetClumpAlpha(clump, 0);
    std::vector<int32_t> rising;
    for (int32_t frame = 0; frame < 18; ++frame) {
        car->UpdateClumpAlpha();
        rising.push_back(EntityVisibility_GetClumpAlpha(clump));
    }
    std::vector<int32_t> expected;
    // Fifteen steps lead from 16 to 240. The next would be 256 and is held at 255, where the alpha
    // stays, which makes up the 18 frames.
    for (int32_t alpha = 16; alpha <= 240; alpha += 16)
        expected.push_back(alpha);
    expected.insert(expected.end(), {255, 255, 255});
    EXPECT_EQ(rising, expected);

    // The same update now counts down. From 255 the first step gives 247, and 31 values later, at
    // 7, another 8 would go below zero, so the last one is held at 0.
    car->SetFlag(VEHICLE_FLAG_FADING, true);
    std::vector<int32_t> falling;
    while (falling.empty() || falling.back() > 0) {
        car->UpdateClumpAlpha();
        falling.push_back(EntityVisibility_GetClumpAlpha(clump));
        // Ends the test if the alpha never gets to 0, as the loop would otherwise run for ever.
        ASSERT_LT(falling.size(), 64u);
    }
    EXPECT_EQ(falling.front(), 247);
    EXPECT_EQ(falling[falling.size() - 2], 7);
    EXPECT_EQ(falling.size(), 32u);  // 247 down to 7 by eight, then 0
}

TEST_F(VehicleAppearanceTest, TheSteeringWheelTurnsAboutItsOwnYAxis)
{
    // Half of the steering range, which turns the wheel by 0.5 times pi, a quarter turn.
    car->m_steerAngle = 0.5f;
    car->UpdateSteeringWheel();  // no wheel frame: nothing to turn
    RwFrame* late = AddFrame("zk_steering");
    car->UpdateSteeringWheel();  // the clump was looked in once: its frames stay as they were
    EXPECT_NEAR(RwFrameGetMatrix(late)->right.x, 1.0f, 1e-6f);

    // A new clump is looked in again.
    RpClump* second = NextClump();
    RwFrame* wheel = AddFrame("zk_steering", second);
    RwMatrix* matrix = RwFrameGetMatrix(wheel);
    // A position other than zero shows that the wheel turns in its place: the rotation must not
    // touch it.
    matrix->pos = {0.3f, 0.6f, 0.2f};
    car->UpdateSteeringWheel();
    // -pi/2 about y: x goes to +z.
    EXPECT_NEAR(matrix->right.x, 0.0f, 1e-6f);
    // With an angle of -pi/2 the sine terms are 1 and -1 and the cosines 0, so right points along
    // z and at along -x, while up, the axis itself, doesn't move.
    EXPECT_NEAR(matrix->right.z, 1.0f, 1e-6f);
    EXPECT_NEAR(matrix->at.x, -1.0f, 1e-6f);
    EXPECT_NEAR(matrix->up.y, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(matrix->pos.x, 0.3f);
    EXPECT_FLOAT_EQ(matrix->pos.y, 0.6f);

    // The proper name wins over the other.
    RpClump* third = NextClump();
    // The other name is added first, so the proper one cannot win merely by being found earlier.
    RwFrame* other = AddFrame("zk_steering", third);
    RwFrame* proper = AddFrame("steering_wheel", third);
    car->m_steerAngle = 0.25f;
    car->UpdateSteeringWheel();
    // 0.25 times pi is an eighth of a turn, with a sine of about 0.707. The other frame must keep
    // its unturned matrix.
    EXPECT_NEAR(RwFrameGetMatrix(proper)->right.z, std::sin(0.25f * 3.14159265f), 1e-6f);
    EXPECT_NEAR(RwFrameGetMatrix(other)->right.x, 1.0f, 1e-6f);
    EXPECT_NEAR(matrix->right.z, 1.0f, 1e-6f);  // the last clump's wheel is left alone
}

TEST_F(VehicleAppearanceTest, GlareNeedsTheCarSquarelyFacingAndFarEnough)
{
    // Distance counts from 13 on and is full at 30: at 20 it gives (20 - 13) / 17 = 7/17, and 31
    // gives no more than 1. At 40 the distance no longer matters, so those rows show the facing
    // alone: nothing at 0.99 and half at 0.9925.
    const struct
    {
        float facing, distance, strength;
    } cases[] = {
        {1.0f, 20.0f, 7.0f / 17.0f}, {1.0f, 31.0f, 1.0f},   {1.0f, 30.0f, 1.0f},  {1.0f, 13.0f, 0.0f},
        {0.9925f, 40.0f, 0.5f},      {0.99f, 40.0f, 0.0f}, {0.5f, 40.0f, 0.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(VehicleAppearance_GlareStrength(c.facing, c.distance), c.strength, 1e-4f)
            << c.facing << " at " << c.distance;
}

// The car as model 400 with a flat-topped collision model: the top's two triangles (a glare
// point at their middle) and one below; taken off again at the end.
class FlatTopCar
{
public:
    // The collision model points into this object's own arrays and the model info points at the
    // collision model, so the object must live as long as the car is used as model 400.
    explicit FlatTopCar(CVehicle* car) : m_car(car), m_info(CModelInfo::AddVehicleModel(400))
    {
        m_col.vertices = m_corners;
        m_col.triangles = m_triangles;
        m_col.numTriangles = 3;
        m_info->m_colModel = &m_col;
        m_car->m_modelIndex = 400;
    }
    ~FlatTopCar()
    {
        // The arrays are members and not the collision model's to keep, so its pointers are
        // cleared before it is destroyed. The model info and the car then let go as well, leaving
        // nothing that points here.
        m_col.vertices = nullptr;
        m_col.triangles = nullptr;
        m_col.numTriangles = 0;
        m_info->m_colModel = nullptr;
        m_car->m_modelIndex = -1;
    }

private:
    CVehicle* m_car;
    CVehicleModelInfo* m_info;
    // The first four corners form a rectangle at height 1 around the z axis, and the fifth lies
    // below it. Triangles 0 1 2 and 0 2 3 share the diagonal from corner 0 to 2, so their common
    // middle is (0, 0, 1). The third triangle runs down to corner 4 and isn't flat.
    CVector m_corners[5] = {{-1.0f, -2.0f, 1.0f}, {1.0f, -2.0f, 1.0f}, {1.0f, 2.0f, 1.0f}, {-1.0f, 2.0f, 1.0f},
                            {0.0f, 0.0f, -1.0f}};
    CColTriangle m_triangles[3] = {{0, 1, 2, 0}, {0, 2, 3, 0}, {0, 1, 4, 0}};
    CColModel m_col;
};

TEST_F(VehicleAppearanceTest, SunGlareLightsTheFlatTopFacingTheCamera)
{
    // Goes out of scope at the end of the test body, before TearDown deletes the car it has to
    // change back.
    const FlatTopCar flatTop(car);
    log.view.camera = CVector(0.0f, 20.0f, 0.0f);
    log.view.sunDirection = CVector(0.0f, 0.0f, 1.0f);
    log.view.sunColour[0] = log.view.sunColour[1] = log.view.sunColour[2] = 255;
    // Full strength leaves the distance as the only thing that weakens the glint's colour. The
    // corona's size of 0.9 belongs to this value: at half strength it is 0.45.
    log.view.strength = 1.0f;
    car->DoSunGlare();
    ASSERT_EQ(log.coronas.size(), 1u);
    const AppearanceLog::Corona& corona = log.coronas[0];
    // The id comes from the car's address, so each car keeps a corona of its own from frame to
    // frame.
    EXPECT_EQ(corona.id, static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car)) + 27u);
    // The camera is 20 away, which gives 7/17. Times 0.8 and 255 that makes 84 before the float's
    // rounding, and the cast drops any fraction. Written as a formula so it rounds in the same
    // way.
    const uint8_t b = static_cast<uint8_t>(7.0f / 17.0f * 0.8f * 255.0f);
    EXPECT_EQ(corona.rgba[0], b);
    EXPECT_EQ(corona.rgba[3], 255);
    EXPECT_NEAR(corona.position.x, 0.0f, 1e-5f);
    // The glare point's middle is at y 0, but the corona is moved 3.4 along y, towards the camera.
    EXPECT_NEAR(corona.position.y, 1.4f + 2.0f, 1e-5f);
    EXPECT_NEAR(corona.position.z, 1.0f, 1e-5f);
    EXPECT_FLOAT_EQ(corona.size, 0.9f);
    EXPECT_FLOAT_EQ(corona.distance, 90.0f);

    // Turned sideways, lit only from close by, or on a dark ambient: none.
    log.coronas.clear();
    log.view.camera = CVector(20.0f, 0.0f, 0.0f);
    car->DoSunGlare();
    // Facing squarely again but only 10 away, less than the 13 at which the glare begins.
    log.view.camera = CVector(0.0f, 10.0f, 0.0f);
    car->DoSunGlare();
    // Back at the place that gave a corona above, so only the flag set next can hold it back.
    log.view.camera = CVector(0.0f, 20.0f, 0.0f);
    car->m_flags.bit20 = 1;
    car->DoSunGlare();
    EXPECT_TRUE(log.coronas.empty());
}

// The game's glare: the weather's sun-glare amount, the time cycle's sun and the game camera
// make the glint, which the corona table takes; without the amount there is none.
TEST_F(VehicleAppearanceTest, TheGameGlintsTheWeathersSunGlareOffACarAsACorona)
{
    const FlatTopCar flatTop(car);
    // Camera, time cycle and weather are globals that other tests read as well, so they are saved
    // here and restored at the end.
    const CMatrix savedCamera = gCamera.matrix;
    const TimeCycleCurrent savedCycle = CTimeCycle::ms_current;
    const float savedGlare = CWeather::SunGlare;
    gCamera.matrix.SetIdentity();
    // At 40 away the distance no longer weakens the glint, which leaves the weather's amount to
    // decide its brightness.
    gCamera.matrix.position = CVector(0.0f, 40.0f, 0.0f);
    CTimeCycle::ms_current.sunSlot = 0;
    CTimeCycle::ms_current.sunDirection[0] = CVector(0.0f, 0.0f, 1.0f);
    for (int32_t& c : CTimeCycle::ms_current.sunCore)
        c = 255;
    CCoronas::Initialise();
    // Replaces the fixture's recording services, so the glint now goes to the corona table and not
    // to the log.
    ShadowsAndCoronas_InstallGameServices(true);

    const uint32_t id = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(car)) + 27u;
    // Looks for the car's corona by its id and skips slots that are not registered, as an id alone
    // doesn't show that the corona is in use.
    const auto glint = [id]() -> const CRegisteredCorona* {
        for (const CRegisteredCorona& c : CCoronas::ms_slots)
            if (c.id == id && c.registered)
                return &c;
        return nullptr;
    };
    CWeather::SunGlare = 0.5f;
    car->DoSunGlare();
    const CRegisteredCorona* corona = glint();
    ASSERT_NE(corona, nullptr);
    // 0.5 times 0.8 times 255 is 102. The margin of 1 allows for rounding on the way to a whole
    // number.
    EXPECT_NEAR(corona->red, 0.5f * 0.8f * 255.0f, 1.0f) << "facing squarely, 40 away";
    EXPECT_FLOAT_EQ(corona->size, 0.45f);
    EXPECT_FLOAT_EQ(corona->drawDistance, 90.0f);

    // Starts the table afresh, so the glint from the first half cannot be taken for a new one.
    CCoronas::Shutdown();
    CCoronas::Initialise();
    CWeather::SunGlare = 0.0f;
    car->DoSunGlare();
    EXPECT_EQ(glint(), nullptr) << "no sun glare in this weather";

    // The game's services are taken out before the corona table they write to is shut down.
    ShadowsAndCoronas_InstallGameServices(false);
    CCoronas::Shutdown();
    CWeather::SunGlare = savedGlare;
    CTimeCycle::ms_current = savedCycle;
    gCamera.matrix = savedCamera;
}

}  // namespace
