// The sample world's weapons and their weapon table (see WeaponModels.h).
//   1. The models by family
//   2. The model list, the object types and the files
//   3. The weapon table and its animation groups

#include "tools/worldgen/WeaponModels.h"

#include <cstdio>

namespace {

// ---- 1. The models by family --------------------------------------------------------

enum { kMetal, kStock, kAccent };

WorldgenBox GunBox(float x0, float y0, float z0, float x1, float y1, float z1, int material)
{
    WorldgenBox b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    b.sideMaterial = b.topMaterial = material;
    b.texelUnits = 0.25f;
    return b;
}

// A box of the given half width (y) and height (z) from x0 to x1 with its base at z0.
WorldgenBox Bar(float x0, float x1, float halfWidth, float z0, float height, int material)
{
    return GunBox(x0, -halfWidth, z0, x1, halfWidth, z0 + height, material);
}

// The models the table rows first had: their boxes are the ones every picture of them shows.
std::vector<WorldgenBox> FirstShapes(int32_t id)
{
    switch (id) {
    case kSampleWorldPistolId:
        // Slide and barrel along the arm, the grip under the hand.
        return {GunBox(-0.05f, -0.025f, 0.0f, kSampleWorldPistolMuzzle[0], 0.025f, 0.07f, 0),
                GunBox(-0.04f, -0.022f, -0.13f, 0.03f, 0.022f, 0.0f, 1)};
    case kSampleWorldShotgunId:
        // A long barrel over a pump, the stock back past the wrist.
        return {GunBox(-0.1f, -0.025f, 0.03f, 0.75f, 0.025f, 0.08f, 0), GunBox(0.2f, -0.03f, -0.02f, 0.5f, 0.03f, 0.03f, 1),
                GunBox(-0.45f, -0.03f, -0.08f, -0.05f, 0.03f, 0.06f, 1)};
    case kSampleWorldRifleId:
        // Body and barrel, a magazine below, the stock back past the wrist.
        return {GunBox(-0.1f, -0.03f, 0.0f, 0.65f, 0.03f, 0.09f, 0), GunBox(0.08f, -0.02f, -0.16f, 0.16f, 0.02f, 0.0f, 0),
                GunBox(-0.4f, -0.03f, -0.04f, -0.1f, 0.03f, 0.08f, 1)};
    case kSampleWorldNightstickId:
        // A black stick along the arm, its end under the hand.
        return {GunBox(-0.08f, -0.02f, -0.02f, 0.55f, 0.02f, 0.02f, 0)};
    case kSampleWorldChainsawId:
        // The motor's housing in the hand, the blade far out along the arm.
        return {GunBox(-0.15f, -0.07f, -0.1f, 0.15f, 0.07f, 0.12f, 1), GunBox(0.15f, -0.015f, -0.04f, 0.85f, 0.015f, 0.06f, 0)};
    case kSampleWorldLauncherId:
        // A long tube over the shoulder, its grip under the hand.
        return {GunBox(-0.6f, -0.06f, 0.0f, 0.6f, 0.06f, 0.12f, 0), GunBox(-0.04f, -0.025f, -0.13f, 0.04f, 0.025f, 0.0f, 1)};
    case kSampleWorldCameraId:
        // A small black body in the hand, its lens forward along the arm.
        return {GunBox(-0.05f, -0.07f, -0.03f, 0.05f, 0.07f, 0.06f, 0), GunBox(0.05f, -0.025f, -0.01f, 0.1f, 0.025f, 0.04f, 0)};
    default: return {};
    }
}

// The families. A pistol: a slide of `length` and `height` over a grip, a silencer or a
// magazine when asked for.
std::vector<WorldgenBox> Pistol(float length, float height, float silencer, float magazine)
{
    std::vector<WorldgenBox> b = {Bar(-0.05f, length, 0.025f, 0.0f, height, kMetal),
                                  GunBox(-0.04f, -0.022f, -0.13f, 0.03f, 0.022f, 0.0f, kStock)};
    if (silencer > 0.0f)
        b.push_back(Bar(length, length + silencer, 0.018f, 0.015f, 0.04f, kAccent));
    if (magazine > 0.0f)
        b.push_back(GunBox(0.05f, -0.018f, -magazine, 0.1f, 0.018f, 0.0f, kAccent));
    return b;
}

// A shotgun: a barrel to `length`, a pump and a stock of `stock` behind the wrist (none:
// a pistol grip instead).
std::vector<WorldgenBox> Shotgun(float length, float stock, bool magazine)
{
    std::vector<WorldgenBox> b = {Bar(-0.1f, length, 0.025f, 0.03f, 0.05f, kMetal),
                                  Bar(0.15f, 0.15f + length * 0.35f, 0.03f, -0.02f, 0.05f, kStock)};
    b.push_back(stock > 0.0f ? GunBox(-0.05f - stock, -0.03f, -0.08f, -0.05f, 0.03f, 0.06f, kStock)
                             : GunBox(-0.04f, -0.022f, -0.13f, 0.03f, 0.022f, 0.03f, kStock));
    if (magazine)
        b.push_back(GunBox(0.0f, -0.02f, -0.12f, 0.07f, 0.02f, 0.03f, kAccent));
    return b;
}

// A rifle: a body and barrel to `length`, a magazine below, a stock back past the wrist and
// a scope on top when asked for.
std::vector<WorldgenBox> Rifle(float length, float magazine, float stock, bool scope)
{
    std::vector<WorldgenBox> b = {Bar(-0.1f, length, 0.03f, 0.0f, 0.08f, kMetal),
                                  GunBox(0.08f, -0.02f, -magazine, 0.15f, 0.02f, 0.0f, kAccent),
                                  GunBox(-0.1f - stock, -0.03f, -0.04f, -0.1f, 0.03f, 0.08f, kStock)};
    if (scope)
        b.push_back(Bar(0.0f, 0.3f, 0.02f, 0.08f, 0.05f, kAccent));
    return b;
}

// A launcher or a heavy gun: a tube from -back to `length`, `size` high and wide, its grip
// under the hand.
std::vector<WorldgenBox> Launcher(float back, float length, float size)
{
    return {Bar(-back, length, size / 2.0f, 0.0f, size, kMetal), GunBox(-0.04f, -0.025f, -0.13f, 0.04f, 0.025f, 0.0f, kStock)};
}

// A club or a blade: a handle in the hand to `grip`, the rest out along the arm to
// `length`, `thickness` across (in the accent colour for a blade or a head).
std::vector<WorldgenBox> Club(float grip, float length, float thickness, int head)
{
    const float t = thickness / 2.0f;
    return {GunBox(-0.08f, -0.02f, -0.02f, grip, 0.02f, 0.02f, kStock), GunBox(grip, -t, -t, length, t, t, head)};
}

// A thrown thing or a small tool held in the hand: a body of `size` and a top of the
// accent colour.
std::vector<WorldgenBox> Thrown(float size, float top)
{
    const float s = size / 2.0f;
    return {GunBox(-s, -s, -s, s, s, s, kMetal), GunBox(-s / 2.0f, -s / 2.0f, s, s / 2.0f, s / 2.0f, s + top, kAccent)};
}

struct LaterWeapon {
    int32_t id;
    const char* name;
    const char* block;
    WorldgenRgba accent;  // the colour that tells it from its family's others
    std::vector<WorldgenBox> boxes;
};

// The models added after the first: each made by its family, told apart by size and
// colour.
const std::vector<LaterWeapon>& LaterWeapons()
{
    static const std::vector<LaterWeapon> weapons = {
        {321, "vx_dildo1", "dildo", {200, 60, 200, 255}, Club(0.0f, 0.25f, 0.06f, kAccent)},
        {322, "vx_dildo2", "dildo", {240, 150, 200, 255}, Club(0.0f, 0.3f, 0.05f, kAccent)},
        {323, "vx_vibe1", "dildo", {90, 120, 230, 255}, Club(0.0f, 0.22f, 0.05f, kAccent)},
        {324, "vx_vibe2", "dildo", {235, 235, 235, 255}, Club(0.0f, 0.28f, 0.07f, kAccent)},
        {325, "vx_flowers", "flowers", {230, 60, 90, 255}, Club(0.2f, 0.35f, 0.14f, kAccent)},
        {326, "vx_cane", "baseball", {150, 110, 60, 255}, Club(0.6f, 0.7f, 0.08f, kAccent)},
        {331, "vx_knuckles", "null", {200, 180, 80, 255}, {GunBox(-0.02f, -0.05f, -0.02f, 0.03f, 0.05f, 0.03f, kAccent)}},
        {333, "vx_golfclub", "golfclub", {190, 190, 200, 255}, Club(0.7f, 0.85f, 0.06f, kAccent)},
        {335, "vx_knife", "knife", {200, 205, 215, 255}, Club(0.06f, 0.3f, 0.03f, kAccent)},
        {336, "vx_bat", "baseball", {160, 120, 70, 255}, Club(0.2f, 0.8f, 0.07f, kAccent)},
        {337, "vx_shovel", "baseball", {120, 120, 130, 255}, Club(0.65f, 0.85f, 0.15f, kAccent)},
        {338, "vx_poolcue", "baseball", {210, 180, 120, 255}, Club(0.3f, 1.2f, 0.03f, kAccent)},
        {339, "vx_katana", "sword", {215, 220, 230, 255}, Club(0.2f, 0.95f, 0.035f, kAccent)},
        {343, "vx_teargas", "grenade", {150, 150, 150, 255}, Thrown(0.1f, 0.03f)},
        {344, "vx_molotov", "grenade", {230, 140, 40, 255}, Thrown(0.08f, 0.1f)},
        {347, "vx_silenced", "silenced", {30, 30, 30, 255}, Pistol(0.28f, 0.065f, 0.2f, 0.0f)},
        {348, "vx_deagle", "python", {185, 185, 195, 255}, Pistol(0.36f, 0.09f, 0.0f, 0.0f)},
        {350, "vx_sawnoff", "shotgun", {110, 70, 40, 255}, Shotgun(0.42f, 0.0f, false)},
        {351, "vx_spas", "buddy", {60, 60, 60, 255}, Shotgun(0.7f, 0.3f, true)},
        {352, "vx_uzi", "uzi", {50, 50, 55, 255}, Pistol(0.22f, 0.08f, 0.0f, 0.2f)},
        {353, "vx_mp5", "uzi", {45, 45, 50, 255}, Rifle(0.45f, 0.14f, 0.2f, false)},
        {355, "vx_ak47", "rifle", {150, 90, 40, 255}, Rifle(0.7f, 0.2f, 0.3f, false)},
        {357, "vx_cntrifle", "rifle", {130, 90, 50, 255}, Rifle(0.85f, 0.05f, 0.35f, false)},
        {358, "vx_sniper", "rifle", {60, 70, 60, 255}, Rifle(0.9f, 0.06f, 0.35f, true)},
        {360, "vx_heatseek", "colt45", {70, 100, 60, 255}, Launcher(0.6f, 0.7f, 0.14f)},
        {361, "vx_flamer", "flame", {200, 60, 30, 255},
         {Bar(-0.3f, 0.6f, 0.03f, 0.0f, 0.06f, kMetal), GunBox(-0.3f, -0.06f, -0.2f, 0.0f, 0.06f, 0.0f, kAccent),
          GunBox(-0.04f, -0.025f, -0.13f, 0.04f, 0.025f, 0.0f, kStock)}},
        {362, "vx_minigun", "m60", {80, 80, 85, 255}, Launcher(0.3f, 0.5f, 0.2f)},
        {363, "vx_satchel", "grenade", {120, 90, 50, 255}, Thrown(0.14f, 0.02f)},
        {364, "vx_detonator", "null", {200, 30, 30, 255}, Thrown(0.06f, 0.08f)},
        {365, "vx_extinguish", "flame", {210, 30, 30, 255},
         {GunBox(-0.07f, -0.07f, -0.3f, 0.07f, 0.07f, 0.1f, kAccent), Bar(0.0f, 0.2f, 0.015f, 0.07f, 0.03f, kMetal)}},
        // The minigun's barrels, which a player holds beside its body (the spinning part).
        {366, "vx_minibarrel", "m60", {110, 110, 115, 255}, {Bar(0.5f, 1.0f, 0.06f, 0.04f, 0.12f, kAccent)}},
        {368, "vx_cannon", "colt45", {90, 95, 100, 255}, Launcher(0.2f, 0.9f, 0.1f)},
        {369, "vx_hellcannon", "colt45", {100, 60, 60, 255}, Launcher(0.5f, 1.0f, 0.16f)},
        {372, "vx_tec9", "tec", {70, 70, 75, 255}, Pistol(0.26f, 0.07f, 0.0f, 0.22f)},
    };
    return weapons;
}

const LaterWeapon* FindLater(int32_t id)
{
    for (const LaterWeapon& w : LaterWeapons())
        if (w.id == id)
            return &w;
    return nullptr;
}

WorldgenModel GunShape(int32_t id)
{
    WorldgenModel m;
    m.materials = {{kSampleWorldGunMetalTexture, {255, 255, 255, 255}}, {kSampleWorldGunStockTexture, {255, 255, 255, 255}}};
    m.prelit = {40, 40, 40, 255};
    m.boxes = FirstShapes(id);
    if (const LaterWeapon* later = FindLater(id)) {
        m.materials.push_back({"", later->accent});
        m.boxes = later->boxes;
    }
    return m;
}

uint32_t GunHash(uint32_t x, uint32_t y, uint32_t seed)
{
    uint32_t h = x * 374761393u + y * 668265263u + seed * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return h ^ (h >> 16);
}

WorldgenTexture GunTexture(const char* name, int r, int g, int b, uint32_t seed)
{
    constexpr int kSize = 64;
    WorldgenTexture t;
    t.name = name;
    t.width = t.height = kSize;
    t.rgba.reserve(size_t(kSize) * kSize * 4);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int noise = int(GunHash(uint32_t(x), uint32_t(y), seed) % 9) - 4;
            for (int c : {r + noise, g + noise, b + noise})
                t.rgba.push_back(uint8_t(c < 0 ? 0 : c > 255 ? 255 : c));
            t.rgba.push_back(255);
        }
    return t;
}

}  // namespace

