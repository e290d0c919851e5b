// The start screen (see StartViewController.h).
//  1. text helpers: code points, character classes, capitalisation, the rules
//  2. layout and looks
//  3. the keystroke filter, the nickname check and the join
//  4. play and the settings JSON

#include "app/launcher/StartViewController.h"

#include "app/launcher/LauncherLog.h"
#include "app/launcher/LauncherLook.h"
#include "app/launcher/LauncherSettings.h"
#include "app/screens/settings/SettingsViewController.h"
#include "app/shell/UIApplication.h"
#include "app/shell/ViewController.h"
#include "app/shell/ui/OutsideLinks.h"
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
    // Turns UTF-8 into one element per code point, so the checks below count characters rather
    // than bytes. Example: the bytes D0 AF have 6 in the top three bits, so the length is 2, and
    // 0x10 shifted by 6 plus 0x2F gives U+042F.
    std::u32string out;
    for (std::size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // The lead byte gives the sequence length. A stray continuation byte matches none of the
        // patterns and passes through as one element holding the byte's own value, so malformed
        // input still moves the loop forward.
        int len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        // The bound on the string's size stops a sequence cut off at the end from being read past
        // it. The element then holds only the bits that were there.
        for (int k = 1; k < len && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
        out.push_back(cp);
        i += static_cast<std::size_t>(len);
    }
    return out;
}

// The reverse of Decode. Each range adds one byte and every byte after the first carries six bits:
// U+042F becomes 0xC0 | 0x10 and 0x80 | 0x2F, that is D0 AF.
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

// Length limits are in characters: a Cyrillic letter takes two bytes in UTF-8, so the byte size of
// a three-letter Russian name would be 6.
std::size_t CharacterCount(const std::string& s) { return Decode(s).size(); }

// The capital and small Ё lie outside the unbroken run from А to я, so they are tested on their
// own.
bool IsCyrillic(char32_t c) { return (c >= 0x0410 && c <= 0x044F) || c == 0x0401 || c == 0x0451; }

// Besides ASCII this takes the Arabic-Indic, extended Arabic-Indic, Devanagari and full-width
// digits, which other keyboard layouts can produce.
bool IsDigit(char32_t c)
{
    return (c >= '0' && c <= '9') || (c >= 0x0660 && c <= 0x0669) || (c >= 0x06F0 && c <= 0x06F9) ||
           (c >= 0x0966 && c <= 0x096F) || (c >= 0xFF10 && c <= 0xFF19);
}

// The underscore is decided before the lists are searched, because it is the one mark whose status
// depends on the caller. The space is in the ASCII list, so it counts as a symbol too.
bool IsSymbol(char32_t c, bool allowUnderscore)
{
    static const std::u32string kAscii = U" !#$%&'()*+,-./:;<=>?@[]^_`{|}~";
    static const std::u32string kOthers =
        U"¡¢£¥§¨©«¬®°±´µßåæç÷øœƒˆ˙˚˜Ωπиђњ–—‘’“†•…‰€₽™∂∆∑√∫≈≠≤≥";
    if (c == '_')
        return !allowUnderscore;
    return kAscii.find(c) != std::u32string::npos || kOthers.find(c) != std::u32string::npos;
}

// Works by whole blocks plus single code points. U+200D and U+FE0F are the invisible joiner and
// variation selector inside emoji sequences; listing them catches those parts as well.
bool IsEmoji(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF) || (c >= 0x2300 && c <= 0x23FF) ||
           (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2190 && c <= 0x21FF) || c == 0x203C || c == 0x2049 ||
           c == 0x2122 || c == 0x2139 || c == 0x3030 || c == 0x303D || c == 0x3297 || c == 0x3299 || c == 0xFE0F ||
           c == 0x200D || c == 0x00A9 || c == 0x00AE;
}

