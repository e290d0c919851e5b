// The login screen's answers, hand-over and flows.
// Sections: 1. making and showing  2. server answers  3. hand-over to the character
//           choice  4. sending  5. PIN pad  6. back actions and keyboard
//           7. text fields  8. auto-login switch and help  9. registration with the router
// The elements and view layouts are in AuthorizationViews.cpp.

#include "app/account/AuthorizationViewController.h"

#include <algorithm>
#include <cmath>

#include "app/account/CaptchaViewController.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/ClosureSleeve.h"
#include "app/shell/ui/ListCells.h"
#include "platform/ui/Control.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Switch.h"
#include "platform/ui/UserDefaults.h"
#include "platform/ui/VisualEffectView.h"
#include "src/core/DebugLog.h"

using GUIID = GUIManager::GUIID;

namespace {

// Must stay equal to kAuthPinCellId in AuthorizationViews.cpp, under which the cell class is
// registered; cellForItem dequeues by this one.
constexpr const char* kAuthPadCellId = "PinCodeCollectionCell";
// Marks a key whose tap action is already in place (cells are reused).
constexpr int kAuthKeyWired = 0x50494E;
// Used for typed input and for the cut when editing ends. appendPinDigit and the start of that cut
// use the literals 3 and 5 instead, so a new PIN length has to change those as well.
constexpr size_t kAuthPinLength = 4;
constexpr size_t kAuthRecoveryCodeLength = 6;

// Characters as the platform counts them (UTF-16 units).
size_t AuthUtf16Length(const std::string& utf8)
{
    // Skips UTF-8 continuation bytes and counts lead bytes: one unit each, or two for a four-byte
    // sequence, which is a surrogate pair in UTF-16. "Код1" is 7 bytes and gives 4; a single emoji
    // of 4 bytes gives 2.
    size_t n = 0;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = (unsigned char)utf8[i];
        if ((c & 0xC0) == 0x80)
            continue;
        n += c >= 0xF0 ? 2 : 1;
    }
    return n;
}

}  // namespace

// ---- 1. making and showing ----

AuthorizationViewController::AuthorizationViewController(const std::string& json) : RegistrationViewController(json)
{
    // The elements have to exist before viewDidLoad, which dereferences the fields and the pad.
    // Later methods only place, hide or remove them.
    makeAuthorizationElements();
    helpAutoJoin = std::make_shared<AutoJoinHelp>();
    std::string error;
    // p and lk are taken over only from a message that decoded completely. p later decides in
    // layoutEnterPasswordUI whether the password recovery link is visible.
    data = MailIsConnectedResposne::decode(json, &error);
    if (data) {
        isMailConnected = data->p;
        isSocialNetworksConneted = data->lk;
    } else {
        // Without them the account is taken as having no e-mail and no linked networks.
        DebugLog("[Debug]: login: opening message refused: %s\n", error.c_str());
    }
}

AuthorizationViewController::~AuthorizationViewController() = default;

void AuthorizationViewController::viewDidLoad()
{
    RegistrationViewController::viewDidLoad();
    for (const auto& f : {enterPasswordTextField, codeRecoveryTextField, newPasswordTextField,
                          repeatNewPasswordTextField, pinCodeTextField})
        f->setDelegate(this);
    pinCodeCollectionView->setDataSource(this);
    pinCodeCollectionView->setCollectionDelegate(this);
    // Written on every load, also with the empty list of a refused opening message, so the stored
    // value follows this account and not an earlier one.
    ui::UserDefaults::standard().set(kLinkedNetworksKey, isSocialNetworksConneted);
    auto tap = std::make_shared<ui::TapGestureRecognizer>([this](ui::GestureRecognizer& g) {
        if (g.state() == ui::GestureState::Ended)
            dismissKeyboard();
    });
    tap->setName("dismissKeyboard");
    // Controls keep their own taps (as on the platform): a tap that starts on a button,
    // a field or the switch is theirs, not the keyboard's.
    tap->setCancelsTouchesInView(false);
    // Climbs from the touched view through its parents, so a touch on a label inside a button
    // still finds the button and is declined. A touch that reaches the root without meeting a
    // control is accepted and ends the editing.
    tap->shouldReceiveTouch = [](ui::GestureRecognizer&, const ui::Touch& touch) {
        for (ui::View* v = touch.view; v; v = v->superview())
            if (dynamic_cast<ui::Control*>(v))
                return false;
        return true;
    };
    view().addGestureRecognizer(tap);
    pinCodeCollectionView->setUserInteractionEnabled(true);
}

