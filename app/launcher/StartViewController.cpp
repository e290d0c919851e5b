// The start screen (see StartViewController.h).
//  1. text helpers: code points, character classes, capitalisation, the rules
//  2. layout
//  3. the keystroke filter, the nickname check and the join
//  4. play and the settings JSON

#include "app/launcher/StartViewController.h"

#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherSettings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/UIApplication.h"
#include "app/shell/ViewController.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/Window.h"


#include <algorithm>

using launcher::LauncherLog;

namespace {

// ---- 1. Text helpers ------------------------------------------------------------------------

std::u32string Decode(const std::string& s)
{
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (int k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

std::string Encode(const std::u32string& s)
{
    std::string out;
    for (char32_t c : s) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::size_t CharacterCount(const std::string& s) { return Decode(s).size(); }

bool IsCyrillic(char32_t c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }

bool IsDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) ||
           (c >= 0x0966 && c <= 0x096F) || (c >= 0xFF10 && c <= 0xFF19);
}

bool IsSymbol(char32_t c, bool allowUnderscore)
{
    static const std::u32string kAscii = U" !#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    static const std::u32string kOthers =
        U"¡¢£¥§¨©«¬®°±´µßåæç÷øœƒˆ˙˚˜Ωπиђњ–—‘’“†•…‰€₽™∂∆∑√∫≈≠≤≥";
    if (c == '_')
        return !allowUnderscore;
    return kAscii.find(c) != std::u32string::npos || kOthers.find(c) != std::u32string::npos;
}

bool IsEmoji(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || c == 0x203C || c == 0x2049 ||
           c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0xFE0F ||
           c == 0x200D || c == 0x00A9 || c == 0x00AE;
}

char32_t Upper(char32_t c)
{
    if (c >= 'a' && c <= 'z') return c - 32;
    if (c >= 0x0430 && c <= 0x044F) return c - 32;
    if (c == 0x0451) return 0x0401;
    return c;
}

char32_t Lower(char32_t c)
{
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0x0410 && c <= 0x042F) return c + 32;
    if (c == 0x0401) return 0x0451;
    return c;
}

const ui::Color kStartAccent = ui::Color::rgb(226, 49, 12);
const ui::Color kRule4 = ui::Color::rgb(255, 85, 49);

const char* const kRules[5] = {
    "· формат ввода: Nick_Name",
    "· допустимая длина никнейма 3-24 символа",
    "· в никнейме запрещены оскорбительные и нецензурные слова",
    "· никнейм должен содержать только латиницу",
    "· запрещено использование цифр и символов",
};

}  // namespace

std::string StartViewController::capitalized(const std::string& utf8)
{
    std::u32string s = Decode(utf8);
    bool wordStart = true;
    for (char32_t& c : s) {
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
        c = space ? c : wordStart ? Upper(c) : Lower(c);
        wordStart = space;
    }
    return Encode(s);
}

ui::AttributedString StartViewController::rulesText(int rule)
{
    ui::AttributedString text;
    for (int i = 0; i < 5; ++i) {
        ui::TextAttributes attrs;
        const int n = i + 1;
        attrs.foregroundColor = n != rule || n == 3 ? ui::Color::white() : n == 4 ? kRule4 : kStartAccent;
        text.append(std::string(kRules[i]) + (i < 4 ? "\n" : ""), attrs);
    }
    return text;
}

// ---- 2. Layout ---------------------------------------------------------------------------------

StartViewController::StartViewController()
{
    if (auto settings = launcher::LoadLauncherSettings(launcher::LauncherSettingsPath()))
        urls_ = settings->links;
}

namespace {

std::shared_ptr<ui::View> Box(ui::View& parent, const char* name, ui::Rect frame)
{
    auto v = ui::make<ui::View>(frame);
    v->setName(name);
    parent.addSubview(v);
    return v;
}

std::shared_ptr<ui::Label> Text(ui::View& parent, const char* name, ui::Rect frame, const std::string& text,
                                double size)
{
    auto l = ui::make<ui::Label>(frame);
    l->setName(name);
    l->setText(text);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setTextColor(ui::Color::white());
    parent.addSubview(l);
    return l;
}

void OnTap(ui::View& v, std::weak_ptr<ui::ViewController> weak, void (StartViewController::*action)())
{
    v.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, action](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<StartViewController>(weak.lock()))
            (self.get()->*action)();
    }));
}

}  // namespace