// Both the Latin and the basic Russian letters keep their two cases 32 apart, so one subtraction
// serves both. Ё is 0x50 from its small form and needs its own line. Anything else is returned
// unchanged.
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

// Rule 4 has a highlight colour of its own; the other rules that light up use the launcher's
// accent.
const ui::Color kRule4 = ui::Color::rgb(255, 85, 49);

// Rules are numbered from 1 everywhere else, so rule n is entry n - 1. The order is part of the
// logic: the checks below pass 1 for the format, 2 for the length, 4 for Cyrillic and 5 for digits
// and symbols.
const char* const kRules[5] = {
    "· формат ввода: Nick_Name",
    "· допустимая длина никнейма 3-24 символа",
    "· в никнейме запрещены оскорбительные и нецензурные слова",
    "· никнейм должен содержать только латиницу",
    "· запрещено использование цифр и символов",
};

}  // namespace

// Only white space starts a new word, so an underscore does not: "ivan_petrov" gives
// "Ivan_petrov". That is why keyboardClosed capitalises the two halves separately before it joins
// them.
std::string StartViewController::capitalized(const std::string& utf8)
{
    std::u32string s = Decode(utf8);
    bool wordStart = true;
    for (char32_t& c : s) {
        // 0xA0 is the no-break space, which pasted text may contain.
        const bool space = c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == 0xA0;
        c = space ? c : wordStart ? Upper(c) : Lower(c);
        wordStart = space;
    }
    return Encode(s);
}

// Builds all five lines anew on each call, since the highlight is part of the text's attributes. A
// number outside 1 to 5 leaves every line white.
ui::AttributedString StartViewController::rulesText(int rule)
{
    ui::AttributedString text;
    for (int i = 0; i < 5; ++i) {
        ui::TextAttributes attrs;
        const int n = i + 1;
        attrs.foregroundColor = n != rule || n == 3 ? ui::Color::white() : n == 4 ? kRule4 : launcher::kAccent;
        text.append(std::string(kRules[i]) + (i < 4 ? "\n" : ""), attrs);
    }
    return text;
}

// ---- 2. Layout and looks ---------------------------------------------------------------------

StartViewController::StartViewController()
{
    // When the settings can't be loaded, the links keep the values they were declared with.
    if (auto settings = launcher::LoadLauncherSettings())
        urls_ = settings->links;
}

namespace {

constexpr double kMargin = 40;  // points from the screen's sides
constexpr double kLinkSide = 56;
constexpr double kButtonSide = 44;

// The autoresizing mask is switched off here, so each view made this way gets its place from
// constraints, and the caller has to supply them.
template <class T = ui::View>
std::shared_ptr<T> Add(ui::View& parent, const char* name)
{
    auto v = ui::make<T>();
    v->setName(name);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(v);
    return v;
}

std::shared_ptr<ui::Label> Text(ui::View& parent, const char* name, const std::string& text, ui::Font font)
{
    auto l = Add<ui::Label>(parent, name);
    l->setText(text);
    l->setFont(std::move(font));
    l->setTextColor(ui::Color::white());
    return l;
}

void Icon(ui::View& parent, launcher::LauncherIconView::Kind kind, double side)
{
    auto icon = std::make_shared<launcher::LauncherIconView>(kind);
    icon->setTranslatesAutoresizingMaskIntoConstraints(false);
    parent.addSubview(icon);
    ui::LayoutConstraint::activate({icon->centerXAnchor().equalTo(parent.centerXAnchor()),
                                    icon->centerYAnchor().equalTo(parent.centerYAnchor()),
                                    icon->widthAnchor().equalToConstant(side),
                                    icon->heightAnchor().equalToConstant(side)});
}

// The view fills its box less the insets.
void Inset(ui::View& view, ui::View& box, double dx, double dy)
{
    // The right and bottom offsets are negative because they are measured from the box's far
    // edges. With dx 14 the view ends up 28 points narrower than its box.
    ui::LayoutConstraint::activate({view.leftAnchor().equalTo(box.leftAnchor(), dx),
                                    view.rightAnchor().equalTo(box.rightAnchor(), -dx),
                                    view.topAnchor().equalTo(box.topAnchor(), dy),
                                    view.bottomAnchor().equalTo(box.bottomAnchor(), -dy)});
}

void Square(ui::View& view, double side)
{
    ui::LayoutConstraint::activate({view.widthAnchor().equalToConstant(side), view.heightAnchor().equalToConstant(side)});
}

// A tap runs the action, after the press animation when asked.
void OnTap(ui::View& v, std::weak_ptr<ui::ViewController> weak, void (StartViewController::*action)(), bool press)
{
    // The recognizer belongs to the view, so a strong pointer to the view inside its own handler
    // would keep both alive for good.
    std::weak_ptr<ui::View> view = v.shared_from_this();
    v.addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, view, action, press](ui::GestureRecognizer&) {
        // The controller is locked only when the action runs, which may be after the press
        // animation; if it is gone by then, nothing happens. The cast is unchecked, so the weak
        // pointer passed in must come from a StartViewController.
        auto run = [weak, action] {
            if (auto self = std::static_pointer_cast<StartViewController>(weak.lock()))
                (self.get()->*action)();
        };
        auto v = view.lock();
        if (press && v)
            launcher::PressThen(*v, run);
        else
            run();
    }));
}

}  // namespace