// ---- 2. The model list, the object types and the files ------------------------------

const std::vector<SampleWorldWeaponModel>& SampleWorld_WeaponModels()
{
    static const std::vector<SampleWorldWeaponModel> models = [] {
        std::vector<SampleWorldWeaponModel> all = {
            {kSampleWorldPistolId, "vx_pistol", 50.0f, kSampleWorldPistolBlock},
            {kSampleWorldShotgunId, "vx_shotgun", 50.0f, kSampleWorldShotgunBlock},
            {kSampleWorldRifleId, "vx_rifle", 50.0f, kSampleWorldPistolBlock},
            {kSampleWorldNightstickId, "vx_nightstick", 50.0f, kSampleWorldBatBlock},
            {kSampleWorldChainsawId, "vx_chainsaw", 50.0f, kSampleWorldKnifeBlock},
            {kSampleWorldLauncherId, "vx_launcher", 50.0f, kSampleWorldPistolBlock},
            {kSampleWorldCameraId, "vx_camera", 50.0f, kSampleWorldPistolBlock},
        };
        for (const LaterWeapon& w : LaterWeapons())
            all.push_back({w.id, w.name, 50.0f, w.block});
        return all;
    }();
    return models;
}

std::string SampleWorld_WeaponObjectTypes(const std::string& txd)
{
    std::string s = "# Weapons: id, model, texture dictionary, animation block, atomics, draw distance\nweap\n";
    for (const SampleWorldWeaponModel& m : SampleWorld_WeaponModels())
        s += std::to_string(m.id) + ", " + m.name + ", " + txd + ", " + m.animBlock + ", 1, " +
             Worldgen_Number(m.drawDistance) + "\n";
    return s + "end\n";
}

