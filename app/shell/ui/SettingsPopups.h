#pragma once
// The settings pop-up and the two action panels of the interaction menu; their layout
// comes from the interface files "PopUpForSettings", "Action8" and "Action6".

#include <memory>
#include <optional>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class PopUpForSettings : public ui::ViewController, public ui::OutletTarget {
public:
    PopUpForSettings();
    const char* className() const override { return "PopUpForSettings"; }
    std::weak_ptr<ui::View> mainView;
    std::weak_ptr<ui::Button> applyButton;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // Removes the pop-up's view; the controller stays its parent's child.
    void close();
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    bool performAction(const std::string& selector, ui::Control& sender) override;
};

// The interaction menu's base panel: the menu fills these five properties' slots from
// its model and reports taps. Only the fields the panels write live here.
class Action : public ui::View {
public:
    using View::View;
    const char* className() const override { return "Action"; }
    std::optional<std::vector<std::shared_ptr<ui::ImageView>>> actionsIcons1;
    std::optional<std::vector<std::shared_ptr<ui::Label>>> actionsNames1;
    std::shared_ptr<ui::View> cancelButton1;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actions1;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actionsBorders1;
};

// Eight action slots; each outlet set is copied into the base's property.
class Action8 : public Action, public ui::OutletTarget {
public:
    Action8() = default;
    const char* className() const override { return "Action8"; }
    const std::optional<std::vector<std::shared_ptr<ui::ImageView>>>& actionsIcons() const { return actionsIcons_; }
    void setActionsIcons(std::optional<std::vector<std::shared_ptr<ui::ImageView>>> v);
    const std::optional<std::vector<std::shared_ptr<ui::Label>>>& actionsNames() const { return actionsNames_; }
    void setActionsNames(std::optional<std::vector<std::shared_ptr<ui::Label>>> v);
    std::shared_ptr<ui::View> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(std::shared_ptr<ui::View> v);
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actions() const { return actions_; }
    void setActions(std::optional<std::vector<std::shared_ptr<ui::View>>> v);
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actionsBorders() const { return borders_; }
    void setActionsBorders(std::optional<std::vector<std::shared_ptr<ui::View>>> v);
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

private:
    std::optional<std::vector<std::shared_ptr<ui::ImageView>>> actionsIcons_;
    std::optional<std::vector<std::shared_ptr<ui::Label>>> actionsNames_;
    std::weak_ptr<ui::View> cancelButton_;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actions_;
    std::optional<std::vector<std::shared_ptr<ui::View>>> borders_;
};

// Six action slots; the borders outlet is `actionBorders`, a list that is never absent.
class Action6 : public Action, public ui::OutletTarget {
public:
    Action6() = default;
    const char* className() const override { return "Action6"; }
    const std::optional<std::vector<std::shared_ptr<ui::ImageView>>>& actionsIcons() const { return actionsIcons_; }
    void setActionsIcons(std::optional<std::vector<std::shared_ptr<ui::ImageView>>> v);
    const std::optional<std::vector<std::shared_ptr<ui::Label>>>& actionsNames() const { return actionsNames_; }
    void setActionsNames(std::optional<std::vector<std::shared_ptr<ui::Label>>> v);
    std::shared_ptr<ui::View> cancelButton() const { return cancelButton_.lock(); }
    void setCancelButton(std::shared_ptr<ui::View> v);
    const std::optional<std::vector<std::shared_ptr<ui::View>>>& actions() const { return actions_; }
    void setActions(std::optional<std::vector<std::shared_ptr<ui::View>>> v);
    const std::vector<std::shared_ptr<ui::View>>& actionBorders() const { return borders_; }
    void setActionBorders(std::vector<std::shared_ptr<ui::View>> v);
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

private:
    std::optional<std::vector<std::shared_ptr<ui::ImageView>>> actionsIcons_;
    std::optional<std::vector<std::shared_ptr<ui::Label>>> actionsNames_;
    std::weak_ptr<ui::View> cancelButton_;
    std::optional<std::vector<std::shared_ptr<ui::View>>> actions_;
    std::vector<std::shared_ptr<ui::View>> borders_;
};
