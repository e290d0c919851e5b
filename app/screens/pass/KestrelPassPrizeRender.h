#pragma once
// How a prize of the reward pass is pictured, and the two small views that show prizes:
// the award pop-up of the store and a benefit row of the premium offer. Made in code only.
// UI thread only (previews are asked for and arrive there).

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

// The one place that knows a prize's picture: a fixed asset, or a model preview that the
// native game renders. Keeps no state.
class KestrelPassPrizeRender {
public:
    // What a prize kind and number show; none for a kind or number that shows nothing.
    struct Picture {
        std::string asset;               // an image asset, when not a preview
        std::optional<double> stretchX;  // a horizontal stretch of the layer; none keeps the view's
        int64_t previewKind = -1;        // 0 object, 2 vehicle, 7 vehicle with colours; -1 none
        int64_t first = 0, second = 0;   // the preview's two further numbers
    };
    static std::optional<Picture> pictureFor(int64_t typeId, int64_t awardId);

    // Sets the view's alpha to 1 and puts the prize's picture into it (rotations in
    // degrees; every caller passes 20, 180, 45). A preview replaces the picture when it
    // arrives; the view stays alive until then. Unknown kinds leave the picture as it was.
    void showPrize(const std::shared_ptr<ui::ImageView>& imageView, int64_t id, int64_t typeId, int64_t awardId,
                   float rotationX, float rotationY, float rotationZ) const;
    // Lays a prize picture out in the frame (its superview's points), narrowed about its
    // middle so that with the stretch its layer has it is no wider than `most`: a stretched
    // prize stays on its card. The view that calls it lays out again after showPrize.
    static void placePrize(ui::ImageView& imageView, ui::Rect frame, double most);
};

class PopUpTakeAwardDelegate {
public:
    virtual ~PopUpTakeAwardDelegate() = default;
    virtual void didTapPopUpTakeAward() = 0;
};

// The full-screen pop-up that hands over an award; the store fills, wires, shows and hides
// it. Built hidden.
class PopUpTakeAward : public ui::View {
public:
    PopUpTakeAward();
    const char* className() const override { return "PopUpTakeAward"; }
    void layoutSubviews() override;
    // Has no effect; nothing is wired to it.
    void didTapPopUpTakeAwardButtonTapped() {}

    std::weak_ptr<PopUpTakeAwardDelegate> delegate;
    KestrelPassPrizeRender render;
    std::shared_ptr<ui::ImageView> background;
    // The yellow banner at the top; its words stand inside it, clear of its ends.
    std::shared_ptr<ui::View> takeAwardBanner;
    std::shared_ptr<ui::Label> takeAwardLabel, titleLabel;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Button> closeButton, takeButton;
};

// One benefit row of the premium offer: an icon on a yellow tile and a text.
class ActivateKestrelPassCell : public ui::View {
public:
    ActivateKestrelPassCell();
    const char* className() const override { return "ActivateKestrelPassCell"; }
    void layoutSubviews() override;
    std::shared_ptr<ui::View> imageBackground;
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::Label> titleLabel;
};