std::string SampleWorld_WeaponModelFile(int32_t id)
{
    for (const SampleWorldWeaponModel& m : SampleWorld_WeaponModels())
        if (m.id == id) {
            WorldgenModel shape = GunShape(id);
            shape.name = m.name;
            return Worldgen_ModelFile(shape);
        }
    return {};
}

std::vector<WorldgenTexture> SampleWorld_WeaponTextures()
{
    return {GunTexture(kSampleWorldGunMetalTexture, 38, 42, 58, 11), GunTexture(kSampleWorldGunStockTexture, 92, 60, 36, 12)};
}

// ---- 3. The weapon table and its animation groups -----------------------------------

// The rate of a held gun follows from its loop: the attack fires once each time the fire
// move passes its fire frame and, while the key is held, jumps back from the loop's end to
// its start, the loop's end kept short of the end frame (the length rounded down to a
// fiftieth of a second, less 0.006 s). At 30 frames a second a loop from frame s to frame e
// is e - s frames: 2 frames give 15 shots a second, 3 give 10, 9 give 3.3, 15 give 2, 30
// one. Its fire frame lies after its start, so that a lap's one frame past the start meets
// it. A weapon whose clip holds one round reloads for a second after each shot.
//
// Melee weapons set neither damage, times, flags nor a strike point in their melee row: a
// full row first gives them (the blow at frame 6 of the swing, 0.8 ahead of the body at
// chest height, where a ped standing face to face is; flag 0x1 lets the player lock on, and
// a blow spares no target of the attacker's own ped type, as every player is, once it is
// the one locked on), which the melee row then completes with the fight style. No row has
// the arm-aim flag (0x2): the arm aim is made for the game's skeleton, whose upper arm has
// a rest turn the sample figure's has not, so every weapon aims with the body.
const std::vector<SampleWorldWeaponRow>& SampleWorld_WeaponRows()
{
    using R = SampleWorldWeaponRow;
    constexpr float kPistolMuzzleX = kSampleWorldPistolMuzzle[0], kMuzzleZ = kSampleWorldPistolMuzzle[2];
    // A melee weapon: range, model, slot, damage, fight style.
    const auto melee = [](int32_t type, const char* name, float range, int32_t model, int32_t slot, int32_t damage,
                          const char* style) {
        return R{type, name, "MELEE", range, model, slot, "baseball", 0, damage, {0.0f, 0.8f, 0.15f}, 1.0f,
                 3, 15, 6, 12, 1, 0.0f, 0.0f, 0.0f, style, true};
    };
    static const std::vector<R> rows = {
        {0, "UNARMED", "MELEE", 2.0f, -1, 0, "", 0, 0, {}, 0, 0, 0, 0, 0, 0, 0, 0, 0, "UNARMED", false},
        melee(1, "BRASSKNUCKLE", 1.0f, 331, 0, 8, "UNARMED_2"),
        melee(2, "GOLFCLUB", 1.6f, 333, 1, 12, "GOLFCLUB"),
        melee(3, "NIGHTSTICK", 1.4f, kSampleWorldNightstickId, 1, 10, "BBALLBAT"),
        melee(4, "KNIFE", 1.2f, 335, 1, 15, "KNIFE"),
        melee(5, "BASEBALLBAT", 1.6f, 336, 1, 12, "BBALLBAT"),
        melee(6, "SHOVEL", 1.6f, 337, 1, 12, "BBALLBAT"),
        melee(7, "POOLCUE", 1.8f, 338, 1, 10, "BBALLBAT"),
        melee(8, "KATANA", 1.8f, 339, 1, 30, "SWORD"),
        {9, "CHAINSAW", "MELEE", 1.6f, kSampleWorldChainsawId, 1, "knife", 0, 25, {0.0f, 0.8f, 0.15f}, 1.0f,
         3, 15, 6, 12, 1, 0.0f, 0.0f, 0.0f, "KNIFE", true},
        melee(10, "DILDO1", 1.2f, 321, 10, 5, "DILDO"),
        melee(11, "DILDO2", 1.2f, 322, 10, 5, "DILDO"),
        melee(12, "VIBE1", 1.2f, 323, 10, 5, "DILDO"),
        melee(13, "VIBE2", 1.2f, 324, 10, 5, "DILDO"),
        melee(14, "FLOWERS", 1.2f, 325, 10, 2, "FLOWERS"),
        melee(15, "CANE", 1.5f, 326, 10, 8, "BBALLBAT"),
        // Thrown as the projectiles their models are (the grenade's is the world's object).
        {16, "GRENADE", "PROJECTILE", 25.0f, 342, 8, "grenade", 1, 75, {}, 1.0f, 9, 27, 12, 21, 0, 0, 0, 0, nullptr, true},
        {17, "TEARGAS", "PROJECTILE", 25.0f, 343, 8, "grenade", 1, 0, {}, 1.0f, 9, 27, 12, 21, 0, 0, 0, 0, nullptr, true},
        {18, "MOLOTOV", "PROJECTILE", 25.0f, 344, 8, "grenade", 1, 0, {}, 1.0f, 9, 27, 12, 21, 0, 0, 0, 0, nullptr, true},
        // The rockets themselves: held as the launched rocket, they never fire.
        {19, "ROCKET", "PROJECTILE", 55.0f, 345, 7, "colt45", 1, 75, {0.6f, 0.0f, 0.06f}, 1.0f, 9, 27, 12, 21, 0x3201, 0, 0,
         0, nullptr, true},
        {20, "ROCKET_HS", "PROJECTILE", 55.0f, 345, 7, "colt45", 1, 75, {0.6f, 0.0f, 0.06f}, 1.0f, 9, 27, 12, 21, 0x3201, 0,
         0, 0, nullptr, true},
        {21, "FREEFALL_BOMB", "PROJECTILE", 25.0f, 363, 8, "grenade", 1, 0, {}, 1.0f, 9, 27, 12, 21, 0, 0, 0, 0, nullptr,
         true},
        {22, "PISTOL", "INSTANT_HIT", 30.0f, kSampleWorldPistolId, 2, "colt45", 12, 20,
         {kPistolMuzzleX, 0.0f, kMuzzleZ}, 1.0f, 9, 18, 12, 21, 0x3001, 0, 0, 0, nullptr, true},
        {23, "PISTOL_SILENCED", "INSTANT_HIT", 30.0f, 347, 2, "silenced", 17, 25, {0.48f, 0.0f, 0.035f}, 1.0f, 9, 18, 12, 21,
         0x3001, 0, 0, 0, nullptr, true},
        {24, "DESERT_EAGLE", "INSTANT_HIT", 35.0f, 348, 2, "python", 7, 45, {0.36f, 0.0f, 0.06f}, 1.0f, 9, 24, 12, 21,
         0x3001, 0, 0, 0, nullptr, true},
        {25, "SHOTGUN", "INSTANT_HIT", 20.0f, kSampleWorldShotgunId, 3, "shotgun", 1, 40, {0.75f, 0.0f, 0.055f}, 0.8f, 11,
         31, 14, 25, 0x2001, 0, 0, 0, nullptr, true},
        {26, "SAWNOFF", "INSTANT_HIT", 15.0f, 350, 3, "shotgun", 2, 40, {0.42f, 0.0f, 0.055f}, 0.7f, 11, 23, 14, 21, 0x2001,
         0, 0, 0, nullptr, true},
        {27, "SPAS12", "INSTANT_HIT", 25.0f, 351, 3, "buddy", 7, 35, {0.7f, 0.0f, 0.055f}, 0.9f, 9, 17, 12, 21, 0x3001, 0, 0,
         0, nullptr, true},
        {28, "MICRO_UZI", "INSTANT_HIT", 40.0f, 352, 4, "uzi", 40, 15, {0.22f, 0.0f, 0.04f}, 1.2f, 9, 11, 10, 18, 0x3001, 0,
         0, 0, nullptr, true},
        {29, "MP5", "INSTANT_HIT", 45.0f, 353, 4, "uzi", 30, 12, {0.45f, 0.0f, 0.04f}, 1.1f, 9, 12, 10, 18, 0x3001, 0, 0, 0,
         nullptr, true},
        {30, "AK47", "INSTANT_HIT", 70.0f, 355, 5, "rifle", 30, 30, {0.7f, 0.0f, 0.04f}, 1.0f, 9, 13, 10, 21, 0x3001, 0, 0, 0,
         nullptr, true},
        {31, "M4", "INSTANT_HIT", 90.0f, kSampleWorldRifleId, 5, "colt45", 30, 30, {0.65f, 0.0f, 0.045f}, 1.0f, 9, 12, 10,
         21, 0x3001, 0, 0, 0, nullptr, true},
        {32, "TEC9", "INSTANT_HIT", 35.0f, 372, 4, "tec", 50, 12, {0.26f, 0.0f, 0.035f}, 1.2f, 9, 11, 10, 18, 0x3001, 0, 0,
         0, nullptr, true},
        {33, "COUNTRYRIFLE", "INSTANT_HIT", 100.0f, 357, 6, "rifle", 1, 75, {0.85f, 0.0f, 0.04f}, 1.0f, 3, 33, 6, 21,
         0x3001, 0, 0, 0, nullptr, true},
        {34, "SNIPERRIFLE", "INSTANT_HIT", 100.0f, 358, 6, "sniper", 1, 125, {0.9f, 0.0f, 0.04f}, 1.0f, 3, 33, 6, 21,
         0x3001, 0, 0, 0, nullptr, true},
        {35, "RLAUNCHER", "PROJECTILE", 55.0f, kSampleWorldLauncherId, 7, "colt45", 1, 75, {0.6f, 0.0f, 0.06f}, 1.0f, 9, 27,
         12, 21, 0x3201, 0, 0, 0, nullptr, true},
        {36, "RLAUNCHER_HS", "PROJECTILE", 55.0f, 360, 7, "colt45", 1, 75, {0.7f, 0.0f, 0.07f}, 1.0f, 9, 27, 12, 21, 0x3201,
         0, 0, 0, nullptr, true},
        {37, "FTHROWER", "AREA_EFFECT", 5.0f, 361, 7, "flame", 300, 20, {0.9f, 0.0f, 0.2f}, 1.0f, 6, 8, 7, 20, 0x70003,
         0.8f, 600.0f, 0.1f, nullptr, true},
        {38, "MINIGUN", "INSTANT_HIT", 75.0f, 362, 7, "m60", 500, 40, {0.5f, 0.0f, 0.1f}, 1.0f, 9, 11, 10, 18, 0x3201, 0, 0,
         0, nullptr, true},
        // Its press blows the bombs the ped laid (nothing ahead is struck).
        {39, "DETONATOR", "INSTANT_HIT", 25.0f, 364, 12, "unarmed", 1, 0, {}, 1.0f, 3, 33, 6, 21, 0, 0, 0, 0, nullptr, true},
        {40, "HELLICANON", "PROJECTILE", 80.0f, 369, 7, "colt45", 1, 100, {1.0f, 0.0f, 0.08f}, 1.0f, 9, 27, 12, 21, 0x3201,
         0, 0, 0, nullptr, true},
        // The gunship's cannon (it fires from the gunship), held as a heavy barrel.
        {41, "CAMERA", "INSTANT_HIT", 120.0f, 368, 9, "colt45", 100, 40, {0.65f, 0.0f, 0.045f}, 1.0f, 9, 27, 12, 21, 0x3001,
         0, 0, 0, nullptr, true},
        {42, "EXTINGUISHER", "AREA_EFFECT", 10.0f, 365, 9, "flame", 500, 0, {0.2f, 0.0f, 0.08f}, 1.0f, 6, 8, 7, 20, 0x70003,
         0.6f, 600.0f, 0.1f, nullptr, true},
        {43, "PED_CAMERA", "CAMERA", 100.0f, kSampleWorldCameraId, 9, "colt45", 36, 0, {0.1f, 0.0f, 0.02f}, 1.0f, 9, 27, 12,
         21, 1, 0, 0, 0, nullptr, true},
        {44, "SNIPERRIFLE_ALT", "INSTANT_HIT", 100.0f, 358, 6, "sniper", 1, 125, {0.9f, 0.0f, 0.04f}, 1.0f, 3, 33, 6, 21,
         0x3001, 0, 0, 0, nullptr, true},
    };
    return rows;
}

