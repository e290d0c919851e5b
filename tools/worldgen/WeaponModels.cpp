// The sample world's guns and their weapon table (see WeaponModels.h).

#include "tools/worldgen/WeaponModels.h"

namespace {

WorldgenBox GunBox(float x0, float y0, float z0, float x1, float y1, float z1, int material)
{
    WorldgenBox b;
    b.min = {x0, y0, z0};
    b.max = {x1, y1, z1};
    b.sideMaterial = b.topMaterial = material;
    b.texelUnits = 0.25f;
    return b;
}

WorldgenModel GunShape(int32_t id)
{
    WorldgenModel m;
    m.materials = {{kSampleWorldGunMetalTexture, {255, 255, 255, 255}}, {kSampleWorldGunStockTexture, {255, 255, 255, 255}}};
    m.prelit = {40, 40, 40, 255};
    switch (id) {
    case kSampleWorldPistolId:
        // Slide and barrel along the arm, the grip under the hand.
        m.boxes = {GunBox(-0.05f, -0.025f, 0.0f, kSampleWorldPistolMuzzle[0], 0.025f, 0.07f, 0),
                   GunBox(-0.04f, -0.022f, -0.13f, 0.03f, 0.022f, 0.0f, 1)};
        break;
    case kSampleWorldShotgunId:
        // A long barrel over a pump, the stock back past the wrist.
        m.boxes = {GunBox(-0.1f, -0.025f, 0.03f, 0.75f, 0.025f, 0.08f, 0),
                   GunBox(0.2f, -0.03f, -0.02f, 0.5f, 0.03f, 0.03f, 1),
                   GunBox(-0.45f, -0.03f, -0.08f, -0.05f, 0.03f, 0.06f, 1)};
        break;
    case kSampleWorldRifleId:
        // Body and barrel, a magazine below, the stock back past the wrist.
        m.boxes = {GunBox(-0.1f, -0.03f, 0.0f, 0.65f, 0.03f, 0.09f, 0),
                   GunBox(0.08f, -0.02f, -0.16f, 0.16f, 0.02f, 0.0f, 0),
                   GunBox(-0.4f, -0.03f, -0.04f, -0.1f, 0.03f, 0.08f, 1)};
        break;
    case kSampleWorldNightstickId:
        // A black stick along the arm, its end under the hand.
        m.boxes = {GunBox(-0.08f, -0.02f, -0.02f, 0.55f, 0.02f, 0.02f, 0)};
        break;
    case kSampleWorldChainsawId:
        // The motor's housing in the hand, the blade far out along the arm.
        m.boxes = {GunBox(-0.15f, -0.07f, -0.1f, 0.15f, 0.07f, 0.12f, 1),
                   GunBox(0.15f, -0.015f, -0.04f, 0.85f, 0.015f, 0.06f, 0)};
        break;
    case kSampleWorldLauncherId:
        // A long tube over the shoulder, its grip under the hand.
        m.boxes = {GunBox(-0.6f, -0.06f, 0.0f, 0.6f, 0.06f, 0.12f, 0),
                   GunBox(-0.04f, -0.025f, -0.13f, 0.04f, 0.025f, 0.0f, 1)};
        break;
    case kSampleWorldCameraId:
        // A small black body in the hand, its lens forward along the arm.
        m.boxes = {GunBox(-0.05f, -0.07f, -0.03f, 0.05f, 0.07f, 0.06f, 0),
                   GunBox(0.05f, -0.025f, -0.01f, 0.1f, 0.025f, 0.04f, 0)};
        break;
    default: break;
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

const std::vector<SampleWorldWeaponModel>& SampleWorld_WeaponModels()
{
    static const std::vector<SampleWorldWeaponModel> models = {
        {kSampleWorldPistolId, "vx_pistol", 50.0f, kSampleWorldPistolBlock},
        {kSampleWorldShotgunId, "vx_shotgun", 50.0f, kSampleWorldShotgunBlock},
        {kSampleWorldRifleId, "vx_rifle", 50.0f, kSampleWorldPistolBlock},
        {kSampleWorldNightstickId, "vx_nightstick", 50.0f, kSampleWorldBatBlock},
        {kSampleWorldChainsawId, "vx_chainsaw", 50.0f, kSampleWorldKnifeBlock},
        {kSampleWorldLauncherId, "vx_launcher", 50.0f, kSampleWorldPistolBlock},
        {kSampleWorldCameraId, "vx_camera", 50.0f, kSampleWorldPistolBlock},
    };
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

// "$" rows: name, fire type, range, spare, two models, slot, animation group, clip,
// damage, muzzle offset in the hand's frame, two spares, accuracy, animation speed, seven
// frames at 30 a second, flags in hex, shot speed, spare, shot life, shot spread. Melee
// rows are marked by the byte 0xA3 (their group comes from the fight style) and set
// neither damage, times nor a strike point: the nightstick and the chainsaw have a "$" row
// first for those (their blow lands at frame 6, 0.8 ahead of the body at chest height,
// where a ped standing face to face is; flag 0x1 lets the player lock on with them, and a
// blow spares no target of the attacker's own ped type, as every player is, once it is
// the one locked on), which their melee row then completes. The "*"
// row is the pistol's second (first-person) set. No row has the arm-aim flag (0x2): the
// arm aim is made for the game's skeleton, whose upper arm has a rest turn the sample
// figure's has not, so every weapon aims with the body.
std::string SampleWorld_WeaponFile()
{
    const std::string pistol = std::to_string(kSampleWorldPistolId), shotgun = std::to_string(kSampleWorldShotgunId),
                      rifle = std::to_string(kSampleWorldRifleId),
                      nightstick = std::to_string(kSampleWorldNightstickId),
                      chainsaw = std::to_string(kSampleWorldChainsawId),
                      launcher = std::to_string(kSampleWorldLauncherId),
                      camera = std::to_string(kSampleWorldCameraId);
    const std::string muzzle = Worldgen_Number(kSampleWorldPistolMuzzle[0]) + " " +
                               Worldgen_Number(kSampleWorldPistolMuzzle[1]) + " " +
                               Worldgen_Number(kSampleWorldPistolMuzzle[2]);
    return "# Sample world weapons\n"
           "\xA3 UNARMED MELEE 2.0 2.0 -1 -1 0 UNARMED 0 0 null\n"
           "\xA3 BRASSKNUCKLE MELEE 1.0 1.0 -1 -1 0 UNARMED_2 0 0 null\n"
           "$ NIGHTSTICK MELEE 1.4 1.4 " + nightstick + " -1 1 baseball 0 10 0.0 0.8 0.15 0 0 1.0 1.0 3 15 6 3 15 6 "
           "12 1 0.0 0.0 0.0 0.0\n"
           "$ CHAINSAW MELEE 1.6 1.6 " + chainsaw + " -1 1 knife 0 25 0.0 0.8 0.15 0 0 1.0 1.0 3 15 6 3 15 6 12 1 "
           "0.0 0.0 0.0 0.0\n"
           "\xA3 NIGHTSTICK MELEE 1.4 1.4 " + nightstick + " -1 1 BBALLBAT 0 0 null\n"
           "\xA3 KNIFE MELEE 1.2 1.2 -1 -1 1 KNIFE 0 0 null\n"
           "\xA3 CHAINSAW MELEE 1.6 1.6 " + chainsaw + " -1 1 KNIFE 0 0 null\n"
           "$ PISTOL INSTANT_HIT 30.0 30.0 " + pistol + " -1 2 colt45 12 20 " + muzzle +
           " 0 0 1.0 1.0 9 27 12 9 27 12 21 3001 0.0 0.0 0.0 0.0\n"
           "$ SHOTGUN INSTANT_HIT 20.0 20.0 " + shotgun + " -1 3 shotgun 1 40 0.75 0.0 0.055 0 0 0.8 1.0 11 31 14 11 31 "
           "14 25 2001 0.0 0.0 0.0 0.0\n"
           "$ MICRO_UZI INSTANT_HIT 40.0 40.0 " + pistol + " -1 4 colt45 40 15 " + muzzle +
           " 0 0 1.2 1.0 8 16 9 8 16 9 18 3001 0.0 0.0 0.0 0.0\n"
           "$ FTHROWER AREA_EFFECT 5.0 5.0 -1 -1 7 flame 300 20 0.90 0.00 0.20 0 0 1.0 1.0 6 20 8 6 20 8 20 70003 "
           "0.8 0.0 600.0 0.1\n"
           "$ M4 INSTANT_HIT 90.0 90.0 " + rifle + " -1 5 colt45 30 30 0.65 0.0 0.045 0 0 1.0 1.0 9 27 12 9 27 12 21 "
           "3001 0.0 0.0 0.0 0.0\n"
           "$ GRENADE PROJECTILE 25.0 25.0 -1 -1 8 grenade 1 75 0.00 0.00 0.00 0 0 1.0 1.0 9 27 12 9 27 12 21 0 "
           "0.0 0.0 0.0 0.0\n"
           "$ SNIPERRIFLE INSTANT_HIT 100.0 100.0 " + rifle + " -1 6 colt45 1 125 0.65 0.0 0.045 0 0 1.0 1.0 9 27 12 9 "
           "27 12 21 3001 0.0 0.0 0.0 0.0\n"
           "$ RLAUNCHER PROJECTILE 55.0 55.0 " + launcher + " -1 7 colt45 1 75 0.6 0.0 0.06 0 0 1.0 1.0 9 27 12 9 27 "
           "12 21 3201 0.0 0.0 0.0 0.0\n"
           "$ CAMERA INSTANT_HIT 120.0 120.0 -1 -1 9 colt45 100 40 0.65 0.0 0.045 0 0 1.0 1.0 9 27 12 9 27 12 21 3001 "
           "0.0 0.0 0.0 0.0\n"
           "$ PED_CAMERA CAMERA 100.0 100.0 " + camera + " -1 9 colt45 36 0 0.1 0.0 0.02 0 0 1.0 1.0 9 27 12 9 27 12 "
           "21 1 0.0 0.0 0.0 0.0\n"
           "* PISTOL fp_colt45 3 21 6 3 21 6\n"
           "ENDWEAPONDATA\n";
}
