// Vehicle paint: the colour table and colour pairs of DATA\CARCOLS.DAT, and the material
// rewrite around one vehicle's draw.
//  1. The colour file
//  2. Colour pairs for new vehicles
//  3. The special textures
//  4. The per-draw state and the material rewrite

#include <cstdio>
#include <cstring>

#include "platform/rw/Clump.h"
#include "platform/rw/Geometry.h"
#include "platform/rw/Raster.h"
#include "src/core/DebugLog.h"
#include "src/core/PlayerInfo.h"
#include "src/fakerw/fake.h"
#include "src/modelinfo/ModelInfo.h"
#include "src/modelinfo/VehicleModelInfo.h"
#include "src/rw/TxdStore.h"
#include "src/vehicles/Vehicle.h"
#include "streaming/FileMgr.h"

uint8_t CVehicleModelInfo::ColourTable[kColourTableSize][4];
int32_t CVehicleModelInfo::ms_numColours = 0;

// ---- 1. The colour file -------------------------------------------------------------

namespace {

enum class ColourSection { None, Colours, Cars };

// Leading blanks and control characters go (not past the line's end); commas and carriage
// returns become blanks; the line stops at its newline.
char* ColourFileLine(char* line)
{
    while (*line && *line != '\n' && static_cast<unsigned char>(*line) <= ' ')
        ++line;
    for (char* c = line; *c; ++c) {
        if (*c == '\n') {
            *c = '\0';
            break;
        }
        // Without the blanks, %63s in ColourFileCarLine would read a name and the numbers after
        // its comma as one word.
        if (*c == ',' || *c == '\r')
            *c = ' ';
    }
    return line;
}

// Reads a model name and up to sixteen numbers. The models must be defined before the file is
// read: a name that isn't found, or isn't a vehicle's, is passed over without a message.
void ColourFileCarLine(const char* line)
{
    char name[64] = {};
    int n[16] = {};
    const int fields = std::sscanf(line, "%63s %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d %d", name, &n[0], &n[1],
                                   &n[2], &n[3], &n[4], &n[5], &n[6], &n[7], &n[8], &n[9], &n[10], &n[11], &n[12],
                                   &n[13], &n[14], &n[15]);
    if (fields < 1)
        return;
    CBaseModelInfo* base = CModelInfo::FindByName(name, nullptr);
    if (!base || base->m_type != MITYPE_VEHICLE)
        return;
    auto* info = static_cast<CVehicleModelInfo*>(base);
    // The name is one field, so a name with five numbers gives (6 - 1) / 2 = 2 pairs and the odd
    // number is dropped. A full line gives eight.
    const int pairs = (fields - 1) / 2;
    info->m_numColours = static_cast<uint8_t>(pairs);
    for (int i = 0; i < pairs; ++i) {
        // A pair naming a colour outside the table would paint with nothing: colour 0.
        for (int k = 0; k < 2; ++k)
            if (n[2 * i + k] < 0 || n[2 * i + k] >= CVehicleModelInfo::kColourTableSize) {
                DebugLog("[Error]: carcols: %s names colour %d; 0 used\n", name, n[2 * i + k]);
                n[2 * i + k] = 0;
            }
        info->m_primaryColours[i] = static_cast<uint8_t>(n[2 * i]);
        info->m_secondaryColours[i] = static_cast<uint8_t>(n[2 * i + 1]);
    }
}

}  // namespace

// A file that won't open leaves the table and the models as they were. Car lines are checked
// against the table's size, not the colours read so far, so the sections may come in either order.
void CVehicleModelInfo::LoadVehicleColours()
{
    CFileManager::SetDir("DATA");
    const int32_t file = CFileManager::OpenFile("CARCOLS.DAT", "r");
    CFileManager::SetDir("");
    if (!file)
        return;
    char buffer[1024];
    ColourSection section = ColourSection::None;
    int32_t next = 0;
    while (CFileManager::ReadLine(file, buffer, sizeof buffer)) {
        const char* line = ColourFileLine(buffer);
        if (*line == '\0' || *line == '#')
            continue;
        if (section == ColourSection::None) {
            if (std::strncmp(line, "col", 3) == 0)
                section = ColourSection::Colours;
            else if (std::strncmp(line, "car", 3) == 0)
                section = ColourSection::Cars;
            continue;
        }
        if (std::strncmp(line, "end", 3) == 0) {
            section = ColourSection::None;
            continue;
        }
        if (section == ColourSection::Colours) {
            // A short or garbled line leaves the missing parts at 0 and still takes up an index,
            // so later colours keep their numbers.
            int r = 0, g = 0, b = 0;
            std::sscanf(line, "%d %d %d", &r, &g, &b);
            if (next < kColourTableSize) {
                ColourTable[next][0] = static_cast<uint8_t>(r);
                ColourTable[next][1] = static_cast<uint8_t>(g);
                ColourTable[next][2] = static_cast<uint8_t>(b);
                ColourTable[next][3] = 255;
                ms_numColours = next + 1;
            }
            ++next;
        } else {
            ColourFileCarLine(line);
        }
    }
    CFileManager::CloseFile(file);
}