void StartViewController::viewDidLoad()
{
    using Kind = launcher::LauncherIconView::Kind;
    ui::View& root = view();
    root.setBackgroundColor(ui::Color::rgb(20, 21, 30));
    const ui::Font fieldFont = ui::Font::named("Montserrat-SemiBold", 15);

    settingsView_ = Add(root, "settingsView");
    Icon(*settingsView_, Kind::Settings, 26);
    nickNameView_ = Add(root, "nickNameView");
    textField1_ = Add<ui::TextField>(*nickNameView_, "textField1");
    textField1_->setFont(fieldFont);
    // The prompt is real text in the field, not a placeholder. Code that reads the nickname
    // therefore has to compare it with kPrompt first.
    textField1_->setText(kPrompt);
    textField1_->setTextColor(ui::Color::white());
    // A narrow window's field: the prompt shrinks to its width.
    textField1_->setAdjustsFontSizeToFitWidth(true);
    textField1_->setDelegate(this);
    Inset(*textField1_, *nickNameView_, 14, 0);
    infoView_ = Add(root, "infoView");
    Icon(*infoView_, Kind::Info, 22);
    errorView_ = Add(root, "errorView");
    textField2_ = Add<ui::TextField>(*errorView_, "textField2");
    textField2_->setFont(fieldFont);
    textField2_->setTextColor(ui::Color::white());
    textField2_->setAdjustsFontSizeToFitWidth(true);
    textField2_->setDelegate(this);
    // The surname field starts hidden with famLabel_ lying over the same area as its caption. A
    // tap on the box runs clickFam, which swaps the two.
    textField2_->setHidden(true);
    Inset(*textField2_, *errorView_, 14, 0);
    famLabel_ = Text(*errorView_, "famLabel", "Фамилия персонажа", fieldFont);
    Inset(*famLabel_, *errorView_, 14, 0);
    playButton_ = Add(root, "playButton");
    auto playTitle = Text(*playButton_, "playTitle", "Играть", ui::Font::named("Montserrat-Bold", 17));
    playTitle->setTextAlignment(ui::TextAlignment::Center);
    Inset(*playTitle, *playButton_, 0, 0);
    for (std::size_t i = 0; i < 3; ++i) {
        rightViews_[i] = Add(root, "rightView");
        rightViews_[i]->setTag(static_cast<int>(i));
        Icon(*rightViews_[i], i == 0 ? Kind::Channel : i == 1 ? Kind::Chat : Kind::Community, 30);
    }
    constraintsView_ = Add(root, "constraintsView");
    constraintsView_->setBackgroundColor(ui::Color{0.145, 0.153, 0.212, 0.61});
    constraintsView_->layer().setBorderWidth(1);
    constraintsView_->layer().setBorderColor(ui::Color{0.714, 0.749, 0.851, 1});
    constraintsView_->setHidden(true);
    constraintsLabel_ = Text(*constraintsView_, "constraintsLabel", "", ui::Font::named("Montserrat-Bold", 12));
    constraintsLabel_->setNumberOfLines(0);
    constraintsLabel_->setAttributedText(rulesText(kNoRule));
    closeView_ = Add(*constraintsView_, "closeView");
    Icon(*closeView_, Kind::Close, 14);

    // The form on the left with the settings button above it, the links down the right
    // side; the rules panel opens between the form and the links, leaving them free.
    Square(*settingsView_, kButtonSide);
    Square(*infoView_, kButtonSide);
    Square(*closeView_, 28);
    // Down the form, measured from the screen's centre: the nickname box spans -78 to -34, the
    // surname box -22 to 22 and the play button 48 to 98. Across a 1000-point window the nickname
    // box spans 40 to 400, the info button 410 to 454, and the rules panel gets 468 to 890.
    ui::LayoutConstraint::activate({
        settingsView_->leftAnchor().equalTo(root.leftAnchor(), kMargin),
        settingsView_->topAnchor().equalTo(root.topAnchor(), 16),
        nickNameView_->leftAnchor().equalTo(root.leftAnchor(), kMargin),
        nickNameView_->widthAnchor().equalTo(root.widthAnchor(), 0.36, 0),
        nickNameView_->heightAnchor().equalToConstant(kButtonSide),
        nickNameView_->centerYAnchor().equalTo(root.centerYAnchor(), -56),
        infoView_->leftAnchor().equalTo(nickNameView_->rightAnchor(), 10),
        infoView_->centerYAnchor().equalTo(nickNameView_->centerYAnchor()),
        errorView_->leftAnchor().equalTo(nickNameView_->leftAnchor()),
        errorView_->topAnchor().equalTo(nickNameView_->bottomAnchor(), 12),
        errorView_->widthAnchor().equalTo(nickNameView_->widthAnchor()),
        errorView_->heightAnchor().equalToConstant(kButtonSide),
        playButton_->leftAnchor().equalTo(nickNameView_->leftAnchor()),
        playButton_->rightAnchor().equalTo(infoView_->rightAnchor()),
        playButton_->topAnchor().equalTo(errorView_->bottomAnchor(), 26),
        playButton_->heightAnchor().equalToConstant(50),
        constraintsView_->leftAnchor().equalTo(infoView_->rightAnchor(), 14),
        constraintsView_->rightAnchor().equalTo(rightViews_[0]->leftAnchor(), -14),
        // Level with the nickname box, or higher where a low window leaves the wrapped
        // rules no room below it.
        constraintsView_->bottomAnchor().lessThanOrEqualTo(root.bottomAnchor(), -16),
        constraintsView_->topAnchor().greaterThanOrEqualTo(root.topAnchor(), 16),
        // The rules under the close cross, across the panel's whole width: a narrow
        // window keeps the longest word on one line.
        constraintsLabel_->leftAnchor().equalTo(constraintsView_->leftAnchor(), 12),
        constraintsLabel_->rightAnchor().equalTo(constraintsView_->rightAnchor(), -12),
        constraintsLabel_->topAnchor().equalTo(closeView_->bottomAnchor(), -2),
        constraintsLabel_->bottomAnchor().equalTo(constraintsView_->bottomAnchor(), -10),
        closeView_->topAnchor().equalTo(constraintsView_->topAnchor(), 4),
        closeView_->rightAnchor().equalTo(constraintsView_->rightAnchor(), -4),
    });
    // Kept out of the list above because its priority must be lowered before it is activated. At
    // 250 it gives way to the panel's top and bottom limits instead of conflicting with them.
    auto level = constraintsView_->topAnchor().equalTo(nickNameView_->topAnchor());
    level->setPriority(250);
    ui::LayoutConstraint::activate({level});
    // The offsets from the centre are -70, 0 and 70, so the 56-point squares stand 14 points
    // apart.
    for (std::size_t i = 0; i < 3; ++i) {
        Square(*rightViews_[i], kLinkSide);
        ui::LayoutConstraint::activate(
            {rightViews_[i]->rightAnchor().equalTo(root.rightAnchor(), -kMargin),
             rightViews_[i]->centerYAnchor().equalTo(root.centerYAnchor(), (static_cast<double>(i) - 1) * 70)});
    }

    // Needs the controller to be owned by a shared_ptr already, which is why the handlers are
    // attached here and not in the constructor.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    OnTap(*closeView_, weak, &StartViewController::closeViewAction, false);
    OnTap(*infoView_, weak, &StartViewController::makeConstraintsView, true);
    OnTap(*errorView_, weak, &StartViewController::clickFam, false);
    OnTap(*settingsView_, weak, &StartViewController::openSettings, true);
    // The play button answers only while armed (see the nickname check).
    OnTap(*playButton_, weak, &StartViewController::playTapped, false);
    // These taps pass an index to openLink, which OnTap can't do because its actions take no
    // argument.
    for (std::size_t i = 0; i < 3; ++i) {
        std::weak_ptr<ui::View> link = rightViews_[i];
        rightViews_[i]->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([weak, link, i](ui::GestureRecognizer&) {
            if (auto v = link.lock())
                launcher::PressThen(*v, [weak, i] {
                    if (auto self = std::static_pointer_cast<StartViewController>(weak.lock()))
                        self->openLink(static_cast<int>(i));
                });
        }));
    }
    playButton_->setBackgroundColor(ui::Color{0, 0, 0, 0});
}

