#pragma once
// What the server writes on the screen by id: text draws (0 to 4095, with the
// server-logo flag) and 3D labels (0 to 3051). Owned by CNetGame; mainThread only.
#include "netgame/NetPoolSlots.h"

class CTextDraw;
class CTextLabel;

class CNetTextDrawPool : public NetPoolSlots<CTextDraw, 4096> {
public:
    bool IsLogoShown() const { return logoShown; }

private:
    bool logoShown = false;
};

class CNetLabelPool : public NetPoolSlots<CTextLabel, 3052> {};