// ---- 2. Colour pairs for new vehicles -------------------------------------------------

void CVehicleModelInfo::PickNextColours(uint8_t* primary, uint8_t* secondary)
{
    if (m_numColours == 0) {
        *primary = *secondary = 0;
        return;
    }
    // Steps before reading: with three pairs, 0 goes to 1 and 2 wraps to 0. The early return above
    // keeps the modulo from dividing by zero.
    m_lastColour = static_cast<uint8_t>((m_lastColour + 1) % m_numColours);
    // Never the pair the local player drives in this model.
    const CVehicle* own = GetLocalPlayerVehicle();
    if (m_numColours >= 2 && own && CModelInfo::GetModelInfo(own->m_modelIndex) == this &&
        own->m_colour1 == m_primaryColours[m_lastColour] && own->m_colour2 == m_secondaryColours[m_lastColour])
        m_lastColour = static_cast<uint8_t>((m_lastColour + 1) % m_numColours);
    *primary = m_primaryColours[m_lastColour];
    *secondary = m_secondaryColours[m_lastColour];
}

// ---- 3. The special textures ------------------------------------------------------------

namespace {

enum { kLights, kLightsOn, kTurnLeft, kTurnRight, kPlateRemap, kSpecialTextures };
const char* const kSpecialTextureNames[kSpecialTextures] = {"vehiclelights128", "vehiclelightson128", "v_t_left",
                                                            "v_t_right", "plate_remap"};
rw::Texture* gSpecialTextures[kSpecialTextures] = {};
rw::Texture* gWhiteTexture = nullptr;

}  // namespace

// Looks the names up in the current texture dictionary, so the one holding them must be current. A
// texture that wasn't found stays null and is tried again at the next call.
void CVehicleModelInfo::LoadVehicleTextures()
{
    for (int i = 0; i < kSpecialTextures; ++i)
        if (!gSpecialTextures[i])
            gSpecialTextures[i] = RwTextureRead(kSpecialTextureNames[i], "");
}

void CVehicleModelInfo::LoadWhiteTexture()
{
    if (gWhiteTexture)
        return;
    const int32_t slot = CTxdStore::FindSlotByName("particle");
    if (slot < 0)
        return;
    // RwTextureRead searches the current dictionary, so "particle" is current for this one read,
    // and the caller's goes back whether or not the read succeeds.
    rw::TexDictionary* previous = RwTexDictionaryGetCurrent();
    CTxdStore::MakeCurrent(slot);
    gWhiteTexture = RwTextureRead("white", "");
    RwTexDictionarySetCurrent(previous);
    if (gWhiteTexture) {
        // Renamed so that no lookup by name finds it again.
        gWhiteTexture->name[0] = '@';
        gWhiteTexture->setFilter(rw::Texture::LINEAR);
    }
}

void CVehicleModelInfo::ResetVehicleColours()
{
    std::memset(ColourTable, 0, sizeof ColourTable);
    ms_numColours = 0;
    for (rw::Texture*& texture : gSpecialTextures) {
        if (texture)
            texture->destroy();
        texture = nullptr;
    }
    if (gWhiteTexture)
        gWhiteTexture->destroy();
    gWhiteTexture = nullptr;
}

// ---- 4. The per-draw state and the material rewrite -------------------------------------

