#include "tools/worldgen/PropModels.h"

#include <algorithm>

namespace {

constexpr uint8_t kDark = 40;

// Rows: id, name, then boxes (x0, y0, z0, x1, y1, z1 around the point, colour).
const std::vector<SampleWorldProp> kProps = {
    // A phone: a dark slab with a light screen on its front (-y).
    {330, "cellphone", {{-0.035f, -0.006f, -0.07f, 0.035f, 0.006f, 0.07f, kDark, kDark, 50},
                        {-0.03f, -0.008f, -0.06f, 0.03f, -0.006f, 0.065f, 90, 170, 240}}},
    // A first-aid kit: a small white case with a red cross on its front (+y) and a grey
    // handle on top.
    {11738, "vx_medkit", {{-0.085f, -0.025f, -0.075f, 0.085f, 0.025f, 0.055f, 235, 235, 235},
                          {-0.016f, 0.025f, -0.055f, 0.016f, 0.028f, 0.035f, 210, 30, 30},
                          {-0.045f, 0.025f, -0.026f, 0.045f, 0.028f, 0.006f, 210, 30, 30},
                          {-0.032f, -0.008f, 0.055f, 0.032f, 0.008f, 0.075f, 150, 150, 150}}},
    // A petrol can: a red body, a black cap, a handle.
    {1650, "vx_petrolcan", {{-0.09f, -0.045f, -0.115f, 0.09f, 0.045f, 0.075f, 200, 30, 20},
                            {0.03f, -0.019f, 0.075f, 0.068f, 0.019f, 0.115f, kDark, kDark, kDark},
                            {-0.068f, -0.011f, 0.075f, 0.008f, 0.011f, 0.099f, 200, 30, 20}}},
    // A burger: bun, meat, bun.
    {2703, "vx_burger", {{-0.09f, -0.09f, -0.06f, 0.09f, 0.09f, -0.02f, 220, 160, 80},
                         {-0.1f, -0.1f, -0.02f, 0.1f, 0.1f, 0.01f, 110, 60, 30},
                         {-0.09f, -0.09f, 0.01f, 0.09f, 0.09f, 0.07f, 220, 160, 80}}},
    // A bottle of water: a blue body and a darker blue cap.
    {1484, "vx_bottle", {{-0.04f, -0.04f, -0.13f, 0.04f, 0.04f, 0.08f, 18, 55, 95},
                         {-0.02f, -0.02f, 0.08f, 0.02f, 0.02f, 0.13f, 12, 25, 60}}},
    // A repair kit: a small blue tool box with a grey handle arched over it.
    {19921, "vx_toolbox", {{-0.08f, -0.04f, -0.063f, 0.08f, 0.04f, 0.016f, 30, 80, 180},
                           {-0.06f, -0.008f, 0.016f, -0.046f, 0.008f, 0.063f, 150, 150, 150},
                           {0.046f, -0.008f, 0.016f, 0.06f, 0.008f, 0.063f, 150, 150, 150},
                           {-0.06f, -0.008f, 0.05f, 0.06f, 0.008f, 0.063f, 150, 150, 150}}},
    // A body armour vest: a thin dark olive panel, narrower at the chest, with two straps.
    {1242, "vx_armour", {{-0.134f, -0.02f, -0.168f, 0.134f, 0.02f, 0.034f, 70, 80, 50},
                         {-0.094f, -0.02f, 0.034f, 0.094f, 0.02f, 0.1f, 70, 80, 50},
                         {-0.08f, -0.017f, 0.1f, -0.04f, 0.017f, 0.147f, 70, 80, 50},
                         {0.04f, -0.017f, 0.1f, 0.08f, 0.017f, 0.147f, 70, 80, 50}}},
    // A box of cartridges: olive with a yellow label on its front (+y).
    {2040, "vx_ammo", {{-0.066f, -0.038f, -0.052f, 0.066f, 0.038f, 0.052f, 90, 100, 60},
                       {-0.047f, 0.038f, -0.028f, 0.047f, 0.041f, 0.028f, 230, 190, 40}}},
    // The previews turn a model about its point and frame it by its bound, so the cap and
    // the glasses are centred on their points: turned, they stay in the middle of the
    // picture.
    // A cap: a crown and a darker brim at its foot reaching forward (+y, towards the
    // previews' camera).
    {18926, "vx_cap", {{-0.1f, -0.13f, -0.05f, 0.1f, 0.05f, 0.05f, 200, 40, 40},
                       {-0.09f, 0.05f, -0.05f, 0.09f, 0.13f, -0.035f, 120, 20, 20}}},
    // Sunglasses: two tinted lenses in gold rims, the front towards +y (the previews'
    // camera), the temples reaching back (-y).
    {19022, "vx_glasses", {{-0.07f, 0.02f, -0.02f, -0.01f, 0.04f, 0.02f, 35, 45, 75},
                           {0.01f, 0.02f, -0.02f, 0.07f, 0.04f, 0.02f, 35, 45, 75},
                           {-0.075f, 0.022f, -0.025f, -0.005f, 0.036f, 0.025f, 180, 160, 60},
                           {0.005f, 0.022f, -0.025f, 0.075f, 0.036f, 0.025f, 180, 160, 60},
                           {-0.01f, 0.025f, 0.005f, 0.01f, 0.035f, 0.015f, 180, 160, 60},
                           {-0.075f, -0.04f, 0.0f, -0.07f, 0.035f, 0.01f, 180, 160, 60},
                           {0.07f, -0.04f, 0.0f, 0.075f, 0.035f, 0.01f, 180, 160, 60}}},
    // A wad of banknotes with a band round it.
    {1212, "vx_money", {{-0.08f, -0.04f, -0.02f, 0.08f, 0.04f, 0.02f, 110, 170, 90},
                        {-0.015f, -0.045f, -0.025f, 0.015f, 0.045f, 0.025f, 230, 230, 210}}},
    // A SIM card: a small blue card lying flat, its gold chip on its underside (-z): the
    // inventory's own card is seen at a fixed quarter turn about x, which shows a model's
    // underside (an upright card was seen edge-on there).
    {997, "vx_simcard", {{-0.03f, -0.02f, -0.002f, 0.03f, 0.02f, 0.002f, 40, 90, 200, true},
                           {-0.01f, -0.008f, -0.003f, 0.01f, 0.008f, -0.002f, 220, 180, 60, true}}},
};

}  // namespace

