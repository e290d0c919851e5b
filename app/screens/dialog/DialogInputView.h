#pragma once
// The dialog window's one-line input: a dark rounded field under the placeholder
// "Нажмите для ввода". Characters the answer could not carry (no Windows-1251 form, "$",
// "€") are removed as they are typed. The text shows in clear and is never logged.

#include <functional>
#include <memory>
#include <string>

#include "platform/ui/Label.h"
#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

class DialogInputView : public ui::View, private ui::TextFieldDelegate {
public:
    // onChange gets the filtered text after every edit (the window's value).
    DialogInputView(std::string text, std::function<void(const std::string&)> onChange, double height);
    const char* className() const override { return "DialogInputView"; }

    ui::TextField& field() { return *field_; }
    const std::string& value() const { return field_->text(); }
    bool isPlaceholderVisible() const { return placeholderVisible_; }
    bool isPlaceholderShown() const { return !placeholder_->isHidden(); }

    // A tap on the placeholder: it goes and the field takes the keyboard.
    void hidePlaceholder();
    void layoutSubviews() override;

private:
    void textFieldDidBeginEditing(ui::TextField&) override;
    void textFieldDidEndEditing(ui::TextField&) override;
    void filterValue();
    void setPlaceholderVisible(bool visible);
    void refreshPlaceholder();

    std::string text_;  // kept, not shown
    double height_;
    bool placeholderVisible_ = true;
    std::function<void(const std::string&)> onChange_;
    std::shared_ptr<ui::View> background_;
    std::shared_ptr<ui::TextField> field_;
    std::shared_ptr<ui::Label> placeholder_;
};