const std::vector<const char*>& SampleWorld_FightStyleGroups()
{
    static const std::vector<const char*> groups = {"unarmed", "unarmed", "unarmed",  "unarmed", "baseball", "knife",
                                                    "golfclub", "sword",  "chainsaw", "dildo",   "flowers"};
    return groups;
}

namespace {

std::string Numbers(const float (&v)[3])
{
    return Worldgen_Number(v[0]) + " " + Worldgen_Number(v[1]) + " " + Worldgen_Number(v[2]);
}

}  // namespace

// "$" rows: name, fire type, range, spare, two models, slot, animation group, clip,
// damage, muzzle offset in the hand's frame, two spares, accuracy, animation speed, seven
// frames at 30 a second, flags in hex, shot speed, spare, shot life, shot spread. Melee
// rows are marked by the byte 0xA3 (their group comes from the fight style). The "*" row is
// the pistol's second (first-person) set.
std::string SampleWorld_WeaponFile()
{
    std::string s = "# Sample world weapons\n";
    char hex[16];
    for (const SampleWorldWeaponRow& r : SampleWorld_WeaponRows()) {
        const std::string range = Worldgen_Number(r.range, 1), model = std::to_string(r.model);
        if (r.fullRow) {
            const std::string frames = std::to_string(r.loopStart) + " " + std::to_string(r.loopEnd) + " " +
                                       std::to_string(r.fire);
            std::snprintf(hex, sizeof hex, "%x", r.flags);
            s += std::string("$ ") + r.name + " " + r.fireType + " " + range + " " + range + " " + model + " -1 " +
                 std::to_string(r.slot) + " " + r.group + " " + std::to_string(r.clip) + " " + std::to_string(r.damage) +
                 " " + Numbers(r.offset) + " 0 0 " + Worldgen_Number(r.accuracy, 1) + " 1.0 " + frames + " " + frames +
                 " " + std::to_string(r.breakAt) + " " + hex + " " + Worldgen_Number(r.shotSpeed, 1) + " 0.0 " +
                 Worldgen_Number(r.shotLife, 1) + " " + Worldgen_Number(r.shotSpread, 1) + "\n";
        }
        if (r.fightStyle)
            s += std::string("\xA3 ") + r.name + " MELEE " + range + " " + range + " " + model + " -1 " +
                 std::to_string(r.slot) + " " + r.fightStyle + " 0 0 null\n";
    }
    return s + "* PISTOL fp_colt45 3 21 6 3 21 6\nENDWEAPONDATA\n";
}

