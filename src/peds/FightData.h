#pragma once
// The fight moves and the fight styles: built-in moves that DATA\melee.dat overwrites row
// by row, and the styles of melee weapons read from DATA\combo.dat. Both files are read
// once at start-up (CPed::Initialise) and are untrusted: a row that does not read is one
// log line and leaves its entry as it was. mainThread only.

#include <cstdint>

enum : int32_t {
    kNumFightMoves = 19,
    kNumFightStyles = 13,
    kNumFightAttacks = 6,  // ATTACK1, ATTACK2, ATTACK3, AGROUND, AMOVING, ABLOCK
    kMeleeDataFileSize = 1800000,
};

enum eFightMove : int32_t {
    FIGHTMOVE_NULL = 0,
    FIGHTMOVE_PUNCH,
    FIGHTMOVE_IDLE,
    FIGHTMOVE_SHUFFLE_F,
    FIGHTMOVE_COMBO_A1,
    FIGHTMOVE_COMBO_A2,
    FIGHTMOVE_COMBO_A3,
    FIGHTMOVE_GROUNDKICK,
    FIGHTMOVE_HITFRONT,
    FIGHTMOVE_HITBACK,
    FIGHTMOVE_HITRIGHT,
    FIGHTMOVE_HITLEFT,
    FIGHTMOVE_HITBODY,
    FIGHTMOVE_HITONFLOOR,
    FIGHTMOVE_HITBEHIND,
    FIGHTMOVE_MELEE1,
    FIGHTMOVE_MELEE2,
    FIGHTMOVE_MELEE3,
    FIGHTMOVE_IDLE2NORM,
};

// Hit levels of a move (the file's letters N, G, L, M, H).
enum : uint8_t { HITLEVEL_NULL = 0, HITLEVEL_GROUND, HITLEVEL_LOW, HITLEVEL_MEDIUM, HITLEVEL_HIGH };

struct CFightMove
{
    int32_t m_animId;  // 199 none; moves 15..17 play in the weapon's group
    float m_startFire;  // s: the strike window opens
    float m_endFire;    // s: it closes
    float m_comboFollow;  // s: after it a queued command chains the next move; 0 no chaining
    float m_strikeRadius;
    float m_extendReach;
    uint8_t m_hitLevel;
    uint8_t m_damage;
    uint8_t m_flags;  // stored, not consulted
    float m_loopStart;  // s: the ground kick's loop
    float m_loopEnd;

    static CFightMove ms_moves[kNumFightMoves];
    // Puts the built-in moves back.
    static void ResetToBuiltIn();
};

// One attack record of a style: three times (seconds, as written), a byte the loader
// leaves alone, three bytes and a float. Only the second time is read by the game.
struct CFightAttack
{
    float m_times[3];
    uint8_t m_kept;
    uint8_t m_bytes[3];
    float m_value;
};

class CFightStyle
{
public:
    int32_t m_animGroup;  // 0..110
    float m_range;
    CFightAttack m_attacks[kNumFightAttacks];
    uint32_t m_flags;

    // 0..12 by the names WEAPON.DAT uses; 0 for any other name.
    static int32_t GetIndexFromName(const char* name);
    // Style index 0..12; null outside.
    static CFightStyle* Get(int32_t index);
    // Empties every style.
    static void Reset();

    static CFightStyle ms_styles[kNumFightStyles];
    static int32_t ms_numStyles;  // blocks read from combo.dat
};

// Reads DATA\melee.dat into the moves (from entry 0, in file order), then combo.dat.
void LoadMeleeData();
// Reads DATA\combo.dat into the styles (block n fills style n).
void LoadComboData();
