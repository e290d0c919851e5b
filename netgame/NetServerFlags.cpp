#include "netgame/NetServerFlags.h"

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "netgame/NetGame.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"
#include "src/touch/TouchLayout.h"

namespace {
constexpr int32_t kNetServerOverrideWeapon = 42;
}  // namespace

NetServerFlags gNetServerFlags;

void NetServerFlags_Reset()
{
    gNetServerFlags = NetServerFlags{};
    // The HUD's water and suit indicators are these overrides as the HUD shows them.
    CHud::SetWaterLevel(255);
    CHud::SetSuitLevel(255);
}

bool NetGame_OnCustomFlags(const NetCallFields& fields, uint16_t localPlayerId)
{
    const std::vector<uint32_t>& v = fields.values;
    if (v.empty())
        return false;
    // A value the decoder could not read counts as 0.
    auto at = [&v](size_t i) { return i < v.size() ? v[i] : 0u; };
    constexpr uint32_t kOff = 255;
    switch (v[0]) {
    case 6:
        if (at(1) == localPlayerId) {
            gNetServerFlags.weaponsBlocked = at(2) != 0;
            // A lock puts the weapon away, but the override's weapon (42) stays in hand.
            CPlayerPed* ped = CPlayerInfo::Players[CPlayerInfo::FocusPlayer].ped;
            if (gNetServerFlags.weaponsBlocked && ped &&
                !(ped->GetWeapon().m_type == kNetServerOverrideWeapon && gNetServerFlags.override2On))
                ped->SetCurrentWeapon(0);
        }
        return true;
    case 8:
        gTouchShowBaton = at(1) != 0;
        return true;
    case 11:
        gTouchShowHelpIn = at(1) != 0;
        return true;
    case 12:
        gTouchHideAccelerate = at(1) != 0;
        return true;
    case 16:
        // Without its bit it counts as 0. Hides the HUD and the radar map as the HUD
        // switch call does; showing them again also ends a chat suppression.
        gTouchHideAll = at(1) != 0;
        CHud::SetShownByServer(at(1) == 0);
        if (at(1) == 0)
            Chat_View().suppressed = false;
        return true;
    case 30:
        gNetServerFlags.override1On = at(1) != kOff;
        gNetServerFlags.override1Value = gNetServerFlags.override1On ? uint8_t(at(1)) : 0;
        // The HUD's water indicator: 0-100 shown, 255 hidden, the HUD refuses the rest.
        CHud::SetWaterLevel(uint8_t(at(1)));
        return true;
    case 32:
        gNetServerFlags.override2On = at(1) != kOff;
        gNetServerFlags.override2Value = gNetServerFlags.override2On ? uint8_t(at(1)) : 0;
        // The suit bar in place of the armour, on the same terms as the water.
        CHud::SetSuitLevel(uint8_t(at(1)));
        return true;
    case 34:
        gNetServerFlags.menuFlag = at(1) != 0;
        return true;
    default:
        return false;
    }
}