void StartViewController::viewDidLayoutSubviews()
{
    // The radius follows the window: a width of 1100 gives 10 points. It is stored even before the
    // looks exist, because giveLooks reads it later.
    cornerRadius_ = view().bounds().size.width / 110;
    // The gradient and button layers don't resize with their views, so each layout pass fits them
    // again.
    for (const auto& [layer, owner] : fitted_)
        launcher::FitToBounds(*layer, *owner);
    if (looksGiven_)
        for (ui::View* box : {nickNameView_.get(), errorView_.get(), playButton_.get(), infoView_.get()})
            box->layer().setCornerRadius(cornerRadius_);
}

// Adds the layers once, from the first viewDidAppear, because the glows are sized from widths
// known only after layout. Running it twice would stack a second set of layers on every view.
void StartViewController::giveLooks()
{
    looksGiven_ = true;
    const ui::Color white = ui::Color::white(), clear = ui::Color::white(1.0, 0);
    // The second member of each pair is a plain pointer; the view it names is kept alive by this
    // controller's own members.
    fitted_.emplace_back(launcher::AddPanelGradient(*constraintsView_), constraintsView_.get());
    // The settings button: the panel gradient and a glow half its width high.
    fitted_.emplace_back(launcher::AddPanelGradient(*settingsView_), settingsView_.get());
    // With the 44-point button this makes a glow 44 wide and 22 high. Glows are not entered in
    // fitted_, so they keep the size measured here.
    const double settingsWidth = settingsView_->bounds().width();
    launcher::AddBehindContent(*settingsView_, launcher::MakeGlow(white, clear, settingsWidth, settingsWidth / 2));
    fitted_.emplace_back(launcher::AddButtonLook(*playButton_, launcher::kAccent, launcher::kLightBorder),
                         playButton_.get());
    fitted_.emplace_back(launcher::AddButtonLook(*infoView_, launcher::kAccent, launcher::kLightBorder), infoView_.get());
    // The links: the panel gradient and a glow as high as the first link is wide and as
    // wide as the settings button.
    const double linkWidth = rightViews_[0]->bounds().width();
    for (const auto& link : rightViews_) {
        fitted_.emplace_back(launcher::AddPanelGradient(*link), link.get());
        launcher::AddBehindContent(*link, launcher::MakeGlow(white, clear, settingsWidth, linkWidth));
    }
    for (ui::View* box : {nickNameView_.get(), errorView_.get(), playButton_.get(), infoView_.get()})
        box->layer().setCornerRadius(cornerRadius_);
}