// Brings the screen to the password view on every appearance, with layout back at 0. Leftovers of
// the recovery view go first, then the registration's own choices are hidden, and only then are
// the password elements placed.
void AuthorizationViewController::viewWillAppear(bool animated)
{
    RegistrationViewController::viewWillAppear(animated);
    setupAuthorizationMainUI();
    hideMethodChoice();
    layoutEnterPasswordUI();
    leaveEnterPasswordUI();
    pinCodeCollectionView->setDataSource(this);
    pinCodeCollectionView->setCollectionDelegate(this);
}

void AuthorizationViewController::viewDidLayoutSubviews()
{
    RegistrationViewController::viewDidLayoutSubviews();
    fitForgetButton();
    fitHelpBox();
}

// Shortens the box and its text by the same amount when the text needs less than its share. On a
// view 400 high the share is 100: a text of 60 needs 60 + 24 = 84, so both constants become -16. A
// text of 90 needs 114, and the cap at 0 keeps the box at 100.
void AuthorizationViewController::fitHelpBox()
{
    // A tablet's box, under a larger text, keeps its share.
    if (!isPhoneLayout() || !helpBoxHeight_ || !helpBoxHeight_->isActive() || !helpTextHeight_ ||
        !helpTextHeight_->isActive())
        return;
    const double share = view().bounds().height() * helpBoxHeight_->multiplier();
    const double text = std::ceil(helpLabel->sizeThatFits({helpLabel->bounds().width(), 1e6}).height);
    const double shorten = std::min(0.0, text + 2 * kHelpBoxMargin - share);
    bool changed = false;
    // This runs inside a layout pass and asks for another one, so the tolerance is what ends the
    // cycle: the next pass computes the same value and changes nothing.
    for (ui::LayoutConstraint* c : {helpBoxHeight_.get(), helpTextHeight_.get()})
        if (std::abs(c->constant() - shorten) > 0.01) {
            c->setConstant(shorten);
            changed = true;
        }
    if (changed)
        view().setNeedsLayout();
}

// Finds the width the link's title needs at its least size and adds what the proportional width
// lacks. The constraint is inactive while the link is not on the card, and then there is nothing
// to fit.
void AuthorizationViewController::fitForgetButton()
{
    if (!forgetWidth_ || !forgetWidth_->isActive())
        return;
    ui::Label& title = forgetButton->titleLabel();
    // The smaller of the two sizes keeps the scale at 1 or below. A 14 point title with a least
    // size of 10 gets 10 / 14, about 0.71; a title already below the least size keeps its own.
    const double least = std::min(title.font().size, leastReadableSize());
    title.setMinimumScaleFactor(least / title.font().size);
    const double share = view().bounds().width() * forgetWidth_->multiplier();
    // The title is one run in the label's font.
    const double need = std::ceil(
        ui::MeasureText(ui::AttributedString(title.text()), title.font().withSize(least), 0, 1, ui::LineBreakMode::Clip)
            .width);
    // On a view 800 wide the share is 800 * 0.1719 = 137.5. A title needing 160 widens the link by
    // 22.5; one needing 120 gives 0, so the link is never narrower than its share.
    const double widen = std::max(0.0, need - share);
    if (std::abs(forgetWidth_->constant() - widen) > 0.01) {
        forgetWidth_->setConstant(widen);
        view().setNeedsLayout();
    }
}

// A null parent means the screen has been taken out of its container. The character choice is
// presented over this screen and not part of its view, so it has to be dismissed separately.
void AuthorizationViewController::didMoveToParent(ui::ViewController* parent)
{
    RegistrationViewController::didMoveToParent(parent);
    if (!parent && presentedViewController())
        dismiss(false);
}

bool AuthorizationViewController::regularWidth() const
{
    return traitCollection().horizontal == ui::SizeClass::Regular;
}

// ---- 2. server answers ----

