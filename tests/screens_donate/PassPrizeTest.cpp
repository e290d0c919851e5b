// Prize pictures of the reward pass: which kind and number show which asset or preview,
// the horizontal stretch that only some kinds touch, and the preview request that reaches
// the game; the award pop-up's look.

#include <gtest/gtest.h>

#include "app/screens/pass/KestrelPassPrizeRender.h"
#include "app/shell/GameRender.h"
#include "hud/ModelSnapshots.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "src/skel/apple/EventQueue.h"

namespace {

// A row that shows something has either an asset name or a preview kind of 0 or more. Preview kind
// 0 is a real value, so -1 has to stand for none.
struct PrizeCase {
    int64_t typeId, awardId;
    const char* asset;  // "" for a preview or for nothing
    int64_t previewKind;  // -1 none
    bool shows;
};

TEST(PassPrize, EveryKindShowsItsAssetOrPreviewAndOthersShowNothing)
{
    // The rows sit on the edges of each kind's numbers: kind 4 ends at 2, kind 9 still shows
    // something at 14 but nothing at 15 or -1, and kind 6 shows nothing at 4. Kinds 2 and 8 share
    // preview 7, as 7 and 10 share preview 2.
    const PrizeCase cases[] = {
        {0, 0, "kp_exp", -1, true},          {1, 5, "kp_money", -1, true},
        {2, 411, "", 7, true},               {8, 411, "", 7, true},
        {3, 0, "kp_kc", -1, true},           {4, 0, "vip_silver", -1, true},
        {4, 1, "vip_gold", -1, true},        {4, 2, "vip_platinum", -1, true},
        {4, 3, "", -1, false},               {19, 1, "vip_gold", -1, true},
        {5, 1210, "", 0, true},              {6, 0, "kp_brullet", -1, true},
        {6, 1, "kp_srullet", -1, true},      {6, 3, "kp_rullet", -1, true},
        {6, 4, "", -1, false},               {7, 60, "", 2, true},
        {10, 60, "", 2, true},               {9, 0, "packet_selchanin", -1, true},
        {9, 14, "hw_hollow", -1, true},      {9, 15, "", -1, false},
        {9, -1, "", -1, false},              {11, 0, "discount_cars", -1, true},
        {17, 0, "discount_vip", -1, true},   {18, 0, "", -1, false},
        {20, 0, "", -1, false},              {-1, 0, "", -1, false},
    };
    for (const PrizeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "typeId " << c.typeId << " awardId " << c.awardId);
        const auto picture = KestrelPassPrizeRender::pictureFor(c.typeId, c.awardId);
        // This has to be an ASSERT: the lines below rely on the presence of a picture being
        // settled, and a mismatch ends the test here.
        ASSERT_EQ(picture.has_value(), c.shows);
        if (!picture)
            continue;
        EXPECT_EQ(picture->asset, c.asset);
        EXPECT_EQ(picture->previewKind, c.previewKind);
    }
    // Kinds 4 and 19 agree for every number.
    for (int64_t award = -2; award < 6; ++award) {
        // The range from -2 to 5 runs past both ends of the numbers that have a picture, so the
        // two kinds must also agree on showing nothing.
        const auto a = KestrelPassPrizeRender::pictureFor(4, award), b = KestrelPassPrizeRender::pictureFor(19, award);
        ASSERT_EQ(a.has_value(), b.has_value());
        if (a) {
            EXPECT_EQ(a->asset, b->asset);
        }
    }
}

// The first diagonal entry of the transform is the horizontal scale, so 1.0 means no stretch.
double StretchOf(const ui::ImageView& v) { return v.layer().transform().m[0][0]; }

