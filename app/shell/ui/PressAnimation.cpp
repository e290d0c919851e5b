/*
 * Runs a short scale animation on a view and hands control to the caller's action from the last
 * completion block. The blocks hold the view weakly and the action by value, so a view destroyed
 * midway only skips its transform changes and the completion still calls the action.
 */
#include "app/shell/ui/PressAnimation.h"

void PressThen(ui::View& view, std::function<void()> action, ui::TimingCurve curve)
{
    if (!view.transform().isIdentity())
        return;  // still pressed from the tap before
    std::weak_ptr<ui::View> weak = view.shared_from_this();
    ui::AnimationOptions options;
    options.curve = curve;
    ui::View::animate(
        0.1, 0, options,
        [weak] {
            if (auto v = weak.lock())
                v->setTransform(ui::AffineTransform::scale(0.7, 0.7));
        },
        [weak, action = std::move(action)](bool) {
            // Back to identity before the action, because a transform left at 0.7 would make the
            // check at the top turn away later taps.
            if (auto v = weak.lock())
                v->setTransform(ui::AffineTransform::identity());
            action();
        });
}

void BounceThen(ui::View& view, std::function<void()> action)
{
    std::weak_ptr<ui::View> button = view.shared_from_this();
    ui::View::animate(
        0.05,
        [button] {
            if (auto b = button.lock())
                b->setTransform(ui::AffineTransform::scale(0.7, 0.7));
        },
        [button, action = std::move(action)](bool) {
            // Started from the first completion, so the action comes after 0.05 + 0.05 s.
            ui::View::animate(
                0.05,
                [button] {
                    if (auto b = button.lock())
                        b->setTransform(ui::AffineTransform::identity());
                },
                [action](bool) { action(); });
        });
}
