#pragma once
// The account card: the full-screen backdrop, the left panel with the screen's title,
// the character picture under the player's nickname and id, the divider, the right
// panel and the chosen server's logo, which the game draws on request. The registration
// and login screens derive from it and lay their steps out over it. UI thread only.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/ui/ViewController.h"

namespace ui {
class ImageView;
class Label;
class LayoutConstraint;
}  // namespace ui

class TypicalViewController : public ui::ViewController {
public:
    // The render request id of the server logo.
    static constexpr int64_t kLogoRequestId = 8572;

    TypicalViewController();
    ~TypicalViewController() override;
    const char* className() const override { return "TypicalViewController"; }

    // Hides the game's touch controls and lays the card out.
    void viewDidLoad() override;
    // Renews the player line and asks the game for the server logo.
    void viewWillAppear(bool animated) override;
    // Fits the player line to the window's size.
    void viewDidLayoutSubviews() override;

    virtual void setupCardUI();
    // "logozk" + the saved server's first name in lower case; "" without a readable one.
    static std::string logoTextureName();

    // Elements, made with the controller (declaration order is the card's own).
    std::shared_ptr<ui::ImageView> mainImageView;
    std::shared_ptr<ui::ImageView> leftImageView;
    std::shared_ptr<ui::ImageView> lineImageView;
    std::shared_ptr<ui::ImageView> rightImageView;
    std::shared_ptr<ui::Label> bigLabel;
    std::shared_ptr<ui::Label> nameLabel;
    std::shared_ptr<ui::ImageView> hpImageView;
    std::shared_ptr<ui::ImageView> humanImageView;
    std::shared_ptr<ui::ImageView> logoImageView;
    std::shared_ptr<ui::Label> alert;  // styled, never placed
    std::shared_ptr<ui::ImageView> warningView;  // never placed

protected:
    // Phone layout: the root view's vertical size class is compact.
    bool isPhoneLayout() const;
    // Narrow screen: the root view's horizontal size class is compact.
    bool isNarrowScreen() const;
    // The least size the card's texts are drawn at: as many pixels as the kit's least size
    // makes in an 800x600 window, and never fewer points than that size.
    double leastReadableSize();

private:
    // The player line shrinks on one line while that holds it at the least readable size;
    // a little longer, it widens on one line at that size, by up to a quarter of its share;
    // longer still, it breaks at its space at that size, the nickname over the id, a
    // nickname longer than the line cut with an ellipsis, its frame growing down by the
    // line it adds (the health bar under it follows).
    void fitPlayerLine();
    std::string playerLine_;  // "nickname [id]", whole
    // The player line's and the health bar's share of the card's width.
    static constexpr double kPlayerLineShare = 0.1122;
    std::shared_ptr<ui::LayoutConstraint> nameHeight_, nameWidth_;
};