namespace {

// What SaveEditableMaterials paints with. The initial values double as the cleared state for
// ResetRenderState and IsRenderStateClear. RestoreMaterials doesn't clear the settings, so they
// stay in force from draw to draw.
struct VehicleRenderColours {
    uint8_t primary = 255, secondary = 255;
    // One colour for each entry of kEditableKeys; 0 means use the colour table.
    uint32_t editable[4] = {};
    // Entries 0 to 3 go with kLightKeys, 4 and 5 with the left and right turn textures.
    bool lights[6] = {};
    rw::Texture* plate = nullptr;
    rw::Texture* remap = nullptr;
    rw::Texture* toner = nullptr;
    uint8_t tonerAlpha = 255;
};
VehicleRenderColours gRender;

// One changed field: where it is and its bytes before the change.
struct MaterialUndo {
    void* address;
    uint8_t size;
    uint8_t old[12];
};
// The current draw's changes, in the order made. A material that two atomics share may be recorded
// twice; undoing backwards puts the loaded bytes back last.
MaterialUndo gUndo[CVehicleModelInfo::kUndoRecords];
int32_t gUndoCount = 0;

// Copies raw bytes and takes no texture reference, so the field must be restored before its
// material is destroyed, and the texture put in must outlive the draw.
template <typename T>
void ChangeField(T& field, const T& value)
{
    static_assert(sizeof(T) <= sizeof(MaterialUndo::old));
    // A full list leaves the rest of this draw's materials as loaded.
    if (gUndoCount >= CVehicleModelInfo::kUndoRecords)
        return;
    MaterialUndo& undo = gUndo[gUndoCount++];
    undo.address = &field;
    undo.size = sizeof(T);
    std::memcpy(undo.old, &field, sizeof(T));
    field = value;
}

struct KeyColour {
    uint8_t r, g, b;
};
// Marker colours, matched exactly on red, green and blue. Entry 0 is replaced by the primary
// colour, entry 1 by the secondary.
constexpr KeyColour kEditableKeys[4] = {{60, 255, 0}, {255, 0, 175}, {0, 255, 255}, {255, 0, 255}};
// Entry i marks lamp i of gRender.lights: a material of 0, 255, 200 is lamp 1.
constexpr KeyColour kLightKeys[4] = {{255, 175, 0}, {0, 255, 200}, {185, 255, 0}, {255, 60, 0}};

int KeyIndex(const rw::RGBA& c, const KeyColour* keys, int count)
{
    for (int i = 0; i < count; ++i)
        if (c.red == keys[i].r && c.green == keys[i].g && c.blue == keys[i].b)
            return i;
    return -1;
}

// Decides by the loaded texture name and colour, both taken before anything changes. Toner, lit
// turn lamps and light textures end the work; a remap or plate texture still goes on to the paint
// keys.
void RewriteMaterial(rw::Material* m)
{
    const rw::RGBA loaded = m->color;
    const char* name = m->texture ? m->texture->name : "";
    // This test comes first because "remaptoner" also begins with "remap". Without a toner texture
    // the material falls through and takes the remap texture, if one is set.
    if (gRender.toner && std::strncmp(name, "remaptoner", 10) == 0) {
        ChangeField(m->texture, gRender.toner);
        if (m->color.alpha != 255)
            ChangeField(m->color, rw::RGBA{255, 255, 255, 255});
        ChangeField(m->color.alpha, gRender.tonerAlpha);
        return;
    }
    if (gRender.remap && std::strncmp(name, "remap", 5) == 0)
        ChangeField(m->texture, gRender.remap);
    if (gRender.plate && std::strcmp(name, "plate_remap") == 0)
        ChangeField(m->texture, gRender.plate);
    if ((std::strcmp(name, "v_t_left") == 0 && gRender.lights[4]) ||
        (std::strcmp(name, "v_t_right") == 0 && gRender.lights[5])) {
        ChangeField(m->color, rw::RGBA{255, 255, 0, loaded.alpha});
        ChangeField(m->texture, gWhiteTexture);
        ChangeField(m->surfaceProps, rw::SurfaceProperties{1.0f, 1.0f, 1.0f});
        return;
    }
    // The loaded colour only marks which lamp this is, so it turns white whether the lamp is lit
    // or not; otherwise the marker would tint the texture.
    if (std::strcmp(name, "vehiclelights128") == 0) {
        ChangeField(m->color, rw::RGBA{255, 255, 255, loaded.alpha});
        const int light = KeyIndex(loaded, kLightKeys, 4);
        if (light >= 0 && gRender.lights[light] && gSpecialTextures[kLightsOn]) {
            ChangeField(m->texture, gSpecialTextures[kLightsOn]);
            ChangeField(m->surfaceProps, rw::SurfaceProperties{255.0f, 0.0f, 255.0f});
        }
        return;
    }
    const int slot = KeyIndex(loaded, kEditableKeys, 4);
    if (slot < 0)
        return;
    const uint32_t editable = gRender.editable[slot];
    rw::RGBA paint = loaded;
    // The whole word is tested but only its low 24 bits are used: 0xFF8000 gives 255, 128, 0, and
    // 0xFF000000 gives black, where plain 0 would mean the table.
    if (editable != 0) {
        paint.red = static_cast<uint8_t>(editable >> 16);
        paint.green = static_cast<uint8_t>(editable >> 8);
        paint.blue = static_cast<uint8_t>(editable);
    } else {
        // A colour pair has nothing for keys 2 and 3, so they take colour 0. The alpha stays as
        // loaded either way.
        const uint8_t colour = slot == 0 ? gRender.primary : slot == 1 ? gRender.secondary : 0;
        paint.red = CVehicleModelInfo::ColourTable[colour][0];
        paint.green = CVehicleModelInfo::ColourTable[colour][1];
        paint.blue = CVehicleModelInfo::ColourTable[colour][2];
    }
    ChangeField(m->color, paint);
}

// Skips atomics that aren't set to render, such as hidden damaged parts, so which parts show must
// be settled before SaveEditableMaterials.
rw::Atomic* RewriteAtomicMaterials(rw::Atomic* atomic, void*)
{
    if (!(atomic->getFlags() & rw::Atomic::RENDER) || !atomic->geometry)
        return atomic;
    rw::Geometry* geometry = atomic->geometry;
    for (int32_t i = 0; i < geometry->numMaterials; ++i)
        if (geometry->materials[i])
            RewriteMaterial(geometry->materials[i]);
    return atomic;
}

}  // namespace