TEST(PassPrize, OnlyTheKindsThatStretchTouchTheLayerAndAnUnknownKindOnlySetsAlpha)
{
    // The same view goes through every call below, because the test is about what one prize leaves
    // on the layer for the next.
    auto view = ui::make<ui::ImageView>();
    KestrelPassPrizeRender render;
    render.showPrize(view, 1, 3, 0, 20, 180, 45);
    EXPECT_DOUBLE_EQ(StretchOf(*view), 1.5);
    // kp_exp keeps the stretch a coin picture left behind.
    render.showPrize(view, 1, 0, 0, 20, 180, 45);
    EXPECT_DOUBLE_EQ(StretchOf(*view), 1.5);
    // A roulette resets it.
    render.showPrize(view, 1, 6, 3, 20, 180, 45);
    EXPECT_DOUBLE_EQ(StretchOf(*view), 1.0);
    // Keeps the roulette's picture, to show that the kinds below neither replace nor clear it.
    const ui::ImageRef before = view->image();
    for (int64_t kind : {18, 20, -1}) {
        // Set again in each round, so that the 1.0 read afterwards must come from this call to
        // showPrize and not from the one before.
        view->setAlpha(0.3);
        render.showPrize(view, 1, kind, 0, 20, 180, 45);
        EXPECT_DOUBLE_EQ(view->alpha(), 1.0);
        EXPECT_EQ(view->image(), before);
    }
}

TEST(PassPrize, AVehiclePrizeAsksTheGameForItsPreviewWithTheItemsNumbers)
{
    // The renderer, the event queue and the pending snapshots outlive a test. Anything left in
    // them would break the count of exactly one request below.
    GameRender::shared().reset();
    EventQueue_Drain();
    ModelSnapshots_TakePending();
    auto view = ui::make<ui::ImageView>();
    KestrelPassPrizeRender().showPrize(view, 42, 2, 411, 20, 180, 45);
    // The queue is drained before the pending requests are taken, so that a request still waiting
    // in it has been handled by then.
    EventQueue_Drain();
    const std::vector<ModelSnapshotRequest> asked = ModelSnapshots_TakePending();
    ASSERT_EQ(asked.size(), 1u);
    // Prize kind 2 becomes preview kind 7, the award number 411 becomes the model, and the three
    // angles arrive in the order they were passed. The colours and the zoom are not arguments of
    // showPrize, so these lines pin the values it supplies itself.
    EXPECT_EQ(asked[0].kind, 7);
    EXPECT_EQ(asked[0].modelId, 411);
    EXPECT_EQ(asked[0].colour1, 1);
    EXPECT_EQ(asked[0].colour2, 1);
    EXPECT_FLOAT_EQ(asked[0].vectorA[0], 20);
    EXPECT_FLOAT_EQ(asked[0].vectorA[1], 180);
    EXPECT_FLOAT_EQ(asked[0].vectorA[2], 45);
    EXPECT_FLOAT_EQ(asked[0].zoom, 0.78f);
    GameRender::shared().reset();
}

TEST(PassPrize, TheAwardPopUpIsBuiltHiddenWithItsTexts)
{
    PopUpTakeAward popUp;
    EXPECT_TRUE(popUp.isHidden());
    EXPECT_EQ(popUp.takeAwardLabel->text(), "ЗАБЕРИТЕ ПОЛУЧЕННУЮ НАГРАДУ!");
    EXPECT_EQ(popUp.titleLabel->text(), "SILVER КЕЙС");
    EXPECT_EQ(popUp.takeButton->currentTitle().value_or(""), "ЗАБРАТЬ");
    // At 1280 wide the picture is 288 wide. The button starts right at the picture's bottom edge,
    // while the title reaches 10 down over its top.
    popUp.setFrame({0, 0, 1280, 720});
    popUp.layoutIfNeeded();
    EXPECT_DOUBLE_EQ(popUp.imageView->frame().width(), 0.225 * 1280);
    EXPECT_DOUBLE_EQ(popUp.takeButton->frame().minY(), popUp.imageView->frame().maxY());
    EXPECT_DOUBLE_EQ(popUp.titleLabel->frame().maxY(), popUp.imageView->frame().minY() + 10);
}

}  // namespace
