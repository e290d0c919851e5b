// Fight moves and fight styles.
//   1. Built-in moves and the style names
//   2. DATA\melee.dat (read whole, one move per row)
//   3. DATA\combo.dat (blocks of keyword lines, one style per block)

#include "src/peds/FightData.h"

#include <cstring>
#include <iterator>
#include <vector>

#include "src/animation/AnimBlendAssociation.h"
#include "src/animation/AnimManager.h"
#include "src/core/DebugLog.h"
#include "src/peds/WeaponDataColumns.h"
#include "streaming/FileLoader.h"
#include "streaming/FileMgr.h"

// Holds the moves and styles of melee fighting and fills them from two text files. LoadMeleeData
// first puts the built-in moves back, then overwrites them by position with the rows of melee.dat,
// and ends by calling LoadComboData, which empties the styles and fills them block by block from
// combo.dat. Both readers take a line apart with WeaponDataColumns and store its values only once
// the columns they read are known to be good. The static arrays ms_moves and ms_styles are the
// shared result, so a second load replaces what game code reads through them.
CFightMove CFightMove::ms_moves[kNumFightMoves];
CFightStyle CFightStyle::ms_styles[kNumFightStyles];
int32_t CFightStyle::ms_numStyles = 0;

namespace {

// 1. Built-in moves and the style names --------------------------------------------------

// Every built-in move has reach 1.0, flags 0 and no ground-kick loop.
constexpr CFightMove FightDataMove(int32_t anim, float start, float end, float follow, float radius, uint8_t level,
                                   uint8_t damage)
{
    return CFightMove{anim, start, end, follow, radius, 1.0f, level, damage, 0, 0.0f, 0.0f};
}

// The position in this table is the move number of eFightMove and also the row number in
// melee.dat. Inserting or reordering an entry therefore shifts which row of the file fills which
// move.
constexpr CFightMove kFightDataBuiltInMoves[kNumFightMoves] = {
    FightDataMove(199, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(67, 0.2f, 0.2667f, 0.0f, 0.3f, HITLEVEL_HIGH, 1),  // punch
    FightDataMove(49, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),     // fight idle
    FightDataMove(51, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),     // shuffle forward
    FightDataMove(56, 0.2667f, 0.3333f, 0.0f, 0.4f, HITLEVEL_HIGH, 3),
    FightDataMove(61, 0.1333f, 0.2f, 0.0f, 0.7f, HITLEVEL_HIGH, 3),
    FightDataMove(57, 0.1333f, 0.2333f, 0.3333f, 0.4f, HITLEVEL_HIGH, 1),
    FightDataMove(69, 0.3333f, 0.4667f, 0.0f, 0.4f, HITLEVEL_GROUND, 1),  // ground kick
    FightDataMove(33, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(35, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(36, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(34, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(41, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(37, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(44, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),
    FightDataMove(245, 0.1333f, 0.2333f, 0.3333f, 0.4f, HITLEVEL_HIGH, 1),  // weapon blows
    FightDataMove(246, 0.1333f, 0.2333f, 0.3333f, 0.4f, HITLEVEL_HIGH, 1),
    FightDataMove(249, 0.1333f, 0.2333f, 0.3333f, 0.4f, HITLEVEL_HIGH, 1),
    FightDataMove(50, 0.0f, 0.0f, 0.0f, 0.0f, HITLEVEL_NULL, 0),  // back to idle
};

// The index of a name here is the style number. Blocks of combo.dat are placed by their order and
// not by a name, so the file's blocks have to follow this order: KNIFE is index 5 and reads what
// the sixth block stored.
const char* const kFightStyleNames[kNumFightStyles] = {
    "UNARMED", "UNARMED_2", "UNARMED_3", "UNARMED_4", "BBALLBAT", "KNIFE",      "GOLFCLUB",
    "SWORD",   "CHAINSAW",  "DILDO",     "FLOWERS",   "KICK_STD", "PISTOL_WHIP",
};

// The index of a keyword is its slot in m_attacks, so this order must stay in step with the code
// that picks an attack by number.
const char* const kFightAttackNames[kNumFightAttacks] = {"ATTACK1", "ATTACK2", "ATTACK3",
                                                         "AGROUND", "AMOVING", "ABLOCK"};

// One byte of the line buffer is kept for the closing zero, which is why a length of 256 is
// already too long.
constexpr int32_t kFightDataLineSize = 256;   // a row holds at most 255 characters
// Dividing by 30 turns this limit into 1000 seconds, the longest time a move can get from the
// file.
constexpr float kFightDataMaxFrame = 30000.0f;  // frames at 30 a second
constexpr float kFightDataMaxValue = 100000.0f;

}  // namespace

void CFightMove::ResetToBuiltIn()
{
    for (int32_t i = 0; i < kNumFightMoves; ++i)
        ms_moves[i] = kFightDataBuiltInMoves[i];
}

// A null name skips the loop and gives 0, the same answer as UNARMED or an unknown name, so a
// caller cannot tell these cases apart.
int32_t CFightStyle::GetIndexFromName(const char* name)
{
    for (int32_t i = 0; name && i < kNumFightStyles; ++i)
        if (std::strcmp(kFightStyleNames[i], name) == 0)
            return i;
    return 0;
}

// The bound is the array's size and not ms_numStyles. A valid index whose block was not in the
// file gives a zeroed style instead of null.
CFightStyle* CFightStyle::Get(int32_t index)
{
    return index >= 0 && index < kNumFightStyles ? &ms_styles[index] : nullptr;
}

// Value initialisation zeroes the animation group, range, flags and attack records. The count goes
// back to 0 as well, because LoadComboData uses it as the index of the next style to fill.
void CFightStyle::Reset()
{
    for (CFightStyle& style : ms_styles)
        style = CFightStyle{};
    ms_numStyles = 0;
}

// 2. DATA\melee.dat --------------------------------------------------------------------

namespace {

// One row into move: frames become seconds; a letter or animation the row does not
// know leaves the move's own. False (nothing stored) when a column does not read.
bool FightDataReadMoveRow(WeaponDataColumns& row, CFightMove& move, int32_t lineNumber)
{
    // The numbers go into locals first, so a bad column late in the row cannot leave the move half
    // changed. Column 0, the row's first word, is not read here.
    const float start = row.Float(1, 0.0f, kFightDataMaxFrame);
    const float end = row.Float(2, 0.0f, kFightDataMaxFrame);
    const float follow = row.Float(3, 0.0f, kFightDataMaxFrame);
    const float radius = row.Float(4, 0.0f, kFightDataMaxValue);
    const float reach = row.Float(5, -kFightDataMaxValue, kFightDataMaxValue);
    const char* level = row.Word(6);
    const char* anim = row.Word(7);
    const int32_t damage = row.Int(8, INT32_MIN, INT32_MAX);
    const int32_t flags = row.Int(9, INT32_MIN, INT32_MAX);
    const float loopStart = row.Float(10, 0.0f, kFightDataMaxFrame);
    const float loopEnd = row.Float(11, 0.0f, kFightDataMaxFrame);
    // The order of these tests matters: the letter's length is looked at only when there are
    // twelve columns and none is bad. A row with 5 columns is reported as column 6, the first one
    // missing, and a level of more than one letter as column 7.
    if (row.Count() < 12 || row.Bad() || std::strlen(level) != 1) {
        DebugLog("[Error]: melee.dat line %d does not read (column %d); move kept\n", lineNumber,
                 row.Count() < 12 ? row.Count() + 1 : row.Bad() ? row.BadColumn() : 7);
        return false;
    }
    // Frames become seconds at 30 a second: a start of 6 gives 0.2 and an end of 8 gives 0.2667,
    // the window of the built-in punch.
    move.m_startFire = start / 30.0f;
    move.m_endFire = end / 30.0f;
    move.m_comboFollow = follow / 30.0f;
    move.m_strikeRadius = radius;
    move.m_extendReach = reach;
    // Only the low byte is kept, so 300 is stored as 44 and -1 as 255.
    move.m_damage = static_cast<uint8_t>(damage);
    move.m_flags = static_cast<uint8_t>(flags);
    move.m_loopStart = loopStart / 30.0f;
    move.m_loopEnd = loopEnd / 30.0f;
    switch (level[0]) {
    case 'N': move.m_hitLevel = HITLEVEL_NULL; break;
    case 'G': move.m_hitLevel = HITLEVEL_GROUND; break;
    case 'L': move.m_hitLevel = HITLEVEL_LOW; break;
    case 'M': move.m_hitLevel = HITLEVEL_MEDIUM; break;
    case 'H': move.m_hitLevel = HITLEVEL_HIGH; break;
    default: break;
    }
    // The word null stores animation 0, default keeps the present one, and another word is looked
    // up in animation group 0. A failed lookup costs only the animation: the times, radius and
    // damage above are already stored and the row still counts as read.
    if (std::strcmp(anim, "null") == 0) {
        move.m_animId = 0;
    } else if (std::strcmp(anim, "default") != 0) {
        if (const CAnimBlendAssociation* assoc = CAnimManager::GetAnimAssociation(0, anim))
            move.m_animId = assoc->animId;
        else
            DebugLog("[Error]: melee.dat line %d: no animation %s in the ped group; move keeps its own\n",
                     lineNumber, anim);
    }
    return true;
}

}  // namespace

// Resetting first means that a missing file, or one with fewer rows than moves, leaves built-in
// values in the moves it does not reach, not those of an earlier load.
void LoadMeleeData()
{
    CFightMove::ResetToBuiltIn();
    // The vector starts out zeroed. The check after a failed load depends on this: text in the
    // buffer then means the file was there but too long, while a zero first byte means there is
    // nothing to read.
    std::vector<uint8_t> buffer(kMeleeDataFileSize + 1);  // the zero LoadFile appends
    CFileManager::SetDir("DATA");
    int32_t size = CFileManager::LoadFile("melee.dat", buffer.data(), static_cast<int32_t>(buffer.size()), "r");
    CFileManager::SetDir("");
    if (size < 0) {
        const size_t held = strnlen(reinterpret_cast<const char*>(buffer.data()), kMeleeDataFileSize);
        if (held != 0) {
            // Too long: its whole lines before the limit are read.
            const void* lastFeed = memrchr(buffer.data(), '\n', held);
            // The size ends just after the last line feed, so a row cut in two is not read as a
            // whole one. With "abc", a feed and "de" held, the feed is at 3 and the size becomes
            // 4; without a feed it is 0.
            size = lastFeed ? static_cast<int32_t>(static_cast<const uint8_t*>(lastFeed) - buffer.data()) + 1 : 0;
            DebugLog("[Error]: melee.dat is longer than %d bytes; rows after byte %d dropped\n", kMeleeDataFileSize,
                     size);
        }
    }

    int32_t next = 0;
    int32_t lineNumber = 0;
    char line[kFightDataLineSize];
    // A negative size from a failed load never enters this loop. The last line needs no line feed,
    // since the end of the data closes it too.
    for (int32_t pos = 0; pos < size;) {
        ++lineNumber;
        int32_t end = pos;
        while (end < size && buffer[end] != '\n')
            ++end;
        const int32_t start = pos;
        const int32_t length = end - pos;
        pos = end + 1;
        if (length >= kFightDataLineSize) {
            DebugLog("[Error]: melee.dat line %d is longer than %d characters; dropped\n", lineNumber,
                     kFightDataLineSize - 1);
            ++next;  // rows fill moves by position: the long one still had its move
            continue;
        }
        // Blanks and control characters all separate columns.
        for (int32_t i = 0; i < length; ++i) {
            // The byte is taken as unsigned, so characters from 128 up are kept. As signed values
            // they would be below '!' and turn into blanks.
            const unsigned char c = buffer[start + i];
            line[i] = c < '!' ? ' ' : static_cast<char>(c);
        }
        line[length] = '\0';
        char* row = line;
        while (*row == ' ')
            ++row;
        // Blank lines and comments leave next alone, so they can stand between rows without
        // shifting the moves.
        if (*row == '\0' || *row == '#')
            continue;
        // Only the first 13 characters are compared, so text after the end marker does no harm.
        // The rows below it are not read.
        if (std::strncmp(row, "ENDWEAPONDATA", 13) == 0)
            break;
        // This test comes before the array is indexed: with 19 moves, a twentieth row stops the
        // reading instead of writing past the end.
        if (next >= kNumFightMoves) {
            DebugLog("[Error]: melee.dat line %d: more rows than the %d fight moves; dropped\n", lineNumber,
                     kNumFightMoves);
            break;
        }
        WeaponDataColumns columns(row);
        // A row that does not read keeps its move: the rows after it still fill their own.
        FightDataReadMoveRow(columns, CFightMove::ms_moves[next++], lineNumber);
    }
    // The styles are loaded even when melee.dat was missing or its reading stopped early.
    LoadComboData();
}

// 3. DATA\combo.dat --------------------------------------------------------------------

namespace {

// Applies one line inside a block to the style, chosen by its exact first word. Every branch reads
// its columns before asking row.Bad(), so an unreadable line changes nothing in the style.
void FightDataReadStyleLine(WeaponDataColumns& row, CFightStyle& style, int32_t lineNumber)
{
    const char* keyword = row.Word(0);
    if (std::strcmp(keyword, "ANIMGROUP") == 0) {
        const char* name = row.Word(1);
        if (row.Bad()) {
            DebugLog("[Error]: combo.dat line %d: ANIMGROUP without a readable name; skipped\n", lineNumber);
            return;
        }
        for (int32_t group = 0; group < kNumAnimAssocGroups; ++group) {
            const char* groupName = CAnimManager::GetAnimGroupName(group);
            // A group without a name is passed over before the compare, as strcmp must not be
            // given null.
            if (groupName && std::strcmp(groupName, name) == 0) {
                style.m_animGroup = group;
                return;
            }
        }
        DebugLog("[Error]: combo.dat line %d: no animation group %s; the style keeps its group\n", lineNumber, name);
        return;
    }
    if (std::strcmp(keyword, "RANGES") == 0) {
        const float range = row.Float(1, 0.0f, kFightDataMaxValue);
        if (row.Bad())
            DebugLog("[Error]: combo.dat line %d: RANGES does not read; skipped\n", lineNumber);
        else
            style.m_range = range;
        return;
    }
    if (std::strcmp(keyword, "FLAGS") == 0) {
        const uint32_t flags = row.Hex(1);
        if (row.Bad())
            DebugLog("[Error]: combo.dat line %d: FLAGS does not read; skipped\n", lineNumber);
        else
            style.m_flags = flags;
        return;
    }
    for (int32_t a = 0; a < kNumFightAttacks; ++a) {
        if (std::strcmp(keyword, kFightAttackNames[a]) != 0)
            continue;
        // Working on a copy of the present record does two things: m_kept, which no column fills,
        // survives, and a bad column leaves the style's attack as it was. The columns are three
        // times, a word, three bytes and a float, at 1 to 8.
        CFightAttack read = style.m_attacks[a];
        for (int32_t i = 0; i < 3; ++i)
            read.m_times[i] = row.Float(1 + i, -kFightDataMaxValue, kFightDataMaxValue);
        row.Word(4);  // one character, read and dropped
        for (int32_t i = 0; i < 3; ++i)
            read.m_bytes[i] = static_cast<uint8_t>(row.Int(5 + i, INT32_MIN, INT32_MAX));  // the low byte
        read.m_value = row.Float(8, -kFightDataMaxValue, kFightDataMaxValue);
        if (row.Bad()) {
            DebugLog("[Error]: combo.dat line %d: %s column %d does not read; skipped\n", lineNumber, keyword,
                     row.BadColumn());
            return;
        }
        style.m_attacks[a] = read;
        return;
    }
    // Any other word is not this reader's.
}

}  // namespace

// The styles are emptied before the file is opened, so without combo.dat every style is zero and
// ms_numStyles is 0.
void LoadComboData()
{
    CFightStyle::Reset();
    CFileManager::SetDir("DATA");
    const int32_t file = CFileManager::OpenFile("combo.dat", "rb");
    CFileManager::SetDir("");
    if (file == 0)
        return;
    bool inBlock = false;
    CFightStyle scratch{};  // blocks past the 13th are read into nothing
    CFightStyle* style = nullptr;
    int32_t lineNumber = 0;
    while (char* line = CFileLoader::ReadDataLine(file)) {
        ++lineNumber;
        if (line[0] == '#')
            continue;
        if (!inBlock) {
            // Outside a block, lines other than the start marker are ignored. Inside one, another
            // START_COMBO opens nothing new: it reaches the style reader as an unknown word, and
            // only END_COMBO closes the block.
            if (std::strncmp(line, "START_COMBO", 11) != 0)
                continue;
            inBlock = true;
            // The count serves as the index of the next free style and is raised when the block
            // opens, so an empty block still takes its place in the order.
            if (CFightStyle::ms_numStyles < kNumFightStyles) {
                style = &CFightStyle::ms_styles[CFightStyle::ms_numStyles++];
            } else {
                DebugLog("[Error]: combo.dat line %d: more than %d fight styles; block dropped\n", lineNumber,
                         kNumFightStyles);
                scratch = CFightStyle{};
                style = &scratch;
            }
            continue;
        }
        WeaponDataColumns row(line);
        if (row.Count() == 0)
            continue;
        if (std::strcmp(row.Word(0), "END_COMBO") == 0) {
            inBlock = false;
            continue;
        }
        // style is not null here, because inBlock becomes true only together with a style or the
        // scratch one.
        FightDataReadStyleLine(row, *style, lineNumber);
    }
    CFileManager::CloseFile(file);
}