void StartViewController::viewDidLoad()
{
    ui::View& root = view();
    root.setBackgroundColor(ui::Color::rgb(20, 21, 30));
    nickNameView_ = Box(root, "nickNameView", {60, 120, 240, 44});
    textField1_ = ui::make<ui::TextField>(ui::Rect{12, 0, 216, 44});
    textField1_->setName("textField1");
    textField1_->setText(kPrompt);
    textField1_->setTextColor(ui::Color::white());
    textField1_->setDelegate(this);
    nickNameView_->addSubview(textField1_);
    errorView_ = Box(root, "errorView", {60, 176, 240, 44});
    textField2_ = ui::make<ui::TextField>(ui::Rect{12, 0, 216, 44});
    textField2_->setName("textField2");
    textField2_->setTextColor(ui::Color::white());
    textField2_->setDelegate(this);
    textField2_->setHidden(true);
    errorView_->addSubview(textField2_);
    famLabel_ = Text(*errorView_, "famLabel", {12, 0, 216, 44}, "Фамилия персонажа", 14);
    constraintsView_ = Box(root, "constraintsView", {320, 80, 420, 140});
    constraintsView_->setBackgroundColor(ui::Color{0.145, 0.153, 0.212, 0.61});
    constraintsView_->layer().setBorderWidth(1);
    constraintsView_->layer().setBorderColor(ui::Color{0.714, 0.749, 0.851, 1});
    constraintsView_->layer().setCornerRadius(6);
    constraintsView_->setHidden(true);
    constraintsLabel_ = Text(*constraintsView_, "constraintsLabel", {12, 8, 380, 124}, "", 12);
    constraintsLabel_->setNumberOfLines(0);
    constraintsLabel_->setAttributedText(rulesText(kNoRule));
    closeView_ = Box(*constraintsView_, "closeView", {392, 4, 24, 24});
    infoView_ = Box(root, "infoView", {306, 120, 44, 44});
    settingsView_ = Box(root, "settingsView", {60, 20, 44, 44});
    playButton_ = Box(root, "playButton", {60, 240, 240, 50});
    Text(*playButton_, "playTitle", {0, 0, 240, 50}, "Играть", 17)->setTextAlignment(ui::TextAlignment::Center);
    for (int i = 0; i < 3; ++i) {
        rightViews_[i] = Box(root, "rightView", {760, 60.0 + i * 70, 56, 56});
        rightViews_[i]->setTag(i);
        rightViews_[i]->setBackgroundColor(ui::Color{0.145, 0.153, 0.212, 1});
        rightViews_[i]->layer().setCornerRadius(6);
    }
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    OnTap(*closeView_, weak, &StartViewController::closeViewAction);
    OnTap(*infoView_, weak, &StartViewController::makeConstraintsView);
    OnTap(*errorView_, weak, &StartViewController::clickFam);
    // The play button answers only while its recognizer is attached (see the nickname check).
    OnTap(*playButton_, weak, &StartViewController::playTapped);
    for (int i = 0; i < 3; ++i)
        rightViews_[i]->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this, i](ui::GestureRecognizer&) {
            // No browser is opened from the desktop client: the link is logged.
            LauncherLog("link " + std::to_string(i) + ": " + urls_[static_cast<std::size_t>(i)]);
        }));
    settingsView_->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer&) {
        // The settings screen over the whole start screen; it stores what the player
        // chooses when it closes, and play hands that to the game.
        auto settings = std::make_shared<SettingsViewController>();
        addChild(settings);
        settings->view().setFrame(view().bounds());
        view().addSubview(settings->viewRef());
        settings->didMoveToParent(this);
    }));
    playButton_->setBackgroundColor(ui::Color{0, 0, 0, 0});
}

void StartViewController::viewDidLayoutSubviews() {}

void StartViewController::viewDidAppear(bool)
{
    setBoxLook(true, false);
    setBoxLook(false, false);
    playButton_->setBackgroundColor(kStartAccent);
    playButton_->layer().setCornerRadius(view().bounds().size.width / 110);
    const std::optional<std::string> stored = ui::UserDefaults::standard().string("nickname");
    if (stored && !stored->empty()) {
        surnameCollapsed_ = true;
        errorView_->setHidden(true);
        textField1_->setText(*stored);
        permission = 1;
        famLabel_->setHidden(true);
        accessForPlay = 1;
    }
    setPlayArmed(true);
}

bool StartViewController::surnameLabelVisible() const { return famLabel_ && !famLabel_->isHidden(); }
bool StartViewController::rulesShown() const { return constraintsView_ && !constraintsView_->isHidden(); }

void StartViewController::showRule(int rule)
{
    highlighted_ = rule;
    constraintsLabel_->setAttributedText(rulesText(rule));
}

void StartViewController::setBoxLook(bool nicknameBox, bool error)
{
    ui::View& box = nicknameBox ? *nickNameView_ : *errorView_;
    (nicknameBox ? nickInError_ : famInError_) = error;
    box.setBackgroundColor(error ? ui::Color{kStartAccent.r, kStartAccent.g, kStartAccent.b, 0.15} : ui::Color::white(1.0, 0.15));
    box.layer().setBorderWidth(1);
    box.layer().setBorderColor(error ? kStartAccent : ui::Color::rgb(255, 222, 216));
}

// ---- 3. Filter, check and join ---------------------------------------------------------------------

void StartViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    if (field.text() == kPrompt)
        field.setText("");
    if (&field == textField2_.get() && surnameLabelVisible())
        famLabel_->setHidden(true);
}

