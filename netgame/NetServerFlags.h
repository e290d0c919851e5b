#pragma once
// What the server's custom command switches for the local player that the touch controls,
// the pad and the HUD read: the weapon lock, the two HUD overrides and the menu flag.
// The touch controls' own flags (baton, help-in, accelerate, hide all) live with the
// widget table. Cleared when the net game resets its pools. mainThread only.

#include <cstdint>

struct NetCallFields;

struct NetServerFlags {
    // Sub-type 6 for the local player: it may hold no weapon (but type 42 while the
    // second override is on).
    bool weaponsBlocked = false;
    // Sub-type 30: the first override (the fire truck's cannon) and its value; the HUD
    // shows it as the water level.
    bool override1On = false;
    uint8_t override1Value = 0;
    // Sub-type 32: the second override and its value; the HUD shows it as the suit level.
    bool override2On = false;
    uint8_t override2Value = 0;
    // Sub-type 34: the menu button asks the app's menu with "f" true.
    bool menuFlag = false;
};

extern NetServerFlags gNetServerFlags;

// Also hides the HUD's water and suit indicators.
void NetServerFlags_Reset();
// The custom command's sub-types that set these flags and the touch controls' flags (6,
// 8, 11, 12, 16, 30, 32, 34), decoded; false for any other sub-type. localPlayerId picks
// out sub-type 6's player.
bool NetGame_OnCustomFlags(const NetCallFields& fields, uint16_t localPlayerId);
