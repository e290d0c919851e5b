#pragma once
// What the server writes on the screen by id: text draws (0 to 4095, with the
// server logo) and 3D labels (0 to 3051). Owned by CNetGame; mainThread only.
#include <cstdint>

#include "hud/Sprite2d.h"
#include "netgame/NetPoolSlots.h"

class CTextDraw;
class CTextLabel;
class CVector;
struct TextDrawData;

class CNetTextDrawPool : public NetPoolSlots<CTextDraw, 4096> {
public:
    CNetTextDrawPool() = default;
    ~CNetTextDrawPool();

    // A text draw already in the slot is replaced; none is made when the overlay's pool
    // is full. text: Windows-1251, NUL-terminated. Ids beyond the table are ignored.
    void Create(uint16_t id, const TextDrawData& record, const char* text);
    void Remove(uint16_t id);
    // Sprites and empty styles first, then texts, then the inset strip and the logo.
    void Draw();
    void ProcessTouches();

    // The logo from the chosen server's name (Windows-1251) and kind, once; x and y
    // above 0 place the badge.
    void SetServerLogo(const char* serverName, uint8_t serverKind, float x, float y);
    void DrawServerLogo();
    // The logo's top edge on this frame's screen (pixels) while Draw draws it; false when
    // it does not.
    bool ServerLogoTop(float* top) const;
    void SetLogoShown(bool shown) { logoShown = shown; }
    bool IsLogoShown() const { return logoShown; }
    bool HasLogo() const { return logoMade; }
    const char* LogoTextureName() const { return logoName; }
    // The badge beside the logo: shown, and its number (0: the small mark).
    void SetBadge(bool shown, uint32_t number)
    {
        badgeShown = shown;
        badgeNumber = number;
    }
    bool IsBadgeShown() const { return badgeShown; }
    uint32_t BadgeNumber() const { return badgeNumber; }
    // The badge mark's x on the 640 canvas for a server kind (no override).
    static float BadgeMarkX(uint8_t serverKind);

private:
    bool logoShown = false;
    bool logoMade = false;
    char logoName[64] = {};
    uint8_t logoKind = 0;
    Sprite2d logo, mark, numberedMark;
    float badgeX = 0, badgeY = 0;
    bool badgeShown = false;
    uint32_t badgeNumber = 0;
};

class CNetLabelPool : public NetPoolSlots<CTextLabel, 3052> {
public:
    CNetLabelPool() = default;
    ~CNetLabelPool();

    // text: Windows-1251; colour 0xRRGGBBAA. A label already in the slot is replaced.
    void Create(uint16_t id, const char* text, uint32_t colour, const CVector& position, bool testLineOfSight,
                uint16_t player, uint16_t vehicle, float drawDistance);
    void Remove(uint16_t id);
    void UpdateText(uint16_t id, uint32_t colour, const char* text);
    void Draw();
};

// Sends the server a tap on text draw id (RPC_TEXTDRAW_CLICK); false without a net game.
bool NetGame_SendTextDrawClick(uint16_t id);