void StartViewController::openLink(int tag)
{
    // The tag indexes both the views and the addresses, so anything outside 0 to 2 is dropped
    // first.
    if (tag < 0 || tag > 2)
        return;
    // The highlight moves to the tapped view, behind its icon.
    ui::View& link = *rightViews_[static_cast<std::size_t>(tag)];
    const double side = link.bounds().width();
    // One highlight exists at a time: the old layer has to leave its view before the pointer is
    // replaced, or it would stay there lit.
    if (linkHighlight_)
        linkHighlight_->removeFromSuperlayer();
    linkHighlight_ = launcher::MakeGlow(launcher::kAccent, ui::Color{41 / 255.0, 43 / 255.0, 59 / 255.0, 0}, side, side);
    launcher::AddBehindContent(link, linkHighlight_);
    const std::string& url = urls_[static_cast<std::size_t>(tag)];
    LauncherLog("link " + std::to_string(tag) + ": " + url);
    OpenOutsideLink(url, this);
}

void StartViewController::openSettings()
{
    // The settings screen over the whole start screen; it stores what the player chooses
    // when it closes, and play hands that to the game.
    auto settings = std::make_shared<SettingsViewController>();
    // View controller containment has a fixed order: the child is added first, then its view, and
    // didMoveToParent comes last. The view's frame is set once, from the bounds at this moment.
    addChild(settings);
    settings->view().setFrame(view().bounds());
    view().addSubview(settings->viewRef());
    settings->didMoveToParent(this);
}

