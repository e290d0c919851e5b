/*
 * Ties a fixed list of model names to the ids those models get at load time. Reset marks each
 * entry as unknown, and MatchName, called with a model's name and id, fills the entry whose name
 * is equal. The name table and ms_aModelIds run in parallel, so one index serves both, and
 * FindIndex turns a name into that index.
 */
#include "src/modelinfo/SpecialModels.h"

#include <cstring>

// An entry is -1 until its name has been matched; model ids end at 19999 and so fit in 16 bits.
int16_t CSpecialModels::ms_aModelIds[kNumSpecialModels];

namespace {

// The position in this table is the index, so "trafficcone" is 6 and its id is in ms_aModelIds[6].
// Adding or removing a name in the middle would shift all later indices; the null entries hold
// unused places open for the same reason.
const char* const kNames[kNumSpecialModels] = {
    "fire_hydrant", "phonesign", "noparkingsign1", "bussign1", "roadworkbarrier1", "dump1", "trafficcone",
    "newsstand1", "postbox1", "bin1", "wastebin", "phonebooth1", "parkingmeter", "parkingmeterg", "mall_fans",
    "htl_fan_rotate_nt", "htl_fan_rotate_dy", "hotroomfan", "trafficlight1", "MTraffic4", "MTraffic1",
    "MTraffic2", "lamppost1", "lamppost2", "lamppost3", "doublestreetlght1", "Streetlamp1", "Streetlamp2",
    "veg_tree3", "veg_treea1", "veg_treeb1", "veg_treea3", "doc_crane_cab0", "doc_crane_cab01",
    "doc_crane_cab02", "doc_crane_cab03", "boatcranelg0", "LODnetopa0", "package1", "Money", "barrel1",
    "dk_paynspraydoor", "dk_waretankdoor1", "hav_garagedoor1", "hav_garagedoor02", "hav_garagedoor03",
    "hav_garagedoor04", "lh_showdoor03", "lh_showdoor1", "lhtankdoor", "nbtgardoor", "dk_halvensdoor",
    "nbtgardoor02", "dt_savedra", "dt_savedrb", "dk_bombdoor", "haiwshpnsdoor", "wshpnsdoor", "nbecpnsdoor",
    "nbtgardoor03", "dt_savedrc", "dt_savedrd", "man_frntstepGD", "svegrgedoor", "barrel2", "briefcase",
    "wglasssmash", "glassfx_composh", "barrel4", "adrenaline", "bodyarmour", "info", "health", "bonus", "bribe",
    "killfrenzy", "camerapickup", "bigdollar", "pickupsave", "property_locked", "property_fsale", "clothesp",
    "bollardlight", "bar_barrier10", "bar_barrier12", "petrolpump", "washgaspump", "bouy", "parktable1",
    nullptr,  // 89
    "veg_palm04", "veg_palwee02", "veg_palmkbb11", "veg_palmkb4", "veg_palm02", "veg_palmkb3", "veg_palmbig14",
    "veg_palm01", "mlamppost",
    nullptr,  // 99
    "littleha_police", "telgrphpole02",
    nullptr,  // 102
    "parkbench1", "plc_stinger", "od_lightbeam", "ap_radar1_01", "rcbomb", "beachball", "sandcastle1",
    "sandcastle2", "jellyfish", "jellyfish01", "fish1single", "fish1s", "fish2single", "fish2s", "fish3single",
    "fish3s", "turtle", "dolphin", "shark", "submarine", "Esc_step", "lounge_wood_up", "lounge_towel_up",
    "lounge_wood_dn", "lotion", "beachtowel01", "beachtowel02", "beachtowel03", "beachtowel04", "blimp_night",
    "blimp_day", "yt_main_body", "yt_main_body2", "arrow", "zonecylb", "ZK_Sky_Rasv", "ZK_Sky_Day", "ZK_Sky_Zak",
    "ZK_Sky_Night", "ZK_Sky_Rasv_bl", "ZK_Sky_Day_bl", "ZK_Sky_Zak_bl", "ZK_Sky_Night_bl",
};

// Every entry is -1 from the start, before the game's own Reset.
struct ResetAtStart {
    ResetAtStart() { CSpecialModels::Reset(); }
} gResetAtStart;

}  // namespace

// Zero is a valid model id, so the zeroed static array cannot stand for "unknown" and -1 is
// written instead.
void CSpecialModels::Reset()
{
    for (int16_t& id : ms_aModelIds)
        id = -1;
}

void CSpecialModels::MatchName(const char* name, int16_t id)
{
    if (!name)
        return;
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        // The null test must come before strcmp because of the gaps in the table. The comparison
        // respects case, unlike the lookup by name in CModelInfo, so "money" does not match
        // "Money".
        if (kNames[i] && strcmp(kNames[i], name) == 0) {
            // A later call with the same name replaces the id; a name that is not in the table
            // changes nothing.
            ms_aModelIds[i] = id;
            return;
        }
    }
}

const char* CSpecialModels::GetName(int32_t index)
{
    return index >= 0 && index < kNumSpecialModels ? kNames[index] : nullptr;
}

// Returns the table index and not a model id, or -1 for an unlisted name. The name must not be
// null, as it goes straight to strcmp.
int32_t CSpecialModels::FindIndex(const char* name)
{
    for (int32_t i = 0; i < kNumSpecialModels; ++i) {
        const char* entry = GetName(i);
        if (entry && std::strcmp(entry, name) == 0)
            return i;
    }
    return -1;
}