void AuthorizationViewController::receiveJSON(const std::string& json)
{
    // The server's answers hold verdicts and channels, never what the player typed.
    DebugLog("[Debug]: login: %s\n", json.substr(0, 256).c_str());
    std::string error;
    const auto packet = IncomingPacket::decode(json, &error);
    if (!packet) {
        DebugLog("[Error]: login: answer refused: %s\n", error.c_str());
        return;
    }
    // What an accepted answer means depends on layout, so each set-up method must store its own
    // value there. After a recovery code, 0 opens the new-password view; in the other views it
    // closes the screen. An unknown t changes nothing.
    switch (packet->t) {
    case 0:
        if (layout == kRecoveryCodeView)
            setupNewPasswordUI();
        else
            GUIManager::shared().closeInterface(guiId);
        break;
    case 1:
        setupPinCodeUI();
        break;
    case 2:
        setupAuthCodeUI();
        break;
    case 3:
        handOverToCharacterChoice(json);
        break;
    case 4: {
        // The same text is decoded a second time because IncomingPacket reads only t. If m is
        // missing, the answer is dropped and the shown text stays.
        const auto forget = ForgetPasswordIncoming::decode(json, &error);
        if (!forget) {
            DebugLog("[Error]: login: recovery answer refused: %s\n", error.c_str());
            return;
        }
        showRecoveryCodeText(forget->m);
        break;
    }
    default:
        break;
    }
}

void AuthorizationViewController::showRecoveryCodeText(int64_t m)
{
    // A channel without a text returns before anything is touched. Otherwise both views are
    // unhidden as well, since backToEnterPassword hides them and setupRecoveryCodeUI places them
    // without showing them again.
    const auto text = RecoveryCodeText(m);
    if (!text)
        return;
    ui::TextAttributes a;
    a.paragraph = ui::ParagraphStyle{};
    textRecoveryCodeLabel->setAttributedText(ui::AttributedString(*text, a));
    textRecoveryCodeLabel->setHidden(false);
    backgroundTextRecoveryCodeLabel->setHidden(false);
}

// ---- 3. hand-over to the character choice ----

void AuthorizationViewController::handOverToCharacterChoice(const std::string& json)
{
    // The new screen is built from the whole answer, not only its t, and is moved to its gender
    // step before it is presented, so no earlier step is seen.
    auto screen = std::make_shared<RegistrationViewController>(json);
    const std::string accepted = IncomingPacket{0}.encode();
    screen->layer = 3;
    screen->startOriginalButton->setHidden(true);
    screen->startButton->setHidden(false);
    // At step 3 an accepted answer takes the card away and lays out the gender step.
    screen->receiveJSON(accepted);
    present(screen, false);
    std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
    std::weak_ptr<ui::ViewController> weakScreen = screen;
    // The action is stored in a button that the presented screen owns. Holding that screen
    // strongly here would make it keep itself alive, so both screens are captured weakly and the
    // tap does nothing once either is gone.
    UIControl::action(*screen->startButton, ui::kTouchUpInside, [weakSelf, weakScreen] {
        auto self = std::dynamic_pointer_cast<AuthorizationViewController>(weakSelf.lock());
        auto chosen = std::dynamic_pointer_cast<RegistrationViewController>(weakScreen.lock());
        if (self && chosen)
            self->continueWithChosenSkin(*chosen);
    });
}

// Runs on the login screen but reads the choice from the presented one. The index is checked at
// both ends before use, because the player can tap start with nothing chosen; the screen then
// stays open.
void AuthorizationViewController::continueWithChosenSkin(RegistrationViewController& screen)
{
    if (screen.currentId < 0 || (size_t)screen.currentId >= screen.currentArraySkin.size())
        return;  // no gender confirmed: no skin to send
    // Posts the skin and closes id 38, which is this screen.
    screen.sendTrySkin(screen.currentArraySkin[(size_t)screen.currentId], 5);
    screen.dismiss(false);
}

// ---- 4. sending ----

void AuthorizationViewController::postLogin(const std::string& json)
{
    // Passwords and codes travel in the text; only the refusal is logged, without it.
    PostJsonToGame(guiId, json);
}