void StartViewController::viewDidAppear(bool)
{
    // Both boxes return to the neutral look each time the screen appears.
    setBoxLook(true, false);
    setBoxLook(false, false);
    if (!looksGiven_)
        giveLooks();
    const std::optional<std::string> stored = ui::UserDefaults::standard().string("nickname");
    // A stored nickname is treated as complete, so the surname box is put away. Setting permission
    // to 1 makes textField1EditingEnd leave the letter case alone.
    if (stored && !stored->empty()) {
        surnameCollapsed_ = true;
        errorView_->setHidden(true);
        textField1_->setText(*stored);
        permission = 1;
        // Hiding the box around it is not enough: surnameLabelVisible reads the label's own flag,
        // and playClick refuses while that says visible.
        famLabel_->setHidden(true);
        accessForPlay = 1;
    }
    // The button is armed even without a nickname. A tap then reaches playClick, which shows the
    // player what is missing.
    setPlayArmed(true);
}

bool StartViewController::surnameLabelVisible() const { return famLabel_ && !famLabel_->isHidden(); }
bool StartViewController::rulesShown() const { return constraintsView_ && !constraintsView_->isHidden(); }

// Changes only the text. Opening the panel is left to the caller, so a rule can be cleared while
// the panel stays open.
void StartViewController::showRule(int rule)
{
    highlighted_ = rule;
    constraintsLabel_->setAttributedText(rulesText(rule));
}

// Records the error state along with the colours. The border is drawn in both states; an error
// changes its colour and tints the fill with the accent at 15 percent.
void StartViewController::setBoxLook(bool nicknameBox, bool error)
{
    ui::View& box = nicknameBox ? *nickNameView_ : *errorView_;
    (nicknameBox ? nickInError_ : famInError_) = error;
    box.setBackgroundColor(error ? ui::Color{launcher::kAccent.r, launcher::kAccent.g, launcher::kAccent.b, 0.15} : ui::Color::white(1.0, 0.15));
    box.layer().setBorderWidth(1);
    box.layer().setBorderColor(error ? launcher::kAccent : launcher::kLightBorder);
}