void CVehicleModelInfo::SetRenderColours(uint8_t primary, uint8_t secondary)
{
    gRender.primary = primary;
    gRender.secondary = secondary;
}

void CVehicleModelInfo::SetEditableMaterialColours(const uint32_t* colours)
{
    for (int i = 0; i < 4; ++i)
        gRender.editable[i] = colours ? colours[i] : 0;
}

// Bit i is lamp i: 0x11 turns on lamp 0 and the left turn lamp and puts the other four out.
void CVehicleModelInfo::SetLightFlags(uint32_t flags)
{
    for (int i = 0; i < 6; ++i)
        gRender.lights[i] = (flags >> i & 1) != 0;
}

void CVehicleModelInfo::SetPlateTexture(rw::Texture* texture) { gRender.plate = texture; }
void CVehicleModelInfo::SetRemapTexture(rw::Texture* texture) { gRender.remap = texture; }

void CVehicleModelInfo::SetTonerTexture(rw::Texture* texture, uint8_t alpha)
{
    gRender.toner = texture;
    gRender.tonerAlpha = alpha;
}

void CVehicleModelInfo::ResetRenderState()
{
    // Nothing remembered is written back: the materials it named may belong to an
    // engine that is gone.
    gRender = VehicleRenderColours{};
    gUndoCount = 0;
}

bool CVehicleModelInfo::IsRenderStateClear()
{
    const VehicleRenderColours clear;
    return gUndoCount == 0 && gRender.primary == clear.primary && gRender.secondary == clear.secondary &&
           std::memcmp(gRender.editable, clear.editable, sizeof clear.editable) == 0 &&
           std::memcmp(gRender.lights, clear.lights, sizeof clear.lights) == 0 && !gRender.plate && !gRender.remap &&
           !gRender.toner && gRender.tonerAlpha == clear.tonerAlpha;
}

// Goes before the vehicle's draw, with RestoreMaterials after it: clones share their geometry's
// materials, so a rewrite left in place would show on other vehicles of the model. A second call
// without a restore forgets the first one's undo records, and its changes stay.
void CVehicleModelInfo::SaveEditableMaterials(rw::Clump* clump)
{
    gUndoCount = 0;
    if (clump)
        clump->forAllAtomics(RewriteAtomicMaterials, nullptr);
}

void CVehicleModelInfo::SaveEditableMaterials(rw::Atomic* atomic)
{
    gUndoCount = 0;
    if (atomic)
        RewriteAtomicMaterials(atomic, nullptr);
}

void CVehicleModelInfo::RestoreMaterials()
{
    // Newest first: a toner material's alpha was recorded after its whole colour, and
    // putting the colour back last leaves the loaded alpha.
    for (int32_t i = gUndoCount - 1; i >= 0; --i)
        std::memcpy(gUndo[i].address, gUndo[i].old, gUndo[i].size);
    gUndoCount = 0;
}