void AuthorizationViewController::playButtonTouched()
{
    // An empty password sends nothing. Otherwise autoPlay, kept up to date by
    // valueChangedWithTarget, travels with the password as r.
    const std::string password = enterPasswordTextField->text();
    if (password.empty())
        return;
    postLogin(AuthResponseTryLogin{6, password, autoPlay}.encode());
}

void AuthorizationViewController::sendPinCode()
{
    const std::string pin = pinCodeTextField->text();
    if (pin.empty())
        return;
    postLogin(CodePacket{8, pin, 1}.encode());
}

void AuthorizationViewController::sendAuthCode()
{
    const std::string code = authCodeTextField->text();
    if (code.empty())
        return;
    postLogin(CodePacket{8, code, 2}.encode());
}

void AuthorizationViewController::sendRecoveryCode()
{
    const std::string code = codeRecoveryTextField->text();
    if (code.empty())
        return;
    postLogin(CodePacket{8, code, 0}.encode());
}

void AuthorizationViewController::sendNewPassword()
{
    // Sends the field as it stands, without a check here. The rules are applied in
    // checkNewPassword, which switches the confirm button that leads to this method.
    postLogin(CodePacket{8, newPasswordTextField->text(), 4}.encode());
}

void AuthorizationViewController::forgetPinCodeTapped() { postLogin(ForgetPasswordResponse{7, 1}.encode()); }

// ---- 5. PIN pad ----

std::shared_ptr<ui::CollectionViewCell> AuthorizationViewController::cellForItem(ui::CollectionView& pad,
                                                                                 ui::IndexPath path)
{
    auto cell = std::dynamic_pointer_cast<PinCodeCollectionCell>(pad.dequeueReusableCell(kAuthPadCellId, path));
    if (!cell)
        return std::make_shared<ui::CollectionViewCell>();
    const int row = path.item();
    // Items 0 to 8 become the digits 1 to 9 and item 9 becomes 0, giving the usual phone order
    // with the zero last. The number must be set before configure() and before the key's name is
    // built from it.
    cell->number = row >= 0 && row < 9 ? row + 1 : 0;
    cell->configure();
    cell->setName("pinKey" + std::to_string(cell->number));
    // One action per key however often the pad asks for its cells; it reads the digit the
    // key shows at the tap.
    if (cell->numberButton->tag() != kAuthKeyWired) {
        cell->numberButton->setTag(kAuthKeyWired);
        std::weak_ptr<ui::ViewController> weakSelf = weak_from_this();
        std::weak_ptr<PinCodeCollectionCell> weakKey = cell;
        UIControl::action(*cell->numberButton, ui::kTouchUpInside, [weakSelf, weakKey] {
            auto self = std::dynamic_pointer_cast<AuthorizationViewController>(weakSelf.lock());
            auto key = weakKey.lock();
            if (self && key)
                self->appendPinDigit(*key);
        });
    }
    return cell;
}

// Keys are fixed shares of the pad, which does not scroll, so the rows must fit. Four keys of
// 0.268 exceed the width, leaving at most three in a row and four rows for ten digits. On a pad
// 180 high a key is 37.3 high: four rows and three gaps of 10 take 179.1.
std::optional<ui::Size> AuthorizationViewController::sizeForItem(ui::CollectionView& pad, ui::IndexPath)
{
    const ui::Size s = pad.frame().size;
    return ui::Size{s.width * 0.26779661016, s.height * 0.20708446866};
}

std::optional<double> AuthorizationViewController::minimumLineSpacing(ui::CollectionView&, int)
{
    return regularWidth() ? 10 : 7.5;
}

// Checks the length itself before adding a digit: "123" has 3 units and becomes "1234", while
// "1234" is already over the limit of 3 and the tap is ignored.
void AuthorizationViewController::appendPinDigit(PinCodeCollectionCell& cell)
{
    const std::string text = pinCodeTextField->text();
    if (AuthUtf16Length(text) > 3)
        return;
    pinCodeTextField->setText(text + std::to_string(cell.number));
}

void AuthorizationViewController::deleteChar()
{
    std::string text = pinCodeTextField->text();
    if (text.empty())
        return;
    // Steps back over continuation bytes to the start of the last character, so that a multi-byte
    // character goes as a whole. For "1é", bytes 31 C3 A9, cut moves from 2 to 1 and "1" remains.
    size_t cut = text.size() - 1;
    while (cut > 0 && ((unsigned char)text[cut] & 0xC0) == 0x80)
        --cut;
    text.erase(cut);
    pinCodeTextField->setText(text);
}

