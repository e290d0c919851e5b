// Prize pictures of the reward pass, the award pop-up and the premium benefit row.
//  1. the picture table  2. showPrize and placePrize  3. the award pop-up  4. the benefit row

#include "app/screens/pass/KestrelPassPrizeRender.h"

#include <algorithm>
#include <cmath>

#include "app/screens/donate/DonateLook.h"
#include "app/shell/GameRender.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/Path.h"

using ui::Color;

// ---- 1. The picture table ------------------------------------------------------------------------

std::optional<KestrelPassPrizeRender::Picture> KestrelPassPrizeRender::pictureFor(int64_t typeId, int64_t awardId)
{
    // Leaving stretch out is not the same as passing 1.0. Without one, showPrize leaves the
    // layer's transform alone; with 1.0 it sets a plain scale of 1 and so undoes a wider stretch,
    // such as the 1.5 of kind 3, left by an earlier prize.
    auto asset = [](const char* name, std::optional<double> stretch = std::nullopt) {
        Picture p;
        p.asset = name;
        p.stretchX = stretch;
        return p;
    };
    // Leaves asset empty. A previewKind of 0 or more is what makes showPrize ask the game for a
    // render instead of loading a named image, so the kind passed here must not be negative.
    auto preview = [](int64_t kind, int64_t first, int64_t second) {
        Picture p;
        p.previewKind = kind;
        p.first = first;
        p.second = second;
        return p;
    };
    // awardId is the index, so the order is part of the data: award 4 shows hw_tallow and award
    // 14, the last, hw_hollow. A name added in the middle would shift the picture of each later
    // award.
    static const char* const kPackets[] = {
        "packet_selchanin", "packet_bandit", "packet_yung",    "packet_gangster", "hw_tallow",
        "hw_lantern",       "packet_ghost_racer", "packet_deputat", "hw_witch",   "hw_smile",
        "hw_cinder",        "hw_scream",     "packet_mafiozi", "packet_mazhor",   "hw_hollow"};
    // Indexed by typeId - 11, one entry for each kind from 11 to 17: kind 14 takes entry 3,
    // discount_set. The range test in the default case must change along with this list's length.
    static const char* const kDiscounts[] = {"discount_cars",    "discount_skins", "discount_accs", "discount_set",
                                             "discount_service", "discount_prods", "discount_vip"};
    switch (typeId) {
    case 0: return asset("kp_exp");
    case 1: return asset("kp_money");
    case 2:
    case 8: return preview(7, 1, 1);
    case 3: return asset("kp_kc", 1.5);
    case 4:
    case 19:
        if (awardId == 0)
            return asset("vip_silver", 1.2);
        if (awardId == 1)
            return asset("vip_gold", 1.2);
        if (awardId == 2)
            return asset("vip_platinum");
        return std::nullopt;
    case 5: return preview(0, 3, 3);
    case 6:
        if (awardId == 0)
            return asset("kp_brullet", 1.0);
        if (awardId == 1)
            return asset("kp_srullet", 1.0);
        if (awardId == 2 || awardId == 3)
            return asset("kp_rullet", 1.0);
        return std::nullopt;
    case 7:
    case 10: return preview(2, 1, 1);
    case 9:
        // The lower bound is tested too because awardId is signed and a negative index would read
        // before the table.
        if (awardId >= 0 && awardId < static_cast<int64_t>(std::size(kPackets)))
            return asset(kPackets[awardId]);
        return std::nullopt;
    default:
        if (typeId >= 11 && typeId <= 17)
            return asset(kDiscounts[typeId - 11]);
        return std::nullopt;  // 18, and every kind outside 0 to 19
    }
}

// ---- 2. showPrize and placePrize ----------------------------------------------------------------------------

void KestrelPassPrizeRender::showPrize(const std::shared_ptr<ui::ImageView>& imageView, int64_t id, int64_t typeId,
                                       int64_t awardId, float rotationX, float rotationY, float rotationZ) const
{
    if (!imageView)
        return;
    // Comes before the lookup, so a faded view turns opaque even when the prize has no picture.
    imageView->setAlpha(1);
    const std::optional<Picture> picture = pictureFor(typeId, awardId);
    if (!picture)
        return;
    if (picture->previewKind < 0) {
        imageView->setImage(ui::Image::named(picture->asset));
        // Only these kinds touch the stretch; the others keep what an earlier prize left.
        if (picture->stretchX)
            imageView->layer().setTransform(ui::Transform3D::scale(*picture->stretchX, 1, 1));
        return;
    }
    // The picture already shown stays until the preview arrives.
    GameRender::shared().requestRender(
        picture->previewKind, id, awardId, picture->first, picture->second,
        [imageView](std::shared_ptr<ui::Image> image) {
            // No image keeps the current picture. The callback owns a share of the view, so the
            // view still exists however late the answer comes.
            if (image)
                imageView->setImage(std::move(image));
        },
        rotationX, rotationY, rotationZ, 0, 0, 0, 0.78f);
}

// Works on the width as seen on screen, which is the frame's width times the layer's stretch. With
// a frame 100 wide, a stretch of 1.5 and most at 120, the picture would show 150 wide; w becomes
// 120 / 1.5 = 80 and shows as 120, still centred on the frame's middle. Height and top stay those
// of the frame.
void KestrelPassPrizeRender::placePrize(ui::ImageView& imageView, ui::Rect frame, double most)
{
    // For a plain scale this matrix entry is the horizontal factor; its absolute value also covers
    // a mirrored layer. A factor of 0 skips the narrowing and the division by it.
    const double stretch = std::abs(imageView.layer().transform().m[0][0]);
    double w = frame.width();
    if (stretch > 0 && w * stretch > most)
        w = std::max(0.0, most / stretch);
    // With a stretch the frame sets the unstretched size about the middle.
    imageView.setFrame({frame.midX() - w / 2, frame.minY(), w, frame.height()});
}

