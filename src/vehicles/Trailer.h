#pragma once
// The trailer: a car without an engine that a tractor tows by its hookup point, with two
// support legs at the front corners of its box that hold it level while it is parked and
// fold away while it is towed. mainThread only.

#include "src/vehicles/Automobile.h"

enum : int32_t {
    kTrailerSupports = 2,
    kTrailerLines = kCarWheels + kTrailerSupports,
};

class CTrailer : public CAutomobile
{
public:
    CTrailer(int32_t modelIndex, uint8_t createdBy);

    void ProcessControl() override;
    void PreRender() override { CAutomobile::PreRender(); }
    void ResetSuspension() override;
    void SetupSuspensionLines() override;
    void ProcessSuspension() override;

    bool SetTowLink(CVehicle* tractor, bool placeNow) override;
    bool GetTowHitchPosition(CVector& out, bool always, CVehicle* other) override;
    bool GetTowBarPosition(CVector& out, bool always, CVehicle* other) override;
    bool BreakTowLink() override;

    // Hitches itself to the first vehicle whose tow bar stands at its hookup.
    void TryAutoHitch();
    bool HasLegs() const { return m_legState != kTrailerNoLegs; }

    static constexpr float kTrailerNoLegs = -1000.0f;

    CColPoint m_supportContacts[kTrailerSupports] = {};
    float m_supportRatio[kTrailerSupports] = {1.0f, 1.0f};
    float m_legState = 1.0f;  // 0 folded .. 1 lowered
    float m_legLimit = 1.0f;  // this frame's leg extension, the support lines' start ratio

protected:
    int32_t SupportLineCount() const override { return HasLegs() ? kTrailerSupports : 0; }
    float* SupportLineRatios() override { return m_supportRatio; }
    CColPoint* SupportLineContacts() override { return m_supportContacts; }
};

static_assert(sizeof(CTrailer) <= sizeof(CVehiclePoolSlot), "grow CVehiclePoolSlot for CTrailer");