// ---- 6. back actions and keyboard ----

void AuthorizationViewController::backToEnterPassword()
{
    // The way back from the PIN and authenticator views. The PIN view replaces the help text, so
    // it is restored here; layoutEnterPasswordUI does not set it. That call also decides the
    // visibility of forgetButton anew, overriding the hiding below.
    helpLabel->setText(kPasswordHelpText);
    forgetButton->setHidden(true);
    forgetPinCode->setHidden(true);
    forgetPinCode->removeFromSuperview();
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{backAuthCodeButton, authCodeLabel,
                                                                          authCodeTextField, confirmAuthCodeButton})
        v->removeFromSuperview();
    removePinCodeUI();
    backPinCodeButton->setHidden(true);
    layoutEnterPasswordUI();
    helpLabel->setHidden(false);
    helpLabelBackground->setHidden(false);
    backgroundTextRecoveryCodeLabel->setHidden(true);
    textRecoveryCodeLabel->setHidden(true);
}

// The way back from the recovery view, which hides the help but keeps its text.
// layoutEnterPasswordUI also sets layout to 0, so the next accepted answer closes the screen
// instead of opening the new-password view.
void AuthorizationViewController::goToEnterPasswordUI()
{
    helpLabelBackground->setHidden(false);
    helpLabel->setHidden(false);
    hideMethodChoice();
    layoutEnterPasswordUI();
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{
             codeRecoveryLabel, backRecoveryCodeButton, backgroundTextRecoveryCodeLabel, codeRecoveryTextField,
             confirmRecoveryButton})
        v->removeFromSuperview();
}

void AuthorizationViewController::dismissKeyboard()
{
    if (auto* w = view().window())
        if (auto* r = w->firstResponder())
            r->resignFirstResponder();
}

// ---- 7. text fields ----

bool AuthorizationViewController::isLoginField(const ui::TextField& field) const
{
    return &field == enterPasswordTextField.get() || &field == codeRecoveryTextField.get() ||
           &field == newPasswordTextField.get() || &field == repeatNewPasswordTextField.get() ||
           &field == pinCodeTextField.get();
}

bool AuthorizationViewController::shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                                         const std::string& replacement)
{
    if (!isLoginField(field))
        return RegistrationViewController::shouldChangeCharacters(field, location, length, replacement);
    const std::string& text = field.text();
    // location and length are byte offsets here. Subtracting only after location is known to be in
    // range keeps the unsigned difference from wrapping; a range outside the text is refused.
    if (location > text.size() || length > text.size() - location)
        return false;
    const std::string result = text.substr(0, location) + replacement + text.substr(location + length);
    // Codes are judged by the whole resulting text, so pasting over a selection works: with
    // "123456" and three characters selected, up to three may replace them.
    if (&field == codeRecoveryTextField.get())
        return AuthUtf16Length(result) <= kAuthRecoveryCodeLength;
    if (&field == pinCodeTextField.get())
        return AuthUtf16Length(result) <= kAuthPinLength;
    // Password fields are judged by the inserted part alone, and deleting is always allowed. The
    // euro sign needs its own test because it exists in Windows-1251 and canEncode would not be
    // the one to stop it.
    if (replacement.empty())
        return true;
    if (replacement.find('$') != std::string::npos || replacement.find("€") != std::string::npos)
        return false;
    return ui::cp1251::canEncode(replacement);
}

bool AuthorizationViewController::textFieldShouldReturn(ui::TextField& field)
{
    if (!isLoginField(field))
        return RegistrationViewController::textFieldShouldReturn(field);
    field.resignFirstResponder();
    return true;
}

void AuthorizationViewController::textFieldDidBeginEditing(ui::TextField& field)
{
    if (!isLoginField(field)) {
        RegistrationViewController::textFieldDidBeginEditing(field);
        return;
    }
    field.layer().setBorderColor(ui::Color::rgb(149, 158, 184));
    field.layer().setBorderWidth(1.4);
}