// ---- 3. The award pop-up -----------------------------------------------------------------------------

namespace {

std::shared_ptr<ui::Label> AwardLabel(const std::string& text, double size, Color colour)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setFont(donate::Bold(size));
    l->setTextColor(colour);
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

}  // namespace

PopUpTakeAward::PopUpTakeAward()
{
    background = ui::make<ui::ImageView>(ui::Image::named("takeAwardBackgroundView"));
    // Under the artwork, so the pop-up reads as one even without it.
    background->setBackgroundColor(Color::black().withAlpha(0.85));
    // Fills the window in the picture's own shape, cut at the window's edges.
    background->setContentMode(ui::ContentMode::ScaleAspectFill);
    background->setClipsToBounds(true);
    takeAwardBanner = ui::make<ui::View>();
    takeAwardBanner->setBackgroundColor(donate::kGold);
    takeAwardBanner->layer().setCornerRadius(7.5);
    // Rounds the two lower corners alone, since layoutSubviews sets the banner flush with the top
    // edge.
    takeAwardBanner->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    takeAwardBanner->setClipsToBounds(true);
    takeAwardLabel = AwardLabel(ui::Uppercased("Заберите полученную награду!"), 20, Color::black());
    takeAwardBanner->addSubview(takeAwardLabel);
    titleLabel = AwardLabel("SILVER КЕЙС", 30, Color::white());
    imageView = ui::make<ui::ImageView>(ui::Image::named("caseView"));
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    closeButton = ui::make<ui::Button>();
    closeButton->setImage(ui::Image::named("closeTakeAwardButton"));
    takeButton = ui::make<ui::Button>();
    takeButton->setTitle(ui::Uppercased("Забрать"));
    takeButton->setTitleColor(Color::white());
    takeButton->setBackgroundColor(donate::kRed);
    takeButton->titleLabel().setFont(donate::Bold(15));
    takeButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    takeButton->layer().setCornerRadius(7.5);
    takeButton->setClipsToBounds(true);
    // The order is the stacking order: the background goes in first and lies under the rest, and
    // titleLabel follows imageView because it overlaps the picture's top.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             background, closeButton, takeAwardBanner, imageView, titleLabel, takeButton})
        addSubview(v);
    setHidden(true);
}

void PopUpTakeAward::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    background->setFrame(bounds());
    closeButton->setFrame({w - 35 - 40, 20.5, 40, 40});
    const double bannerWidth = 0.5719 * w, bannerHeight = 0.1229 * h;
    takeAwardBanner->setFrame({(w - bannerWidth) / 2, 0, bannerWidth, bannerHeight});
    takeAwardLabel->setFrame({ui::kButtonTextMargin, 0, std::max(0.0, bannerWidth - 2 * ui::kButtonTextMargin), bannerHeight});
    // At 800 by 400 the picture is 180 by 184.6, with its top at 107.7 and its bottom at 292.3.
    // The title and the button are both placed from this rectangle, so moving it moves all three.
    const ui::Rect image{(w - 0.225 * w) / 2, (h - 0.4615 * h) / 2, 0.225 * w, 0.4615 * h};
    imageView->setFrame(image);
    // The title overlaps the picture's top by 10 points.
    titleLabel->setFrame({(w - 0.3056 * w) / 2, image.minY() + 10 - 0.0677 * h, 0.3056 * w, 0.0677 * h});
    takeButton->setFrame({(w - 0.1844 * w) / 2, image.maxY(), 0.1844 * w, 0.126 * h});
}

// ---- 4. The benefit row --------------------------------------------------------------------------------

ActivateKestrelPassCell::ActivateKestrelPassCell()
{
    setBackgroundColor(donate::kGrey);
    layer().setCornerRadius(7.5);
    imageBackground = ui::make<ui::View>();
    imageBackground->setBackgroundColor(donate::kGold);
    imageBackground->layer().setCornerRadius(5);
    imageBackground->setClipsToBounds(true);
    imageView = ui::make<ui::ImageView>();
    imageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    titleLabel = AwardLabel("", 15, Color::white());
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    addSubview(imageBackground);
    // The icon is a child of the tile, so its frame is in the tile's points and the tile's rounded
    // corners clip it.
    imageBackground->addSubview(imageView);
    addSubview(titleLabel);
}

void ActivateKestrelPassCell::layoutSubviews()
{
    const double w = bounds().width(), h = bounds().height();
    // The tile's width sets where the text starts: in a row 400 wide the tile takes 41.2, and the
    // text begins at 57.2 and, keeping 2 clear at the right end, is 340.8 wide.
    const double tile = 0.103 * w;
    imageBackground->setFrame({0, 0, tile, h});
    imageView->setFrame({(tile - 0.7975 * tile) / 2, (h - 0.7683 * h) / 2, 0.7975 * tile, 0.7683 * h});
    const double x = tile + 16;
    // A title too long for the line at a readable size takes a second one (most of the
    // row's height); one that fits stays on its line as large as before.
    titleLabel->setNumberOfLines(2);
    titleLabel->setFrame({x, 0.1 * h, std::max(0.0, w - 2 - x), 0.8 * h});
}
