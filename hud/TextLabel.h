#pragma once
// A 3D text label: a text pinned to a world point, to a remote player or to a vehicle,
// drawn centred over the projected point when the player is near enough. The net
// game's label pool and its chat bubbles make them; each lives in a slot of the
// 3052-slot label pool. mainThread only.

#include <cstddef>
#include <cstdint>

#include "src/core/Vector.h"

class CTextLabel {
public:
    enum : int32_t { kMaxLines = 255, kPoolSlots = 3052 };
    enum : uint16_t { kNoAttachment = 0xFFFF };

    // From the pool: null when every slot is taken.
    static void* operator new(size_t size) noexcept;
    static void operator delete(void* p);

    // text: Windows-1251; colour 0xRRGGBBAA; draw distance in metres; font size in pixels.
    CTextLabel(const char* text, uint32_t colour, const CVector& position, uint8_t flag, uint16_t player,
               uint16_t vehicle, float drawDistance, float fontSize);
    ~CTextLabel();
    CTextLabel(const CTextLabel&) = delete;
    CTextLabel& operator=(const CTextLabel&) = delete;

    void SetText(uint32_t newColour, const char* newText);
    void SetPosition(const CVector& newPosition) { position = newPosition; }
    void FreeText();
    void Draw();

    const char* GetText() const { return text; }
    uint32_t GetColour() const { return colour; }
    const CVector& GetPosition() const { return position; }
    float GetDrawDistance() const { return drawDistance; }
    uint8_t GetFlag() const { return flag; }
    uint16_t GetAttachedPlayer() const { return attachedPlayer; }
    uint16_t GetAttachedVehicle() const { return attachedVehicle; }
    int32_t GetLineCount() const { return lineCount; }
    float GetLineWidth(int32_t line) const { return line >= 0 && line < lineCount ? lineWidths[line] : 0.0f; }
    float GetFontSize() const { return fontSize; }

private:
    void ConvertText(const char* cp1251);
    void MeasureLines();

    char* text = nullptr;  // UTF-8, owned
    uint32_t colour = 0;
    CVector position;
    float drawDistance = 0;
    uint8_t flag = 0;
    uint16_t attachedPlayer = kNoAttachment;
    uint16_t attachedVehicle = kNoAttachment;
    int32_t lineCount = 0;
    float lineWidths[kMaxLines] = {};
    float fontSize = 0;
};

// Where labels stand: the ped the player sees from (the spectated one, else the local
// ped), the bone-5 point of a remote player's ped and the position of a net vehicle.
// The default answers from the net game's player and vehicle pools; tests give their own.
class TextLabelWorld {
public:
    virtual ~TextLabelWorld() = default;
    virtual bool ReferencePosition(CVector* out);
    virtual bool PlayerBonePosition(uint16_t player, CVector* out);
    virtual bool VehiclePosition(uint16_t vehicle, CVector* out);
};
// Null restores the default.
void TextLabel_SetWorld(TextLabelWorld* world);
TextLabelWorld& TextLabel_World();
// Slots in use of the label pool (for tests and tools).
int32_t TextLabel_PoolUsed();
