#pragma once
// The licence-plate inputs of four countries. Each is a plate-shaped panel with a number
// field and, for Russia and Kazakhstan, a region field. Every keystroke is filtered
// against the country's characters and length; after each change the whole field is
// checked against the country's pattern, the number is upper-cased and the result goes
// to the plate screen, which only shows a message from it.

#include <memory>
#include <string>

#include "platform/ui/TextField.h"
#include "platform/ui/View.h"

// What the plate screen keeps of the chosen input.
class ActiveNumber {
public:
    virtual ~ActiveNumber() = default;
    std::shared_ptr<ui::TextField> numberTextField;
    std::shared_ptr<ui::TextField> regionTextField;  // none for Ukraine and Belarus
};

// How an input reports to its screen.
class ViewControllerDelegate {
public:
    virtual ~ViewControllerDelegate() = default;
    ui::TextField* activeField = nullptr;
    bool isCorrectNumber = false;
    bool isCorrectRegion = false;
    virtual void updatePlateMessage() = 0;
};

namespace plates {

// The rules of one field: its admitted characters (ASCII, or every Unicode decimal
// digit), its length limit L (a change is admitted while the result would stay below L)
// and its pattern.
struct FieldRules {
    const char* characters;  // null: the decimal digits of every script
    size_t limit;
    const char* pattern;
};

// Whether a field holding currentLength characters (UTF-16 units) may take the
// replacement. The replaced range is not subtracted: typing over a selection counts as
// adding.
bool FilterAdmits(const FieldRules& rules, size_t currentLength, const std::string& replacementUtf8);
// Whether the first match of the pattern covers the whole, non-empty text.
bool FormatMatches(const char* pattern, const std::string& text);
// A Unicode decimal digit (general category Nd).
bool IsDecimalDigit(char32_t c);

}  // namespace plates

// The shared body of the four inputs; each country's class gives its rules.
class PlateInput : public ui::View, public ActiveNumber, public ui::TextFieldDelegate {
public:
    struct Country {
        plates::FieldRules number;
        plates::FieldRules region;  // limit 0: no region field
        bool numberCheckSetsRegion;  // one field: its check sets both flags
        bool checksSetActiveField;
        bool filterByTag;  // the filter picks the rules by the field's tag
        bool regionFrameBorder;
    };
    explicit PlateInput(const Country& country);
    const char* className() const override { return "PlateInput"; }

    std::weak_ptr<ViewControllerDelegate> vc;
    std::shared_ptr<ui::View> mainView;       // the plate's frame
    std::shared_ptr<ui::View> viewForRegion;  // the region's frame, where there is one

    void startEditing(ui::TextField& field);
    void validateNumber(ui::TextField& field);
    void validateRegion(ui::TextField& field);

    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    void textFieldDidBeginEditing(ui::TextField& field) override { startEditing(field); }
    void layoutSubviews() override;

private:
    bool check(const char* pattern, ui::TextField& field) const;
    Country country_;
};

class NumberRus : public PlateInput {
public:
    NumberRus();
    const char* className() const override { return "NumberRus"; }
};

class NumberUA1 : public PlateInput {
public:
    NumberUA1();
    const char* className() const override { return "NumberUA1"; }
};

class NumberBY : public PlateInput {
public:
    NumberBY();
    const char* className() const override { return "NumberBY"; }
};

class NumberKZ : public PlateInput {
public:
    NumberKZ();
    const char* className() const override { return "NumberKZ"; }
};
