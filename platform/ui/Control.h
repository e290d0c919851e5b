#pragma once
// Controls: views that track touches and send events to registered actions; buttons.

#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "platform/ui/View.h"

namespace ui {

class Label;
class ImageView;

// Event bits, as the platform's (64 is touch-up-inside).
enum ControlEvent : unsigned {
    kTouchDown = 1u << 0,
    kTouchDownRepeat = 1u << 1,
    kTouchDragInside = 1u << 2,
    kTouchDragOutside = 1u << 3,
    kTouchDragEnter = 1u << 4,
    kTouchDragExit = 1u << 5,
    kTouchUpInside = 1u << 6,
    kTouchUpOutside = 1u << 7,
    kTouchCancel = 1u << 8,
    kValueChanged = 1u << 12,
    kPrimaryActionTriggered = 1u << 13,
    kEditingDidBegin = 1u << 16,
    kEditingChanged = 1u << 17,
    kEditingDidEnd = 1u << 18,
    kEditingDidEndOnExit = 1u << 19,
    kAllTouchEvents = 0xFFFu,
    kAllEditingEvents = 0xF0000u,
};

enum ControlState : unsigned { kStateNormal = 0, kStateHighlighted = 1, kStateDisabled = 2, kStateSelected = 4 };

enum class ContentHorizontalAlignment { Center, Left, Right, Fill, Leading, Trailing };
enum class ContentVerticalAlignment { Center, Top, Bottom, Fill };

class Control : public View {
public:
    using Action = std::function<void(Control& sender)>;
    using View::View;
    const char* className() const override { return "Control"; }

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool e);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool s);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool h);
    unsigned state() const;
    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }
    ContentHorizontalAlignment contentHorizontalAlignment() const { return hAlign_; }
    void setContentHorizontalAlignment(ContentHorizontalAlignment a);
    ContentVerticalAlignment contentVerticalAlignment() const { return vAlign_; }
    void setContentVerticalAlignment(ContentVerticalAlignment a);

    // Registers an action for the events; the control keeps it alive. Each call adds one
    // more; actions run in registration order. Returns an id for removeAction.
    int addAction(unsigned events, Action action);
    // A target that the control does not own: the action runs only while it lives.
    int addTarget(std::weak_ptr<void> target, unsigned events, Action action);
    void removeAction(int id);
    unsigned allControlEvents() const;
    // Runs the actions registered for any of the events.
    void sendActions(unsigned events);

    void touchesBegan(const std::vector<Touch*>& touches, TouchEvent& event) override;
    void touchesMoved(const std::vector<Touch*>& touches, TouchEvent& event) override;
    void touchesEnded(const std::vector<Touch*>& touches, TouchEvent& event) override;
    void touchesCancelled(const std::vector<Touch*>& touches, TouchEvent& event) override;

protected:
    // Tracking hooks for subclasses (sliders, switches).
    virtual bool beginTracking(const Touch&) { return true; }
    virtual bool continueTracking(const Touch&) { return true; }
    virtual void endTracking(const Touch*) {}
    virtual void stateDidChange() { setNeedsDisplay(); }

private:
    struct Registration {
        int id;
        unsigned events;
        Action action;
        bool weakTarget = false;
        std::weak_ptr<void> target;
    };
    std::vector<Registration> actions_;
    int nextId_ = 1;
    bool enabled_ = true, selected_ = false, highlighted_ = false;
    bool tracking_ = false, touchInside_ = false;
    ContentHorizontalAlignment hAlign_ = ContentHorizontalAlignment::Center;
    ContentVerticalAlignment vAlign_ = ContentVerticalAlignment::Center;
};

enum class ButtonType { Custom, System };

// The room (points) a button's text keeps from the button's left and right edges, so that
// it never runs edge to edge: screens set it as the content insets of their text buttons.
inline constexpr double kButtonTextMargin = 6;

// A button: per-state title, title colour, attributed title, image and background
// image; a title label and an image view laid out inside the content insets.
class Button : public Control {
public:
    explicit Button(ButtonType type = ButtonType::Custom);
    explicit Button(Rect frame, ButtonType type = ButtonType::Custom);
    const char* className() const override { return "Button"; }
    ButtonType buttonType() const { return type_; }

    void setTitle(std::optional<std::string> title, unsigned state = kStateNormal);
    std::optional<std::string> titleForState(unsigned state) const;
    void setTitleColor(std::optional<Color> color, unsigned state = kStateNormal);
    Color titleColorForState(unsigned state) const;
    void setAttributedTitle(std::optional<AttributedString> title, unsigned state = kStateNormal);
    void setImage(ImageRef image, unsigned state = kStateNormal);
    ImageRef imageForState(unsigned state) const;
    void setBackgroundImage(ImageRef image, unsigned state = kStateNormal);
    ImageRef backgroundImageForState(unsigned state) const;
    // Values for the current state.
    std::optional<std::string> currentTitle() const { return titleForState(state()); }
    ImageRef currentImage() const { return imageForState(state()); }

    Label& titleLabel();
    ImageView& imageView();
    EdgeInsets contentEdgeInsets() const { return contentInsets_; }
    void setContentEdgeInsets(EdgeInsets i);
    EdgeInsets titleEdgeInsets() const { return titleInsets_; }
    void setTitleEdgeInsets(EdgeInsets i);
    EdgeInsets imageEdgeInsets() const { return imageInsets_; }
    void setImageEdgeInsets(EdgeInsets i);
    bool adjustsImageWhenHighlighted = true;

    Size intrinsicContentSize() const override;
    void layoutSubviews() override;

protected:
    void stateDidChange() override;

private:
    template <class T>
    static const T* lookup(const std::map<unsigned, T>& m, unsigned state);
    void build();
    void refresh();
    ButtonType type_;
    std::map<unsigned, std::optional<std::string>> titles_;
    std::map<unsigned, Color> titleColors_;
    std::map<unsigned, AttributedString> attributedTitles_;
    std::map<unsigned, ImageRef> images_;
    std::map<unsigned, ImageRef> backgrounds_;
    std::shared_ptr<Label> titleLabel_;
    std::shared_ptr<ImageView> imageView_;
    std::shared_ptr<ImageView> backgroundView_;
    EdgeInsets contentInsets_, titleInsets_, imageInsets_;
};

}  // namespace ui
