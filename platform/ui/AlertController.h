#pragma once
// Alerts: a title, a message, text fields and buttons over a dimmed screen, presented
// modally. Tapping a button dismisses the alert and then runs the button's handler.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/ViewController.h"

namespace ui {

class TextField;

enum class AlertActionStyle { Default, Cancel, Destructive };

struct AlertAction {
    std::string title;
    AlertActionStyle style = AlertActionStyle::Default;
    std::function<void(const AlertAction&)> handler;
    bool enabled = true;
};

enum class AlertControllerStyle { Alert, ActionSheet };

class AlertController : public ViewController {
public:
    AlertController(std::string title, std::string message, AlertControllerStyle style = AlertControllerStyle::Alert);
    const char* className() const override { return "AlertController"; }
    const std::string& title() const { return title_; }
    const std::string& message() const { return message_; }
    void addAction(AlertAction action);
    const std::vector<AlertAction>& actions() const { return actions_; }
    // Adds a text field; the configure block runs on it at once.
    void addTextField(std::function<void(TextField&)> configure = nullptr);
    const std::vector<std::shared_ptr<TextField>>& textFields() const { return fields_; }
    // Taps the action with the title, as a user would (tests).
    bool tapAction(const std::string& title);

    void loadView() override;

private:
    std::string title_, message_;
    AlertControllerStyle style_;
    std::vector<AlertAction> actions_;
    std::vector<std::shared_ptr<TextField>> fields_;
    bool handled_ = false;
};

}  // namespace ui
