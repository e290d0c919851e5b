#pragma once
// The start screen: the player enters the character's nickname (first name, "_",
// surname; two fields joined, or one field once a nickname is stored), sees the naming
// rules with the broken one highlighted, and taps play, which hands the nickname and the
// settings JSON to the game view and makes it the window's root.

#include "platform/ui/TextField.h"
#include "platform/ui/ViewController.h"

#include <array>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ui {
class GradientLayer;
class Label;
class Layer;
class View;
}  // namespace ui

class StartViewController : public ui::ViewController, public ui::TextFieldDelegate {
public:
    static constexpr const char* kPrompt = "Введите имя персонажа";
    static constexpr int kNoRule = 0;

    StartViewController();
    const char* className() const override { return "StartViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;

    // Text field delegate: the keystroke filter and the editing steps.
    void textFieldDidBeginEditing(ui::TextField& field) override;
    bool shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                const std::string& replacement) override;
    void textFieldDidEndEditing(ui::TextField& field) override;
    bool textFieldShouldReturn(ui::TextField& field) override;

    void textField1EditingEnd();
    void textField2EditingEnd();
    void keyboardClosed();  // the join of first name and surname
    void clickFam();        // opens the surname field
    void closeViewAction();
    void makeConstraintsView();
    void playClick();
    void playTapped();  // the play button's tap: play while armed
    void openSettings();
    // Highlights the link view of the tag and opens its address.
    void openLink(int tag);

    // The rules text with rule n highlighted (1, 2, 4 or 5; anything else: none).
    static ui::AttributedString rulesText(int rule);
    // First letter of every word upper case, the others lower (Latin and Cyrillic).
    static std::string capitalized(const std::string& utf8);

    ui::TextField& textField1() const { return *textField1_; }
    ui::TextField& textField2() const { return *textField2_; }
    bool surnameLabelVisible() const;
    bool rulesShown() const;
    int highlightedRule() const { return highlighted_; }
    bool nicknameBoxInError() const { return nickInError_; }
    bool surnameBoxInError() const { return famInError_; }
    int accessForPlay = 0;
    bool isSplit = false;
    bool accessForSplit = false;
    int permission = 0;

private:
    void giveLooks();
    void showRule(int rule);
    void setBoxLook(bool nicknameBox, bool error);
    bool playEnabled() const { return playArmed_; }
    void setPlayArmed(bool armed) { playArmed_ = armed; }

    std::shared_ptr<ui::TextField> textField1_, textField2_;
    std::shared_ptr<ui::Label> famLabel_, constraintsLabel_;
    std::shared_ptr<ui::View> nickNameView_, errorView_, constraintsView_, closeView_, infoView_, settingsView_,
        playButton_;
    std::array<std::shared_ptr<ui::View>, 3> rightViews_;
    std::array<std::string, 3> urls_;
    // Gradients kept on their views' bounds at every layout pass.
    std::vector<std::pair<std::shared_ptr<ui::Layer>, ui::View*>> fitted_;
    std::shared_ptr<ui::GradientLayer> linkHighlight_;
    double cornerRadius_ = 0;  // the view's width / 110
    bool looksGiven_ = false;
    int highlighted_ = kNoRule;
    bool nickInError_ = false, famInError_ = false;
    bool playArmed_ = false;  // the play button's recognizer is attached
    bool surnameCollapsed_ = false;
    bool joining_ = false;
};

// The settings JSON handed to the game: the settings record made from the stored user
// default "settings", else the default settings text.
std::string CurrentSettingsJson();
