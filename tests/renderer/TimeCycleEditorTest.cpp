// The time-cycle editor's working copy: what it shows of weather 1's slot, what it writes
// back, and that a change of slot does not overwrite the newly chosen one.
#include "src/renderer/TimeCycleEditor.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <memory>

#include "src/renderer/TimeCycle.h"

namespace {

class TimeCycleEditorTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved_ = std::make_unique<TimeCycleTables>(CTimeCycle::ms_tables);
        // Every entry of every table its own value, so a write to a wrong place shows.
        auto* bytes = reinterpret_cast<uint8_t*>(&CTimeCycle::ms_tables);
        for (size_t i = 0; i < sizeof(TimeCycleTables); ++i)
            bytes[i] = static_cast<uint8_t>(i * 7 + 3);
        before_ = std::make_unique<TimeCycleTables>(CTimeCycle::ms_tables);
    }
    void TearDown() override { CTimeCycle::ms_tables = *saved_; }

    static int Entry(int slot, int weather) { return slot * kTimeCycleWeathers + weather; }
    // The number of table bytes that differ from before the test's edits.
    int ChangedBytes() const
    {
        const auto* a = reinterpret_cast<const uint8_t*>(&CTimeCycle::ms_tables);
        const auto* b = reinterpret_cast<const uint8_t*>(before_.get());
        int changed = 0;
        for (size_t i = 0; i < sizeof(TimeCycleTables); ++i)
            changed += a[i] != b[i];
        return changed;
    }

    // Changed bytes that do not belong to the entry (slot x 22 + weather) of their table.
    int ChangedOutside(int entry) const
    {
        const auto* a = reinterpret_cast<const uint8_t*>(&CTimeCycle::ms_tables);
        const auto* b = reinterpret_cast<const uint8_t*>(before_.get());
        const size_t shorts = offsetof(TimeCycleTables, farClip);
        const size_t afterShorts = offsetof(TimeCycleTables, lightOnGround);
        int changed = 0;
        for (size_t o = 0; o < sizeof(TimeCycleTables); ++o) {
            if (a[o] == b[o])
                continue;
            size_t index;
            if (o < shorts)
                index = o % kTimeCycleEntries;
            else if (o < afterShorts)
                index = ((o - shorts) / 2) % kTimeCycleEntries;
            else
                index = (o - afterShorts) % kTimeCycleEntries;
            changed += index != static_cast<size_t>(entry);
        }
        return changed;
    }

    std::unique_ptr<TimeCycleTables> saved_, before_;
};

TEST_F(TimeCycleEditorTest, AnUneditedCopyWritesBackEveryValueUnchanged)
{
    for (int slot = 0; slot < kTimeCycleSlots; ++slot)
        TimeCycleEditor_Apply(slot, slot, TimeCycleEditor_Read(slot));
    EXPECT_EQ(ChangedBytes(), 0);
}

TEST_F(TimeCycleEditorTest, EditsReachOnlyWeatherOnesSelectedSlotAsStored)
{
    TimeCycleEditorSlot w = TimeCycleEditor_Read(7);
    EXPECT_FLOAT_EQ(w.ambient[0], CTimeCycle::ms_tables.ambient[0][Entry(7, 1)] / 255.0f);
    EXPECT_FLOAT_EQ(w.fog[2], w.ambient[0]);
    EXPECT_FLOAT_EQ(w.postFx1[3], CTimeCycle::ms_tables.postFx1[0][Entry(7, 1)] / 255.0f);  // alpha is element 0
    w.ambient[0] = 1.0f;
    w.sunSize = 1.9f;
    w.drawDistance = 150.7f;
    w.postFx2[3] = 0.0f;
    // Shown but never stored.
    w.fog[1] = 0.0f;
    w.coronaBrightness = 0.8f;
    w.shadowStrength = 0.4f;
    w.lowClouds[3] = 1.0f;
    TimeCycleEditor_Apply(7, 7, w);
    const TimeCycleTables& t = CTimeCycle::ms_tables;
    EXPECT_EQ(t.ambient[0][Entry(7, 1)], 255);
    EXPECT_EQ(t.sunSize[Entry(7, 1)], 1);  // the sun size becomes 0.1
    EXPECT_EQ(t.farClip[Entry(7, 1)], 150);
    EXPECT_EQ(t.postFx2[0][Entry(7, 1)], 0);
    // The other 21 weathers and 7 slots keep their values; in this entry only what was
    // edited changed (fog, corona, shadow and the low clouds' alpha are not stored).
    EXPECT_EQ(ChangedOutside(Entry(7, 1)), 0);
    TimeCycleTables expected = *before_;
    expected.ambient[0][Entry(7, 1)] = 255;
    expected.sunSize[Entry(7, 1)] = 1;
    expected.farClip[Entry(7, 1)] = 150;
    expected.postFx2[0][Entry(7, 1)] = 0;
    EXPECT_EQ(std::memcmp(&expected, &CTimeCycle::ms_tables, sizeof expected), 0);
}

TEST_F(TimeCycleEditorTest, ChoosingAnotherSlotDoesNotOverwriteIt)
{
    TimeCycleEditorSlot w = TimeCycleEditor_Read(0);
    w.ambient[1] = 0.0f;
    // The frame the selection moves from slot 0 to slot 4: the copy is slot 0's.
    TimeCycleEditor_Apply(0, 4, w);
    EXPECT_EQ(ChangedBytes(), 0);
}

}  // namespace
