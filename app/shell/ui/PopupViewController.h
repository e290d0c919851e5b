#pragma once
// A general pop-up container: a full-screen controller that dims what lies behind it,
// shows one piece of content (a controller or a view) in a container placed by a
// position rule, optionally sized, and dismisses itself on a tap outside the content.
// Presented modally by its creator (over the full screen, cross-dissolving).

#include <memory>
#include <optional>

#include "platform/ui/Gesture.h"
#include "platform/ui/ViewController.h"

class PopupViewController;

class PopupViewControllerDelegate {
public:
    virtual ~PopupViewControllerDelegate() = default;
    // After the pop-up was dismissed by a tap outside its content.
    virtual void popupDidDismissOnOutsideTap(PopupViewController& popup) = 0;
};

class PopupViewController : public ui::ViewController {
public:
    struct PopupPosition {
        enum class Kind { center, topLeft, topRight, bottomLeft, bottomRight, top, left, bottom, right, offsetFromView };
        Kind kind = Kind::center;
        std::optional<ui::Point> point;  // absent counts as (0, 0)
        double distance = 0;
        std::weak_ptr<ui::View> view;    // offsetFromView

        static PopupPosition center(std::optional<ui::Point> p = std::nullopt) { return {Kind::center, p, 0, {}}; }
        static PopupPosition topLeft(std::optional<ui::Point> p = std::nullopt) { return {Kind::topLeft, p, 0, {}}; }
        static PopupPosition topRight(std::optional<ui::Point> p = std::nullopt) { return {Kind::topRight, p, 0, {}}; }
        static PopupPosition bottomLeft(std::optional<ui::Point> p = std::nullopt) { return {Kind::bottomLeft, p, 0, {}}; }
        static PopupPosition bottomRight(std::optional<ui::Point> p = std::nullopt) { return {Kind::bottomRight, p, 0, {}}; }
        static PopupPosition top(double d) { return {Kind::top, std::nullopt, d, {}}; }
        static PopupPosition left(double d) { return {Kind::left, std::nullopt, d, {}}; }
        static PopupPosition bottom(double d) { return {Kind::bottom, std::nullopt, d, {}}; }
        static PopupPosition right(double d) { return {Kind::right, std::nullopt, d, {}}; }
        static PopupPosition offsetFromView(std::optional<ui::Point> p, std::weak_ptr<ui::View> v)
        {
            return {Kind::offsetFromView, p, 0, std::move(v)};
        }
    };

    PopupViewController(std::shared_ptr<ui::ViewController> controller, PopupPosition position,
                        std::optional<double> width, std::optional<double> height);
    PopupViewController(std::shared_ptr<ui::View> view, PopupPosition position, std::optional<double> width,
                        std::optional<double> height);
    const char* className() const override { return "PopupViewController"; }

    std::optional<double> popupWidth;
    std::optional<double> popupHeight;
    PopupPosition position;
    double backgroundAlpha = 0.2;
    ui::Color backgroundColor = ui::Color::label();
    bool canTapOutsideToDismiss = true;
    double cornerRadius = 0;
    bool shadowEnabled = true;
    std::shared_ptr<ui::ViewController> contentController;
    std::shared_ptr<ui::View> contentView;
    std::weak_ptr<PopupViewControllerDelegate> delegate;
    std::shared_ptr<ui::View> containerView = ui::make<ui::View>();
    bool isViewDidLayoutSubviewsCalled = false;

    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    // The gesture filter and the tap handler.
    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer& g, const ui::Touch& touch);
    void dismissTapGesture(ui::GestureRecognizer& gesture);

private:
    void placeContent();
};
