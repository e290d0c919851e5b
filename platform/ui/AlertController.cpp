/*
 * Collects actions and text fields, then lays them out as a centred box when the view is loaded.
 * The layout is computed once, top to bottom, so actions and fields have to be added before
 * loading to appear. Button taps and direct calls both go through tapAction(), which lets a single
 * action through per alert and passes its handler to the dismissal as the completion block.
 */
#include "platform/ui/AlertController.h"

#include <algorithm>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"

namespace ui {

AlertController::AlertController(std::string title, std::string message, AlertControllerStyle style)
    : title_(std::move(title)), message_(std::move(message)), style_(style)
{
    setModalPresentationStyle(ModalPresentationStyle::OverFullScreen);
    setModalTransitionStyle(ModalTransitionStyle::CrossDissolve);
}

void AlertController::addAction(AlertAction action) { actions_.push_back(std::move(action)); }

void AlertController::addTextField(std::function<void(TextField&)> configure)
{
    // The field is kept without a frame; loadView() places it, so a frame set by the configure
    // block is overwritten.
    auto f = make<TextField>();
    f->setBorderStyle(BorderStyle::RoundedRect);
    f->setFont(Font::system(13));
    if (configure)
        configure(*f);
    fields_.push_back(f);
}

bool AlertController::tapAction(const std::string& title)
{
    // Matching is by title, and disabled actions are passed over. With duplicate titles the first
    // enabled one runs, whichever button was tapped.
    for (auto& a : actions_)
        if (a.title == title && a.enabled) {
            if (handled_)
                return false;
            // Set before dismissing, so a second tap while the alert is going away returns false.
            handled_ = true;
            // The completion block holds its own copy, so the handler does not depend on this
            // controller's action list still existing.
            AlertAction copy = a;
            // Holds the controller alive until this function returns, even if dismissing drops the
            // last other reference.
            auto keep = shared_from_this();
            dismiss(false, [copy] {
                if (copy.handler)
                    copy.handler(copy);
            });
            return true;
        }
    return false;
}

void AlertController::loadView()
{
    ViewController::loadView();
    View& root = view();
    root.setBackgroundColor(Color{0, 0, 0, 0.4});
    const double w = 270;
    auto box = make<View>();
    box->setName("alert");
    box->setBackgroundColor(Color{0.95, 0.95, 0.95, 0.97});
    box->layer().setCornerRadius(14);
    box->setClipsToBounds(true);
    double y = 20;
    auto addLabel = [&](const std::string& text, Font f) {
        if (text.empty())
            return;
        auto l = make<Label>();
        l->setText(text);
        l->setFont(f);
        l->setNumberOfLines(0);
        l->setTextAlignment(TextAlignment::Center);
        // Measures at the wrapped width of 270 - 32 = 238, and the height found moves y down for
        // whatever follows. Empty texts take no space.
        Size s = l->sizeThatFits({w - 32, 0});
        l->setFrame({16, y, w - 32, s.height});
        y += s.height + 4;
        box->addSubview(l);
    };
    addLabel(title_, Font::system(17, FontWeight::Semibold));
    addLabel(message_, Font::system(13));
    y += 12;
    for (auto& f : fields_) {
        f->setFrame({16, y, w - 32, 26});
        box->addSubview(f);
        y += 32;
    }
    // All buttons are made before any is placed, because choosing between row and stack needs both
    // title widths.
    std::vector<std::shared_ptr<Button>> buttons;
    for (const AlertAction& a : actions_) {
        auto b = make<Button>();
        b->setTitle(a.title);
        b->setName("alert." + a.title);
        b->setTitleColor(a.style == AlertActionStyle::Destructive ? Color::rgb(255, 59, 48) : Color::rgb(0, 122, 255));
        b->titleLabel().setFont(Font::system(17, a.style == AlertActionStyle::Cancel ? FontWeight::Semibold : FontWeight::Regular));
        b->setEnabled(a.enabled);
        buttons.push_back(b);
    }
    // Two actions sit side by side when both titles fit their half, as on the platform;
    // otherwise, and for more, they stack, so no title is cut.
    const double titleRoom = w / 2 - 16;
    bool row = buttons.size() == 2 && std::all_of(buttons.begin(), buttons.end(), [titleRoom](const auto& b) {
                   return b->titleLabel().intrinsicContentSize().width <= titleRoom;
               });
    double bh = 44;
    for (size_t i = 0; i < actions_.size(); ++i) {
        const AlertAction& a = actions_[i];
        const std::shared_ptr<Button>& b = buttons[i];
        auto line = make<View>();
        line->setBackgroundColor(Color{0.24, 0.24, 0.26, 0.29});
        if (row) {
            // The halves start at x = 0 and x = 135.
            b->setFrame({i * w / 2, y, w / 2, bh});
            line->setFrame({0, y, w, 0.5});
        } else {
            b->setFrame({0, y + i * bh, w, bh});
            line->setFrame({0, y + i * bh, w, 0.5});
        }
        box->addSubview(line);
        box->addSubview(b);
        std::string title = a.title;
        // The controller's view holds the button, so a strong pointer here would form a cycle and
        // keep the alert alive.
        std::weak_ptr<ViewController> weak = weak_from_this();
        b->addAction(kTouchUpInside, [weak, title](Control&) {
            if (auto self = std::static_pointer_cast<AlertController>(weak.lock()))
                self->tapAction(title);
        });
    }
    // A row counts as one button height: two actions add 44 side by side but 88 when stacked.
    double h = y + (row ? bh : bh * actions_.size());
    Rect r = root.bounds();
    box->setFrame({r.midX() - w / 2, r.midY() - h / 2, w, h});
    // With all four margins flexible and a fixed size, the box stays centred when the root view is
    // resized.
    box->setAutoresizingMask(kFlexibleLeftMargin | kFlexibleRightMargin | kFlexibleTopMargin | kFlexibleBottomMargin);
    root.addSubview(box);
    (void)style_;
}

}  // namespace ui