const std::vector<SampleWorldProp>& SampleWorld_Props() { return kProps; }

const SampleWorldProp* SampleWorld_FindProp(int32_t id)
{
    const auto it = std::find_if(kProps.begin(), kProps.end(), [id](const SampleWorldProp& p) { return p.id == id; });
    return it == kProps.end() ? nullptr : &*it;
}

WorldgenModel SampleWorld_PropShape(const SampleWorldProp& prop)
{
    WorldgenModel m;
    m.prelit = {255, 255, 255, 255};
    for (const SampleWorldPropBox& b : prop.boxes) {
        const WorldgenRgba colour{b.r, b.g, b.b, 255};
        auto same = [&](const WorldgenMaterial& mat) {
            return mat.color.r == colour.r && mat.color.g == colour.g && mat.color.b == colour.b;
        };
        auto found = std::find_if(m.materials.begin(), m.materials.end(), same);
        const int material = int(found - m.materials.begin());
        if (found == m.materials.end())
            m.materials.push_back({"", colour});
        WorldgenBox box;
        box.min = {b.x0, b.y0, b.z0};
        box.max = {b.x1, b.y1, b.z1};
        box.sideMaterial = box.topMaterial = material;
        box.bottom = b.bottom;
        box.texelUnits = 1;
        // The world's pipeline draws the prelit colour: each box carries its own.
        box.ownPrelit = true;
        box.prelit = colour;
        m.boxes.push_back(box);
    }
    return m;
}
