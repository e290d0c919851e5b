// The server's HUD switch. mainThread only (inside the client's receive).

#include "hud/ChatLog.h"
#include "hud/Hud.h"
#include "netgame/NetGame.h"
#include "netgame/NetIds.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"

void NetGame_OnHudCall(uint8_t id, const NetCallFields& fields)
{
    // values: hide, then a word nobody reads.
    if (id != RPC_HUD_HIDE || fields.values.empty())
        return;
    const bool hide = fields.values[0] != 0;
    CHud::SetShownByServer(!hide);
    if (!hide)
        Chat_View().suppressed = false;
    // A hidden HUD holds the player still; before the first spawn only the flags change.
    CPlayerInfo& info = CPlayerInfo::Players[CPlayerInfo::FocusPlayer];
    if (!info.ped)
        return;
    info.SetControlFrozen(hide);
    info.ped->m_physicalFlags.frozen = hide;
}
