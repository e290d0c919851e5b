// What a ped does about its own fire; the fires (src/core/FireManager.cpp) set it alight,
// hurt it and put it out.

#include "src/peds/Ped.h"

#include "src/camera/Camera.h"
#include "src/core/PlayerInfo.h"
#include "src/peds/PlayerPed.h"

bool CPed::IsActiveState() const
{
    switch (m_state) {
    case PED_STATE_DIE:
    case PED_STATE_DEAD:
    case PED_STATE_CARJACK:
    case PED_STATE_ENTER_CAR:
    case 59:
    case 62: return false;
    default: return true;
    }
}

void CPed::RestoreAfterFire()
{
    SetRef(m_fleeEntity, static_cast<CEntity*>(nullptr));
    m_fleeTimer = 0;
    if (m_state == PED_STATE_ON_FIRE)
        RestorePreviousState();
}

void CPed::OnNearFire()
{
    if (m_state != PED_STATE_SNIPER_MODE)
        return;
    RestorePreviousState();
    if (this == static_cast<CPed*>(GetLocalPlayerPed()))
        gCamera.ResetScreenFilter();
}