void AuthorizationViewController::textFieldDidEndEditing(ui::TextField& field)
{
    if (!isLoginField(field)) {
        RegistrationViewController::textFieldDidEndEditing(field);
        return;
    }
    field.resignFirstResponder();
    field.layer().setBorderWidth(0);
    if (&field == newPasswordTextField.get() || &field == repeatNewPasswordTextField.get())
        checkNewPassword(field);
    // Cuts a PIN that got past the typing limit to four units, moving by whole UTF-8 sequences:
    // "12345" stops at i = 4 and leaves "1234". The min guards against a last sequence shorter
    // than its lead byte announces.
    if (&field == pinCodeTextField.get() && AuthUtf16Length(field.text()) >= 5) {
        std::string text = field.text();
        size_t units = 0, i = 0;
        while (i < text.size() && units < kAuthPinLength) {
            const unsigned char c = (unsigned char)text[i];
            const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
            units += len == 4 ? 2 : 1;
            i += len;
        }
        field.setText(text.substr(0, std::min(i, text.size())));
    }
}

bool AuthorizationViewController::isValidNewPassword(const std::string& text)
{
    const size_t n = AuthUtf16Length(text);
    return n >= 5 && n <= 15 && isAllowedPasswordCharacters(text);
}

// The first field only records whether its text is valid. The repeat field compares both texts,
// combines that with the recorded result and switches the confirm button, so two equal but too
// short passwords leave it disabled.
void AuthorizationViewController::checkNewPassword(ui::TextField& field)
{
    if (&field == newPasswordTextField.get()) {
        isNewPasswordValid = isValidNewPassword(field.text());
        return;
    }
    isNewRepeatPasswordValid = repeatNewPasswordTextField->text() == newPasswordTextField->text();
    const bool enable = isNewRepeatPasswordValid && isNewPasswordValid;
    confirmNewPasswordButton->setEnabled(enable);
    DebugLog(enable ? "confirmNewPasswordButton is enabled\n" : "confirmNewPasswordButton is disabled\n");
}

// ---- 8. auto-login switch and help ----

void AuthorizationViewController::valueChangedWithTarget(ui::Switch& sender)
{
    // The value is kept as 1 or 0 because it is sent as r. The grey for off is the one
    // makeAuthorizationElements starts with, and the redraw is requested since thumbTintColor is a
    // plain field.
    const bool on = sender.isOn();
    autoPlay = on ? 1 : 0;
    autoPlaySwitch->thumbTintColor = on ? ui::Color::rgb(226, 49, 12) : ui::Color::rgb(144, 153, 178);
    autoPlaySwitch->setNeedsDisplay();
}

void AuthorizationViewController::showHelpAutoJoin()
{
    ui::View& root = view();
    // The blur is added before the pop-up so that it lies under it, and its mask makes it follow
    // the view's size. On a phone view of 800 x 400 the pop-up is 240 x 240.
    auto blur = ui::make<ui::VisualEffectView>(ui::BlurStyle::Dark);
    blur->setName("autoJoinBlur");
    blur->setFrame(root.bounds());
    blur->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    root.addSubview(blur);
    // shared_from_this() needs an owning shared_ptr, which does not exist yet in the constructor,
    // so the delegate is set when the pop-up is opened.
    helpAutoJoin->delegate = std::dynamic_pointer_cast<AutoJoinDelegate>(shared_from_this());
    helpAutoJoin->removeFromSuperview();
    root.addSubview(helpAutoJoin);
    ui::LayoutConstraint::activate({
        helpAutoJoin->centerXAnchor().equalTo(root.centerXAnchor()),
        helpAutoJoin->centerYAnchor().equalTo(root.centerYAnchor()),
        helpAutoJoin->heightAnchor().equalTo(root.heightAnchor(), isPhoneLayout() ? 0.6 : 0.25, 0),
        helpAutoJoin->widthAnchor().equalTo(root.widthAnchor(), 0.3, 0),
    });
}

// ---- 9. registration with the router ----

void RegisterLoginScreens()
{
    GUIManager::registerScreen("AuthorizationViewController",
                               [](const std::string& json, const GUIManager::ScreenChoice&) {
                                   return std::make_shared<AuthorizationViewController>(json);
                               });
    RegisterCaptchaScreen();
}
