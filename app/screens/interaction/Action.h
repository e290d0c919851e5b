#pragma once
// The circular pop-ups of the social interaction menu: a centre circle for the target
// player, a ring of action circles with captions, and a cancel control. Action3 ...
// Action8 (the number of circles, centre included) only carry their layout, loaded from
// the interface file of their own name; the base fills captions and icons, decorates the
// circles and reports taps to the menu that owns it. It never talks to the game.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/View.h"

class ViewControllerForSocialAction;

// The role of a view and the kind of an interaction (the catalogue's "type").
enum class TypeMainAction : int { noneType = 0, work = 1, social = 2, speak = 3 };

// Whether a page shows the "more" entry.
enum class TypeSocialView { withAdditionalActions, withoutAdditionalActions };

using SocialActionEntry = launcher::SocialActionJSON::SocialActions;

class Action : public ui::View {
public:
    // Entries the view adds itself.
    static constexpr int64_t kBackEntryId = -1;
    static constexpr int64_t kMoreEntryId = 0;
    static constexpr const char* kBackCaption = "назад";
    static constexpr const char* kMoreCaption = "доп.действия";

    using View::View;
    const char* className() const override { return "Action"; }

    std::weak_ptr<ViewControllerForSocialAction> mainScreen;
    std::optional<std::vector<std::shared_ptr<ui::ImageView>>> actionsIcons1;
    std::optional<std::vector<std::shared_ptr<ui::Label>>> actionsNames1;
    std::shared_ptr<ui::View> cancelButton1;
    std::optional<std::vector<SocialActionEntry>> actionsModel;
    std::optional<TypeSocialView> typeView;
    std::optional<TypeMainAction> typeAction;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actions1;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actionsBorders1;

    // Fills captions and icons: the start view (noneType) its kind icons, a page its
    // entries with the back entry (and the more entry) added. A null icon leaves the
    // action circles' icons empty.
    void setup(const std::vector<SocialActionEntry>& list, ui::ImageRef icon, TypeSocialView view,
               const std::string& title, TypeMainAction type);
    // Tap on a circle (its tag is its position, 0 the centre).
    void openNewActionWithGesture(ui::GestureRecognizer& gesture);
    void closeView();

    // Layout pass: the caption borders' gradients and the circles' gloss stripes.
    void decorate();
    // Draw pass: rounds the circles, keeps the captions inside the screen, wires taps.
    void finishLayout();
    // An axial gradient stripe in the view's gloss (clipped to the view's round shape).
    static std::shared_ptr<ui::GradientLayer> addStripeLayer(ui::View& view, ui::Color first, ui::Color second,
                                                             ui::Rect frame, ui::Point start, ui::Point end);
    void layoutSubviews() override;

    size_t circleCount() const { return actions1 ? actions1->size() : 0; }

private:
    std::vector<std::weak_ptr<ui::Layer>> decorations_;
    ui::Size laidOutSize_;             // the size of the last layout pass
    std::vector<double> borderHomeX_;  // each border's x as the layout gave it, before the edge guard
    bool tapsWired_ = false;
};

// The layouts: each copies its outlets into the base's fields as they are set.
class ActionLayout : public Action, public ui::OutletTarget {
public:
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    const std::optional<std::vector<std::shared_ptr<ui::ImageView>>>& actionsIcons() const { return actionsIcons1; }
    void setActionsIcons(std::optional<std::vector<std::shared_ptr<ui::ImageView>>> v) { actionsIcons1 = std::move(v); }
    const std::optional<std::vector<std::shared_ptr<ui::Label>>>& actionsNames() const { return actionsNames1; }
    void setActionsNames(std::optional<std::vector<std::shared_ptr<ui::Label>>> v) { actionsNames1 = std::move(v); }
    // Held weakly, as the layout owns it.
    std::shared_ptr<ui::View> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(std::shared_ptr<ui::View> v);
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actions() const { return actions1; }
    void setActions(std::optional<std::vector<std::shared_ptr<ui::View>>> v) { actions1 = std::move(v); }
    void setBorders(std::optional<std::vector<std::shared_ptr<ui::View>>> v) { actionsBorders1 = std::move(v); }

protected:
    // The borders' outlet name: "actionBorders", or "actionsBorders" in the two largest.
    virtual const char* bordersOutlet() const { return "actionBorders"; }

private:
    std::weak_ptr<ui::View> cancelButton_;
};

// The layouts up to six circles name the borders `actionBorders`, a list never absent.
class ActionSmallLayout : public ActionLayout {
public:
    const std::vector<std::shared_ptr<ui::View>>& actionBorders() const;
    void setActionBorders(std::vector<std::shared_ptr<ui::View>> v) { setBorders(std::move(v)); }
};

class Action3 : public ActionSmallLayout {
public:
    const char* className() const override { return "Action3"; }
};
class Action4 : public ActionSmallLayout {
public:
    const char* className() const override { return "Action4"; }
};
class Action5 : public ActionSmallLayout {
public:
    const char* className() const override { return "Action5"; }
};
class Action6 : public ActionSmallLayout {
public:
    const char* className() const override { return "Action6"; }
};
class Action7 : public ActionLayout {
public:
    const char* className() const override { return "Action7"; }
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actionsBorders() const { return actionsBorders1; }
    void setActionsBorders(std::optional<std::vector<std::shared_ptr<ui::View>>> v) { setBorders(std::move(v)); }

protected:
    const char* bordersOutlet() const override { return "actionsBorders"; }
};
class Action8 : public ActionLayout {
public:
    const char* className() const override { return "Action8"; }
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actionsBorders() const { return actionsBorders1; }
    void setActionsBorders(std::optional<std::vector<std::shared_ptr<ui::View>>> v) { setBorders(std::move(v)); }

protected:
    const char* bordersOutlet() const override { return "actionsBorders"; }
};

// Registers Action and Action3 ... Action8 with the interface-file loader.
void RegisterActionViewClasses();

// A fresh view of the kind from its interface file (the first object), or null when the
// file gives no view of that class.
template <class T>
std::shared_ptr<T> LoadActionView(const std::string& name)
{
    auto objects = ui::InterfaceFile::load(name);
    return objects.empty() ? nullptr : std::dynamic_pointer_cast<T>(objects.front());
}