// ---- 3. Filter, check and join ---------------------------------------------------------------------

void StartViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    // The prompt is removed when editing starts, so that typed letters are not added to it.
    if (field.text() == kPrompt)
        field.setText("");
    if (&field == textField2_.get() && surnameLabelVisible())
        famLabel_->setHidden(true);
}

bool StartViewController::shouldChangeCharacters(ui::TextField& field, size_t, size_t, const std::string& replacement)
{
    // An open surname field changes the underscore's status for both fields, since the join will
    // add one itself. "Ivan_" can be typed while the field is hidden; once it is open the
    // underscore breaks rule 5.
    const bool surnameOpen = !textField2_->isHidden();
    if (!surnameOpen)
        accessForSplit = false;
    const bool nicknameField = &field == textField1_.get();
    // Shows the rule, opens the panel and blocks play, but does not reject the edit: the value
    // returned by the method decides that.
    auto refuse = [&](int rule) {
        showRule(rule);
        constraintsView_->setHidden(false);
        accessForPlay = 0;
        setBoxLook(nicknameField, true);
    };
    // Only the incoming text is scanned, not what the field already holds. A deletion brings an
    // empty replacement and passes both scans.
    const std::u32string r = Decode(replacement);
    const bool badChar = std::any_of(r.begin(), r.end(),
                                     [&](char32_t c) { return IsDigit(c) || IsSymbol(c, !surnameOpen) || IsEmoji(c); });
    if (badChar) {
        refuse(5);
        return false;
    }
    // Runs after the symbol test, so a pasted mix such as "Ж1" is reported under rule 5 and not
    // rule 4.
    if (std::any_of(r.begin(), r.end(), IsCyrillic)) {
        refuse(4);
        return false;
    }
    // Counts the text as it stood before this edit. The exact limit of 24 is applied when editing
    // ends.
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
    // The field's own handler runs before keyboardClosed, so the join sees text that is already
    // capitalised, or the prompt if the field was left empty.
    if (&field == textField1_.get())
        textField1EditingEnd();
    else
        textField2EditingEnd();
    // The desktop kit has no keyboard notifications: the keyboard closes with the edit.
    keyboardClosed();
}

bool StartViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Giving up the focus ends the edit, and the checks run from there.
    field.resignFirstResponder();
    return true;
}

void StartViewController::textField1EditingEnd()
{
    if (permission != 1)
        textField1_->setText(capitalized(textField1_->text()));
    // An empty field gets its prompt back, so from here on the prompt stands for "nothing
    // entered".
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
    // The underscore is demanded only after a join has set isSplit. Before that a first name
    // alone, such as "Ivan", passes and is stored, though playClick will still ask for the
    // underscore.
    if (lengthOk && (text.find('_') != std::string::npos || !isSplit)) {
        setBoxLook(true, false);
        showRule(kNoRule);
        accessForPlay = 1;
        ui::UserDefaults::standard().set("nickname", text);
        setPlayArmed(true);
        return;
    }
    constraintsView_->setHidden(false);
    // If the length was fine, the missing underscore is the only other cause, hence rule 1.
    showRule(lengthOk ? 1 : 2);
    setBoxLook(true, true);
    accessForPlay = 0;
    setPlayArmed(false);
}

void StartViewController::textField2EditingEnd()
{
    textField2_->setText(capitalized(textField2_->text()));
    // With nothing typed the caption returns, and with it playClick's refusal for a missing
    // surname.
    if (textField2_->text().empty())
        famLabel_->setHidden(false);
}