const std::vector<SampleWorldWeaponGroup>& SampleWorld_WeaponGroups()
{
    using G = SampleWorldWeaponGroup;
    using K = G::Kind;
    static const std::vector<G> groups = {
        {K::Gun, kSampleWorldPistolBlock, {"colt45_fire", "colt45_crouchfire"}, {"colt45_reload", "colt45_crouchreload"}, 1.0f},
        {K::Gun, kSampleWorldShotgunBlock, {"shotgun_fire", "shotgun_crouchfire"}, {}, 1.1f},
        {K::Melee, kSampleWorldBatBlock, {"Bat_1", "Bat_2", "BAT_PART", "Bat_IDLE", "Bat_4"}, {}, 0.5f},
        {K::Melee, kSampleWorldKnifeBlock, {"knife_1", "knife_2", "knife_part", "WEAPON_knifeidle", "knife_3"}, {}, 0.5f},
        {K::Gun, "python", {"python_fire", "python_crouchfire"}, {"python_reload", "python_crouchreload"}, 1.0f},
        {K::Gun, "silenced", {"Silence_fire", "SilenceCrouchFire"}, {"Silence_reload", "CrouchReload"}, 1.0f},
        {K::Gun, "buddy", {"buddy_fire", "buddy_crouchfire"}, {"buddy_reload", "buddy_crouchreload"}, 1.0f},
        {K::Gun, "tec", {"TEC_fire", "TEC_crouchfire"}, {"TEC_reload", "TEC_crouchreload"}, 1.0f},
        {K::Gun, "uzi", {"UZI_fire", "UZI_crouchfire"}, {"UZI_reload", "UZI_crouchreload"}, 1.0f},
        // The rifles' and the sniper rifles' (its group's block), long enough for a loop of
        // a second.
        {K::Gun, "rifle", {"RIFLE_fire", "RIFLE_crouchfire"}, {"RIFLE_load", "RIFLE_crouchload"}, 1.2f},
        {K::Gun, "m60", {"M60_fire"}, {"M60_reload"}, 1.0f},
        {K::Gun, "flame", {"FLAME_fire"}, {}, 1.0f},
        {K::Throw, "grenade", {"WEAPON_throw", "WEAPON_throwu", "WEAPON_start_throw"}, {}, 1.0f},
        {K::Melee, "golfclub", {"WEAPON_bat_h", "WEAPON_golfclub", "BAT_PART", "WEAPON_bat_v"}, {}, 0.5f},
        {K::Melee, "sword", {"sword_1", "sword_2", "sword_part", "sword_IDLE", "sword_3"}, {}, 0.5f},
        {K::Melee, "dildo", {"DILDO_1", "DILDO_2", "FightA_M", "DILDO_IDLE", "DILDO_3"}, {}, 0.5f},
        {K::Melee, "flowers", {"Flower_attack", "Flower_attack_M"}, {}, 0.5f},
    };
    return groups;
}