bool StartViewController::shouldChangeCharacters(ui::TextField& field, size_t, size_t, const std::string& replacement)
{
    const bool surnameOpen = !textField2_->isHidden();
    if (!surnameOpen)
        accessForSplit = false;
    const bool nicknameField = &field == textField1_.get();
    auto refuse = [&](int rule) {
        showRule(rule);
        constraintsView_->setHidden(false);
        accessForPlay = 0;
        setBoxLook(nicknameField, true);
    };
    const std::u32string r = Decode(replacement);
    const bool badChar = std::any_of(r.begin(), r.end(),
                                     [&](char32_t c) { return IsDigit(c) || IsSymbol(c, !surnameOpen) || IsEmoji(c); });
    if (badChar) {
        refuse(5);
        return false;
    }
    if (std::any_of(r.begin(), r.end(), IsCyrillic)) {
        refuse(4);
        return false;
    }
    if (CharacterCount(field.text()) < 25) {
        accessForSplit = true;
        showRule(kNoRule);
        setBoxLook(nicknameField, false);
        return true;
    }
    refuse(2);  // taken all the same
    return true;
}

void StartViewController::textFieldDidEndEditing(ui::TextField& field)
{
    if (&field == textField1_.get())
        textField1EditingEnd();
    else
        textField2EditingEnd();
    // The desktop kit has no keyboard notifications: the keyboard closes with the edit.
    keyboardClosed();
}

bool StartViewController::textFieldShouldReturn(ui::TextField& field)
{
    field.resignFirstResponder();
    return true;
}

void StartViewController::textField1EditingEnd()
{
    if (permission != 1)
        textField1_->setText(capitalized(textField1_->text()));
    if (textField1_->text().empty())
        textField1_->setText(kPrompt);
    const std::string& text = textField1_->text();
    if (text == kPrompt) {
        // The prompt is no nickname: never stored, and play stays refused.
        accessForPlay = 0;
        return;
    }
    const std::size_t n = CharacterCount(text);
    const bool lengthOk = n >= 3 && n <= 24;
    if (lengthOk && (text.find('_') != std::string::npos || !isSplit)) {
        setBoxLook(true, false);
        showRule(kNoRule);
        accessForPlay = 1;
        ui::UserDefaults::standard().set("nickname", text);
        setPlayArmed(true);
        return;
    }
    constraintsView_->setHidden(false);
    showRule(lengthOk ? 1 : 2);
    setBoxLook(true, true);
    accessForPlay = 0;
    setPlayArmed(false);
}

void StartViewController::textField2EditingEnd()
{
    textField2_->setText(capitalized(textField2_->text()));
    if (textField2_->text().empty())
        famLabel_->setHidden(false);
}

void StartViewController::keyboardClosed()
{
    if (!accessForSplit || textField2_->isHidden() || textField1_->text().empty() || textField2_->text().empty() ||
        textField1_->text() == kPrompt || joining_)
        return;
    // Hiding the surname field ends its editing, which lands here again.
    joining_ = true;
    textField1_->setText(capitalized(textField1_->text()) + "_" + capitalized(textField2_->text()));
    isSplit = true;
    famLabel_->setHidden(true);
    surnameCollapsed_ = true;
    errorView_->setHidden(true);
    textField2_->setHidden(true);
    joining_ = false;
    const std::size_t n = CharacterCount(textField1_->text());
    if (n >= 3 && n <= 24) {
        ui::UserDefaults::standard().set("nickname", textField1_->text());
        return;
    }
    showRule(2);
    constraintsView_->setHidden(false);
    accessForPlay = 0;
}

void StartViewController::clickFam()
{
    famLabel_->setHidden(true);
    textField2_->setHidden(false);
    textField2_->becomeFirstResponder();
}

void StartViewController::closeViewAction()
{
    setBoxLook(true, false);
    setBoxLook(false, false);
    constraintsView_->setHidden(true);
    showRule(kNoRule);
}

void StartViewController::playTapped()
{
    if (playEnabled())
        playClick();
}

void StartViewController::makeConstraintsView() { constraintsView_->setHidden(!constraintsView_->isHidden()); }

// ---- 4. Play and the settings JSON -------------------------------------------------------------------

void StartViewController::playClick()
{
    const std::string t = textField1_->text();
    if (t.empty())
        return;
    const bool hasUnderscore = t.find('_') != std::string::npos;
    if (t == kPrompt || surnameLabelVisible() || accessForPlay == 0 || !hasUnderscore) {
        setBoxLook(true, true);
        setBoxLook(false, true);
        showRule(hasUnderscore ? 2 : 1);
        constraintsView_->setHidden(false);
        return;
    }
    LauncherLog("user: " + ui::UserDefaults::standard().string("nickname").value_or(""));
    ::ViewController::nickName = t;
    ::ViewController::settingsJSON = CurrentSettingsJson();
    ui::Window* window = UIApplication::shared().firstWindow();
    if (!window) {
        LauncherLog("start screen: no window to start the game in");
        return;
    }
    auto keep = shared_from_this();
    window->setRootViewController(std::make_shared<::ViewController>());
    view().removeFromSuperview();
}

std::string CurrentSettingsJson()
{
    // The settings screen's dictionary turned into the record the native game reads,
    // or the default settings text: never the dictionary itself (its keys are the app's).
    return std::get<std::string>(SettingsViewController::currentSettingsJson(false));
}