void StartViewController::keyboardClosed()
{
    // The join needs both halves, an accepted edit and a surname field that is still open. Hiding
    // that field below also makes sure a later call does not append the surname again.
    if (!accessForSplit || textField2_->isHidden() || textField1_->text().empty() || textField2_->text().empty() ||
        textField1_->text() == kPrompt || joining_)
        return;
    // Hiding the surname field ends its editing, which lands here again.
    joining_ = true;
    // "ivan" and "petrov" become "Ivan_Petrov", 11 characters.
    textField1_->setText(capitalized(textField1_->text()) + "_" + capitalized(textField2_->text()));
    // From now on textField1EditingEnd insists on the underscore, so an edit that removes it is
    // refused.
    isSplit = true;
    famLabel_->setHidden(true);
    surnameCollapsed_ = true;
    errorView_->setHidden(true);
    textField2_->setHidden(true);
    joining_ = false;
    // The length is checked again because two halves that are each short enough can be too long
    // together: 14 + 1 + 12 is 27. The joined text then stays in the field, unstored, and play is
    // refused.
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
    // The field must be visible before it is asked to take the focus.
    textField2_->setHidden(false);
    textField2_->becomeFirstResponder();
}

void StartViewController::closeViewAction()
{
    // Clears the error colours and the highlighted rule only. accessForPlay is left as it was, so
    // closing the panel does not lift a refusal.
    setBoxLook(true, false);
    setBoxLook(false, false);
    constraintsView_->setHidden(true);
    showRule(kNoRule);
}

void StartViewController::playTapped()
{
    if (!playEnabled())
        return;
    // The press animation may outlast the screen, so its callback holds only a weak pointer.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    launcher::PressThen(*playButton_, [weak] {
        if (auto self = std::static_pointer_cast<StartViewController>(weak.lock()))
            self->playClick();
    });
}

// The info button toggles the panel and leaves the highlight and the boxes' colours as they are,
// unlike the close button.
void StartViewController::makeConstraintsView() { constraintsView_->setHidden(!constraintsView_->isHidden()); }

// ---- 4. Play and the settings JSON -------------------------------------------------------------------

void StartViewController::playClick()
{
    const std::string t = textField1_->text();
    // An empty field, as during an edit, is ignored without showing a rule.
    if (t.empty())
        return;
    const bool hasUnderscore = t.find('_') != std::string::npos;
    // The final gate, which repeats the field checks because a tap can arrive in any state of the
    // form. Both boxes turn to the error look, whichever condition failed.
    if (t == kPrompt || surnameLabelVisible() || accessForPlay == 0 || !hasUnderscore) {
        setBoxLook(true, true);
        setBoxLook(false, true);
        // A missing underscore is reported first. A name that has one but was refused, for example
        // for its length, gets rule 2.
        showRule(hasUnderscore ? 2 : 1);
        constraintsView_->setHidden(false);
        return;
    }
    LauncherLog("user: " + ui::UserDefaults::standard().string("nickname").value_or(""));
    ::ViewController::nickName = t;
    ::ViewController::settingsJSON = CurrentSettingsJson();
    // The nickname and settings above are static members, filled in before the game's controller
    // is created below.
    ui::Window* window = UIApplication::shared().firstWindow();
    if (!window) {
        LauncherLog("start screen: no window to start the game in");
        return;
    }
    // Replacing the root may drop the window's last reference to this controller. The local
    // pointer keeps it alive for the view() call that follows.
    auto keep = shared_from_this();
    window->setRootViewController(std::make_shared<::ViewController>());
    view().removeFromSuperview();
}

// std::get throws if the result holds another alternative than a string, so the false argument and
// the string type here have to be changed together.
std::string CurrentSettingsJson()
{
    // The settings screen's dictionary turned into the record the native game reads,
    // or the default settings text: never the dictionary itself (its keys are the app's).
    return std::get<std::string>(SettingsViewController::currentSettingsJson(false));
}
