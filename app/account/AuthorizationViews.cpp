// The login screen's elements and view layouts.
// Sections: 1. element kinds  2. making the elements  3. card set-up
//           4. password view  5. recovery-code view  6. new-password view  7. PIN view
//           8. authenticator-code view  9. removals
// W and H are the width and height of the screen's view; phone layout: its vertical size
// class is compact; narrow screen: its horizontal size class is compact. The card's
// elements are in TypicalViewController.cpp.

#include "app/account/AuthorizationViewController.h"

#include "app/shell/ui/ListCells.h"
#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Switch.h"

namespace {

// ---- 1. element kinds ----

const ui::Color kAuthGreyText{0.541, 0.573, 0.667, 1};
// Shared by the text fields and the delete key, which stand side by side in the PIN view and
// should look like one row.
const ui::Color kAuthFieldBackground = ui::Color::rgb(76, 78, 92);
// The same grey is written out in valueChangedWithTarget for the off position. Change both, or the
// thumb's colour after switching off differs from the one it started with.
const ui::Color kAuthSwitchOff = ui::Color::rgb(144, 153, 178);
// Registers the pad's cell class. cellForItem dequeues with its own copy of this string,
// kAuthPadCellId, so the two must remain equal.
constexpr const char* kAuthPinCellId = "PinCodeCollectionCell";

// Every element made here is laid out by constraints, so the translation of its autoresizing mask
// is turned off; otherwise the mask's own constraints would compete with the ones the view layouts
// add.
template <class T>
std::shared_ptr<T> AuthElement(const char* name)
{
    auto v = ui::make<T>();
    v->setName(name);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// The size is a parameter because the new-password placeholders are made again at 10 points on a
// narrow screen; fields start at 14.
ui::AttributedString AuthPlaceholder(const std::string& text, double size)
{
    return ui::AttributedString(text, ui::TextAttributes(ui::Font::named("Montserrat-Regular", size), kAuthGreyText));
}

std::shared_ptr<ui::TextField> AuthField(const char* name, const std::string& placeholder, double inset)
{
    auto f = AuthElement<ui::TextField>(name);
    f->setBackgroundColor(kAuthFieldBackground);
    f->layer().setCornerRadius(7);
    f->setClipsToBounds(true);
    f->setTextAlignment(ui::TextAlignment::Natural);
    // An empty view on the left, as wide as the inset, keeps the text off the rounded edge. Its
    // height of 10 has no visible effect.
    f->setLeftView(ui::make<ui::View>(ui::Rect{0, 0, inset, 10}));
    f->setTextColor(kAuthGreyText);
    f->setAttributedPlaceholder(AuthPlaceholder(placeholder, 14));
    return f;
}

// Choosing the number pad affects the keyboard only. The length limits of the PIN and the recovery
// code are kept in shouldChangeCharacters, not here.
std::shared_ptr<ui::TextField> AuthCodeField(const char* name, const char* placeholder)
{
    auto f = AuthField(name, placeholder, 20);
    f->keyboardType = ui::KeyboardType::NumberPad;
    return f;
}

// Both recovery links are made here and may shrink to fit their width. forgetButton alone gets a
// least scale and extra width, in fitForgetButton, which reads the label font set below.
std::shared_ptr<ui::Button> AuthLink(const char* name, const char* text)
{
    auto b = AuthElement<ui::Button>(name);
    const ui::Font font = ui::Font::named("Montserrat-SemiBold", 14);
    ui::TextAttributes a(font, kAuthGreyText);
    a.underline = ui::UnderlineStyle::Single;
    b->setAttributedTitle(ui::AttributedString(text, a));
    // The label's own font is the title's, so that its least size is the title's.
    b->titleLabel().setFont(font);
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setTitleColor(ui::Color::rgb(132, 139, 162));
    return b;
}

// enabled is the starting state. The new-password button starts disabled and waits for
// checkNewPassword; the other three start enabled, and their senders ignore an empty field
// instead.
std::shared_ptr<ui::Button> AuthConfirm(const char* name, bool enabled)
{
    auto b = AuthElement<ui::Button>(name);
    b->setTitle("ПОДТВЕРДИТЬ");
    b->setTitleColor(ui::Color::white());
    b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
    b->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->layer().setCornerRadius(7);
    b->setClipsToBounds(true);
    b->setBackgroundImage(ui::Image::named("redButtonBackground"));
    b->setEnabled(enabled);
    return b;
}

// The view layouts give a back button a leading edge, a top and a height but no width, so the
// title and arrow decide how wide it is.
std::shared_ptr<ui::Button> AuthBack(const char* name)
{
    auto b = AuthElement<ui::Button>(name);
    b->setTitle("Вернуться");
    // At the confirm buttons' title size, never shrunk: the button takes the width its
    // arrow and title ask for, both from its leading edge.
    b->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 13));
    b->setTitleColor(ui::Color{0.518, 0.545, 0.635, 1});
    b->setImage(ui::Image::named("arrowForBack"));
    b->imageView().setTransform(ui::AffineTransform::scale(0.5, 0.6));
    b->setContentHorizontalAlignment(ui::ContentHorizontalAlignment::Left);
    return b;
}

// A caption may shrink to its width, because the layouts give captions a fixed share of the view:
// 0.24 of a view 800 wide is 192 points.
std::shared_ptr<ui::Label> AuthCaption(const char* name, const char* text, double size)
{
    auto l = AuthElement<ui::Label>(name);
    l->setText(text);
    l->setTextColor(ui::Color::white());
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

// The recovery text: an attributed text whose only attribute is its paragraph style, so
// the label's font and colour apply and the paragraph's natural alignment wins over the
// label's own.
ui::AttributedString AuthRecoveryText(const std::string& text)
{
    ui::TextAttributes a;
    a.paragraph = ui::ParagraphStyle{};
    return ui::AttributedString(text, a);
}

// Adds the element (moved to the top when already there); constraints it had go with
// its old place.
void AuthPlace(ui::View& parent, const std::shared_ptr<ui::View>& v)
{
    // The first layout calls this for elements that have no parent yet, so it relies on
    // removeFromSuperview doing nothing then. Constraints are added after this call; any set
    // before it would be lost for a view that was already placed.
    v->removeFromSuperview();
    parent.addSubview(v);
}

// Takes views whether or not they are on the card at the moment, which lets a set-up method clear
// the leftovers of several possible earlier views without asking which one was shown. The elements
// themselves live on in the controller's members.
void AuthRemove(std::initializer_list<std::shared_ptr<ui::View>> views)
{
    for (const auto& v : views)
        v->removeFromSuperview();
}

using AuthC = ui::LayoutConstraint;

}  // namespace

// ---- 2. making the elements ----

void AuthorizationViewController::makeAuthorizationElements()
{
    using A = AuthorizationViewController;
    // Binds a button to a member function. The elements are made in the constructor, where
    // weak_from_this() is still empty, so the action holds a plain this; cellForItem, which runs
    // later, captures weakly instead.
    auto act = [this](const std::shared_ptr<ui::Button>& b, void (A::*m)()) {
        b->addAction(ui::kTouchUpInside, [this, m](ui::Control&) { (this->*m)(); });
    };

    enterPasswordTextField = AuthField("enterPasswordTextField", "Введите пароль", 20);
    enterPasswordTextField->setSecureTextEntry(true);

    helpLabel = AuthElement<ui::Label>("helpLabel");
    helpLabel->setTextColor(ui::Color::white());
    helpLabel->setFont(ui::Font::named("Montserrat-Regular", 12));
    // Zero means no limit on lines. fitHelpBox depends on it when it measures how high the text
    // becomes at the label's width.
    helpLabel->setNumberOfLines(0);
    helpLabel->setTextAlignment(ui::TextAlignment::Left);
    helpLabel->layer().setCornerRadius(7);
    helpLabel->setClipsToBounds(true);
    helpLabel->setText(kPasswordHelpText);
    helpLabel->sizeToFit();
    // A sibling of the help label, not its parent. Hiding, removing and resizing therefore have to
    // be done for both, as the flows and fitHelpBox do.
    helpLabelBackground = AuthElement<ui::View>("helpLabelBackground");
    helpLabelBackground->setBackgroundColor(ui::Color::rgb(119, 121, 138, 0.3));
    helpLabelBackground->layer().setCornerRadius(7);

    // The two links do different things: this one opens the recovery view, which sends the request
    // itself, while the PIN link only sends a request and leaves the PIN view standing.
    forgetButton = AuthLink("forgetButton", "Восстановить пароль");
    act(forgetButton, &A::setupRecoveryCodeUI);
    forgetPinCode = AuthLink("forgetPinCode", "Восстановить пин-код");
    act(forgetPinCode, &A::forgetPinCodeTapped);

    autoEnterLabel = AuthCaption("autoEnterLabel", "Авто-вход", 14);
    informationButton = AuthElement<ui::Button>("informationButton");
    informationButton->setBackgroundImage(ui::Image::named("info"));
    act(informationButton, &A::showHelpAutoJoin);
    autoPlaySwitch = AuthElement<ui::Switch>("autoPlaySwitch");
    // Off matches the starting autoPlay of 0. If the switch started on, the login would still send
    // r 0 until the player moved it.
    autoPlaySwitch->setOn(false, false);
    autoPlaySwitch->thumbTintColor = kAuthSwitchOff;
    autoPlaySwitch->onTintColor = ui::Color{0.298, 0.306, 0.361, 1};
    autoPlaySwitch->setTintColor(ui::Color{0.298, 0.306, 0.361, 1});
    // The scale changes what is drawn but not the size the constraints use. layoutEnterPasswordUI
    // makes up for the difference on a phone and drops the scale elsewhere.
    autoPlaySwitch->setTransform(ui::AffineTransform::scale(0.6, 0.6));
    // The cast is valid because this action is attached to a ui::Switch and gets that control back
    // as its sender.
    autoPlaySwitch->addAction(ui::kValueChanged,
                              [this](ui::Control& c) { valueChangedWithTarget(static_cast<ui::Switch&>(c)); });

    playButton = AuthElement<ui::Button>("playButton");
    playButton->setTitle("ИГРАТЬ");
    playButton->setTitleColor(ui::Color::white());
    playButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
    playButton->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    playButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    playButton->setBackgroundColor(ui::Color{0.886, 0.192, 0.047, 1});
    playButton->setBackgroundImage(ui::Image::named("redButtonBackground"));
    playButton->layer().setCornerRadius(7);
    playButton->setClipsToBounds(true);
    act(playButton, &A::playButtonTouched);

    // Going back from here sends nothing to the server; it only restores the password view.
    backRecoveryCodeButton = AuthBack("backRecoveryCodeButton");
    act(backRecoveryCodeButton, &A::goToEnterPasswordUI);
    codeRecoveryLabel = AuthCaption("codeRecoveryLabel", "Код восстановления:", 13);
    codeRecoveryTextField = AuthCodeField("codeRecoveryTextField", "0000");
    confirmRecoveryButton = AuthConfirm("confirmRecoveryButton", true);
    act(confirmRecoveryButton, &A::sendRecoveryCode);

    textRecoveryCodeLabel = AuthElement<ui::Label>("textRecoveryCodeLabel");
    textRecoveryCodeLabel->setTextColor(ui::Color::white());
    textRecoveryCodeLabel->setFont(ui::Font::named("Montserrat-Regular", 12));
    textRecoveryCodeLabel->setAdjustsFontSizeToFitWidth(true);
    textRecoveryCodeLabel->setNumberOfLines(0);
    textRecoveryCodeLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    textRecoveryCodeLabel->setTextAlignment(ui::TextAlignment::Right);
    textRecoveryCodeLabel->layer().setCornerRadius(7);
    textRecoveryCodeLabel->setClipsToBounds(true);
    // The first text stands in until an answer with t 4 names the channel; showRecoveryCodeText
    // then replaces it. The attributed form overrides the right alignment set above.
    textRecoveryCodeLabel->setAttributedText(AuthRecoveryText(kRecoveryCodeFirstText));
    backgroundTextRecoveryCodeLabel = AuthElement<ui::View>("backgroundTextRecoveryCodeLabel");
    backgroundTextRecoveryCodeLabel->setBackgroundColor(ui::Color::rgb(119, 121, 138, 0.3));
    backgroundTextRecoveryCodeLabel->layer().setCornerRadius(7);
    backgroundTextRecoveryCodeLabel->setClipsToBounds(true);

    newPasswordTextField = AuthField("newPasswordTextField", "Новый пароль", 10);
    repeatNewPasswordTextField = AuthField("repeatNewPasswordTextField", "Повторите новый пароль", 10);
    // Starts disabled, since both validity flags start false. It is switched when editing of the
    // repeat field ends.
    confirmNewPasswordButton = AuthConfirm("confirmNewPasswordButton", false);
    act(confirmNewPasswordButton, &A::sendNewPassword);
    backNewPasswordButton = AuthBack("backNewPasswordButton");
    act(backNewPasswordButton, &A::setupRecoveryCodeUI);

    backPinCodeButton = AuthBack("backPinCodeButton");
    // backAuthCodeButton gets the same action further down, so backToEnterPassword has to clean up
    // after both the PIN and the authenticator view.
    act(backPinCodeButton, &A::backToEnterPassword);
    pinCodeLabel = AuthCaption("pinCodeLabel", "Введите пин-код:", 17);
    pinCodeTextField = AuthCodeField("pinCodeTextField", "0000");
    deleteCharButton = AuthElement<ui::Button>("deleteCharButton");
    deleteCharButton->setBackgroundColor(kAuthFieldBackground);
    deleteCharButton->setImage(ui::Image::named("deleteCharButton"));
    deleteCharButton->imageView().setTransform(ui::AffineTransform::scale(0.5, 0.6));
    deleteCharButton->layer().setCornerRadius(7);
    deleteCharButton->setClipsToBounds(true);
    act(deleteCharButton, &A::deleteChar);
    ui::FlowLayout flow;
    flow.scrollDirection = ui::ScrollDirection::Vertical;
    // The zero frame is only a start. Constraints give the pad its size in setupPinCodeUI, and
    // sizeForItem derives the keys from the frame at the time it is asked.
    pinCodeCollectionView = ui::make<ui::CollectionView>(ui::Rect{0, 0, 0, 0}, flow);
    pinCodeCollectionView->setName("pinCodeCollectionView");
    pinCodeCollectionView->setTranslatesAutoresizingMaskIntoConstraints(false);
    pinCodeCollectionView->setBackgroundColor(ui::Color::clear());
    // With scrolling off, a key that falls below the pad's edge cannot be scrolled to, so the key
    // and row shares in sizeForItem must add up to less than the pad's height.
    pinCodeCollectionView->setScrollEnabled(false);
    pinCodeCollectionView->setBounces(false);
    pinCodeCollectionView->setClipsToBounds(false);
    pinCodeCollectionView->setUserInteractionEnabled(true);
    pinCodeCollectionView->allowsSelection = true;
    pinCodeCollectionView->allowsMultipleSelection = true;
    // Must come before the pad first asks for cells: cellForItem expects the dequeue to return a
    // PinCodeCollectionCell and otherwise hands back a blank cell without a digit or an action.
    pinCodeCollectionView->registerCell<PinCodeCollectionCell>(kAuthPinCellId);
    confirmPinCodeButton = AuthConfirm("confirmPinCodeButton", true);
    act(confirmPinCodeButton, &A::sendPinCode);

    authCodeTextField = AuthCodeField("authCodeTextField", "000000");
    confirmAuthCodeButton = AuthConfirm("confirmAuthCodeButton", true);
    act(confirmAuthCodeButton, &A::sendAuthCode);
    backAuthCodeButton = AuthBack("backAuthCodeButton");
    act(backAuthCodeButton, &A::backToEnterPassword);
    authCodeLabel = AuthCaption("authCodeLabel", "Введите код аутентификатора:", 17);
}

// ---- 3. card set-up ----

void AuthorizationViewController::setupAuthorizationMainUI()
{
    // Clears what a recovery view may have left when the screen appears again. The text label is
    // not listed because it is a child of the box and leaves with it.
    AuthRemove({codeRecoveryLabel, backRecoveryCodeButton, backgroundTextRecoveryCodeLabel, codeRecoveryTextField,
                confirmRecoveryButton});
    bigLabel->setText("АВТОРИЗАЦИЯ");
}

void AuthorizationViewController::hideMethodChoice()
{
    // These belong to the registration screen this class is built on, so they are hidden and not
    // removed. The casts give the list one element type, since labels and buttons are different
    // classes.
    for (ui::View* v : {(ui::View*)regLeftLabel.get(), (ui::View*)regRightLabel.get(), (ui::View*)createButton.get(),
                        (ui::View*)createByVKButton.get(), (ui::View*)createByChromeButton.get(),
                        (ui::View*)soonLabel.get()})
        v->setHidden(true);
}

// ---- 4. password view ----

void AuthorizationViewController::layoutEnterPasswordUI()
{
    // Stored first so that an answer with t 0 closes the screen from now on. The elements below
    // are placed from the ones others hang on outward: help, link, field, label, information
    // button, switch, play button.
    layout = kPasswordView;
    ui::View& v = view();
    const bool phone = isPhoneLayout();

    AuthPlace(v, helpLabelBackground);
    // Kept in a member because fitHelpBox later changes its constant and reads its multiplier. A
    // new constraint is made on each layout, so the member must be replaced too, or the fitting
    // would work on one that is no longer active.
    helpBoxHeight_ = helpLabelBackground->heightAnchor().equalTo(v.heightAnchor(), 0.25, 0);
    // The text's width and 6 points either side of it.
    AuthC::activate({helpLabelBackground->leadingAnchor().equalTo(hpImageView->trailingAnchor(), 24),
                     helpLabelBackground->widthAnchor().equalTo(v.widthAnchor(), 0.2766, 12), helpBoxHeight_,
                     helpLabelBackground->topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 65 : 120)});
    // Placed after its background so that it is drawn on top. With 6 points taken off at each side
    // the text is exactly 0.2766 of the view wide: for a view of 1000, the box is 288.6 and the
    // text 276.6.
    AuthPlace(v, helpLabel);
    // The same share and top edge as the box, so both cover the same height and fitHelpBox can
    // give them one common correction.
    helpTextHeight_ = helpLabel->heightAnchor().equalTo(v.heightAnchor(), 0.25, 0);
    AuthC::activate({helpLabel->leadingAnchor().equalTo(helpLabelBackground->leadingAnchor(), 6),
                     helpLabel->trailingAnchor().equalTo(helpLabelBackground->trailingAnchor(), -6), helpTextHeight_,
                     helpLabel->topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 65 : 120)});
    // A phone keeps the 12 points from the element's creation. This must be settled before the
    // narrow-screen size at the end, which overrides it.
    if (!phone)
        helpLabel->setFont(ui::Font::named("Montserrat-Regular", 15));

    AuthPlace(v, forgetButton);
    // Without a linked e-mail the link is hidden but still placed, because the password field, the
    // auto-login label and the play button are positioned from it. It has to be decided here,
    // before isHidden() is read below.
    forgetButton->setHidden(isMailConnected == 0);
    // Starts at the bare share; fitForgetButton adds the missing points once a layout pass has
    // given the view its size.
    forgetWidth_ = forgetButton->widthAnchor().equalTo(v.widthAnchor(), 0.1719, 0);
    AuthC::activate({forgetButton->centerXAnchor().equalTo(rightImageView->centerXAnchor()),
                     forgetButton->centerYAnchor().equalTo(rightImageView->centerYAnchor()), forgetWidth_,
                     forgetButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    // The fields' column starts from the link, which sits at the centre of the right-hand image:
    // the password field ends 20 points above it and shares its centre line. Moving the link moves
    // the whole column.
    AuthPlace(v, enterPasswordTextField);
    AuthC::activate({enterPasswordTextField->centerXAnchor().equalTo(forgetButton->centerXAnchor()),
                     enterPasswordTextField->bottomAnchor().equalTo(forgetButton->topAnchor(), -20),
                     enterPasswordTextField->widthAnchor().equalTo(v.widthAnchor(), 0.3073, 0),
                     enterPasswordTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.0969 : 0.06, 0)});
    // With the link hidden, this row moves up into its place, so no gap is left. On a view 400
    // high the link is 16.7 high: a visible link puts the row 61.7 below the link's top, a hidden
    // one at the top itself.
    AuthPlace(v, autoEnterLabel);
    AuthC::activate({autoEnterLabel->leadingAnchor().equalTo(enterPasswordTextField->leadingAnchor()),
                     forgetButton->isHidden() ? autoEnterLabel->topAnchor().equalTo(forgetButton->topAnchor())
                                              : autoEnterLabel->topAnchor().equalTo(forgetButton->bottomAnchor(), 45),
                     autoEnterLabel->widthAnchor().equalTo(v.widthAnchor(), 0.08698, 0),
                     autoEnterLabel->heightAnchor().equalTo(v.heightAnchor(), 0.03438, 0)});
    // Both sides are taken from the view's width, which keeps the button square: 19.8 x 19.8 on a
    // view 1000 wide, whatever the height.
    AuthPlace(v, informationButton);
    AuthC::activate({informationButton->leadingAnchor().equalTo(autoEnterLabel->trailingAnchor(), 5),
                     informationButton->centerYAnchor().equalTo(autoEnterLabel->centerYAnchor()),
                     informationButton->widthAnchor().equalTo(v.widthAnchor(), 0.0198, 0),
                     informationButton->heightAnchor().equalTo(v.widthAnchor(), 0.0198, 0)});
    // A switch keeps its own size (as the phone's does, whatever its constraints ask): a
    // width of 0.0406 of the card and the info button's height would draw it about 14 x 7
    // points at the 0.6 scale, too small to see or tap.
    AuthPlace(v, autoPlaySwitch);
    // The full size outside the phone layout must be set before the inset is computed below,
    // because that reads the transform.
    if (!phone)
        autoPlaySwitch->setTransform(ui::AffineTransform::identity());
    // Read without regard to the scale, as the constraints work on the unscaled size. For a width
    // of 50 at scale 0.6 the drawing is 30 wide and stands in by 10 at each side, so the frame is
    // pushed 10 past the field's edge; at scale 1 the inset is 0.
    const ui::Size switchSize = autoPlaySwitch->intrinsicContentSize();
    // Drawn scaled about its centre, its right edge ends the fields' column.
    const double drawnInset = switchSize.width * (1 - autoPlaySwitch->transform().a) / 2;
    AuthC::activate(
        {autoPlaySwitch->trailingAnchor().equalTo(enterPasswordTextField->trailingAnchor(), drawnInset),
         autoPlaySwitch->centerYAnchor().equalTo(informationButton->centerYAnchor(), -6),
         autoPlaySwitch->widthAnchor().equalToConstant(switchSize.width),
         autoPlaySwitch->heightAnchor().equalToConstant(switchSize.height)});
    // Its top hangs on the information button, so it follows the row up when the recovery link is
    // hidden. Its width is the password field's.
    AuthPlace(v, playButton);
    AuthC::activate({playButton->centerXAnchor().equalTo(forgetButton->centerXAnchor()),
                     playButton->widthAnchor().equalTo(enterPasswordTextField->widthAnchor()),
                     playButton->topAnchor().equalTo(informationButton->bottomAnchor(), phone ? 20 : 30),
                     playButton->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.1031 : 0.06, 0)});
    if (!phone)
        playButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    // Comes last on purpose: a narrow screen that is not in the phone layout has just been given
    // 15 points above, and 10 has to win.
    if (isNarrowScreen())
        helpLabel->setFont(ui::Font::named("Montserrat-Regular", 10));
}

// ---- 5. recovery-code view ----

void AuthorizationViewController::setupRecoveryCodeUI()
{
    // The help background is not part of removeEnterPasswordUI, so it must be hidden here or an
    // empty box would stay on the card. Reached from the recovery link and from the new-password
    // view's back button.
    helpLabelBackground->setHidden(true);
    helpLabel->setHidden(true);
    // Every call asks for a new code, going back from the new-password view too.
    postLogin(ForgetPasswordResponse{7, 0}.encode());
    // Two possible earlier views are cleared, the password view and the new-password view, since
    // this can be entered from either.
    removeEnterPasswordUI();
    AuthRemove({newPasswordTextField, repeatNewPasswordTextField, confirmNewPasswordButton, backNewPasswordButton});
    // receiveJSON looks at this value: while it is set, an accepted answer means the code was
    // right and opens the new-password view instead of closing the screen.
    layout = kRecoveryCodeView;
    codeRecoveryTextField->setDelegate(this);

    ui::View& v = view();
    const bool phone = isPhoneLayout();
    AuthPlace(v, backRecoveryCodeButton);
    AuthC::activate({backRecoveryCodeButton->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 20),
                     backRecoveryCodeButton->topAnchor().equalTo(bigLabel->topAnchor()),
                     backRecoveryCodeButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    if (!phone)
        backRecoveryCodeButton->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 20));
    // The form stands right of the dividing line, the explaining text left of it. The label's
    // leading edge is the one the field and the button below take over.
    AuthPlace(v, codeRecoveryLabel);
    AuthC::activate({codeRecoveryLabel->topAnchor().equalTo(backRecoveryCodeButton->bottomAnchor(), phone ? 80 : 180),
                     codeRecoveryLabel->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 40),
                     codeRecoveryLabel->widthAnchor().equalTo(v.widthAnchor(), 0.24, 0),
                     codeRecoveryLabel->heightAnchor().equalTo(v.heightAnchor(), 0.03, 0)});
    if (!phone)
        codeRecoveryLabel->setFont(ui::Font::named("Montserrat-Bold", 20));
    AuthPlace(v, codeRecoveryTextField);
    AuthC::activate({codeRecoveryTextField->leadingAnchor().equalTo(codeRecoveryLabel->leadingAnchor()),
                     codeRecoveryTextField->topAnchor().equalTo(codeRecoveryLabel->bottomAnchor(), 10),
                     codeRecoveryTextField->widthAnchor().equalTo(v.widthAnchor(), 0.3073, 0),
                     codeRecoveryTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.0969 : 0.06, 0)});
    // Takes width and height from the code field, so a changed field size carries over to the
    // button.
    AuthPlace(v, confirmRecoveryButton);
    AuthC::activate({confirmRecoveryButton->leadingAnchor().equalTo(codeRecoveryLabel->leadingAnchor()),
                     confirmRecoveryButton->topAnchor().equalTo(codeRecoveryTextField->bottomAnchor(), 40),
                     confirmRecoveryButton->widthAnchor().equalTo(codeRecoveryTextField->widthAnchor()),
                     confirmRecoveryButton->heightAnchor().equalTo(codeRecoveryTextField->heightAnchor())});
    if (!phone)
        confirmRecoveryButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 16));
    // Ends 30 or 60 points before the line's trailing edge, which puts it on the side opposite the
    // form; the texts tell the player to use the field on the right.
    ui::View& box = *backgroundTextRecoveryCodeLabel;
    AuthPlace(v, backgroundTextRecoveryCodeLabel);
    AuthC::activate({box.trailingAnchor().equalTo(lineImageView->trailingAnchor(), phone ? -30 : -60),
                     box.topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 58 : 180),
                     box.widthAnchor().equalTo(v.widthAnchor(), phone ? 0.3 : 0.27, 0),
                     box.heightAnchor().equalTo(v.heightAnchor(), phone ? 0.2 : 0.17, 0)});
    // The label is placed inside the box, not on the card. Removing the box takes it along, and
    // its insets count from the box's edges: on a phone 10 leading and 3 on the other sides.
    AuthPlace(box, textRecoveryCodeLabel);
    AuthC::activate({textRecoveryCodeLabel->leadingAnchor().equalTo(box.leadingAnchor(), phone ? 10 : 20),
                     textRecoveryCodeLabel->topAnchor().equalTo(box.topAnchor(), phone ? 3 : 5),
                     textRecoveryCodeLabel->trailingAnchor().equalTo(box.trailingAnchor(), phone ? -3 : -10),
                     textRecoveryCodeLabel->bottomAnchor().equalTo(box.bottomAnchor(), phone ? -3 : -5)});
    if (!phone)
        textRecoveryCodeLabel->setFont(ui::Font::named("Montserrat-Regular", 17));
    // Prepares the next view already: the longer placeholder would not fit a narrow field at 14
    // points. The text is repeated here because a placeholder's font is part of its attributed
    // string.
    if (isNarrowScreen()) {
        newPasswordTextField->setAttributedPlaceholder(AuthPlaceholder("Новый пароль", 10));
        repeatNewPasswordTextField->setAttributedPlaceholder(AuthPlaceholder("Повторите новый пароль", 10));
    }
}

// ---- 6. new-password view ----

void AuthorizationViewController::setupNewPasswordUI()
{
    // With this value an accepted answer closes the screen, so it must be changed from the
    // recovery value now; otherwise the answer to the new password would only open this view
    // again.
    layout = kNewPasswordView;
    newPasswordTextField->setDelegate(this);
    repeatNewPasswordTextField->setDelegate(this);
    // The box with the recovery text is left out of the list and stays beside the form; its place
    // does not depend on the views removed here.
    AuthRemove({codeRecoveryLabel, backRecoveryCodeButton, codeRecoveryTextField, confirmRecoveryButton});
    ui::View& v = view();
    const bool phone = isPhoneLayout();
    AuthPlace(v, backNewPasswordButton);
    AuthC::activate({backNewPasswordButton->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 20),
                     backNewPasswordButton->topAnchor().equalTo(bigLabel->topAnchor()),
                     backNewPasswordButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    // The repeat field is the anchor of this form although it is the second one, so it is placed
    // first. On a phone view 400 high the fields are 38.8 high: the repeat field reaches from 19.4
    // above the image's centre to 19.4 below it.
    ui::View& repeat = *repeatNewPasswordTextField;
    AuthPlace(v, repeatNewPasswordTextField);
    AuthC::activate({repeat.centerXAnchor().equalTo(rightImageView->centerXAnchor()),
                     repeat.centerYAnchor().equalTo(rightImageView->centerYAnchor()),
                     repeat.widthAnchor().equalTo(v.widthAnchor(), 0.3, 0),
                     repeat.heightAnchor().equalTo(v.heightAnchor(), phone ? 0.0969 : 0.06, 0)});
    // Sits 12 points above the repeat field and copies its size. In the same example its lower
    // edge is 31.4 above the centre, and the button starts 54.4 below it.
    AuthPlace(v, newPasswordTextField);
    AuthC::activate({newPasswordTextField->centerXAnchor().equalTo(repeat.centerXAnchor()),
                     newPasswordTextField->bottomAnchor().equalTo(repeat.topAnchor(), -12),
                     newPasswordTextField->widthAnchor().equalTo(repeat.widthAnchor()),
                     newPasswordTextField->heightAnchor().equalTo(repeat.heightAnchor())});
    AuthPlace(v, confirmNewPasswordButton);
    AuthC::activate({confirmNewPasswordButton->centerXAnchor().equalTo(repeat.centerXAnchor()),
                     confirmNewPasswordButton->topAnchor().equalTo(repeat.bottomAnchor(), 35),
                     confirmNewPasswordButton->widthAnchor().equalTo(repeat.widthAnchor()),
                     confirmNewPasswordButton->heightAnchor().equalTo(repeat.heightAnchor())});
}

// ---- 7. PIN view ----

void AuthorizationViewController::setupPinCodeUI()
{
    layout = kPinView;
    // A PIN can be asked for at any time, so the parts of the authenticator and new-password forms
    // are cleared before the password view's own.
    AuthRemove({backAuthCodeButton, authCodeLabel, authCodeTextField, confirmAuthCodeButton, newPasswordTextField,
                repeatNewPasswordTextField, confirmNewPasswordButton});
    // This also takes away the help label, which is placed again below with another text. Its
    // background stays where layoutEnterPasswordUI put it, and the label still takes its sides
    // from it.
    removeEnterPasswordUI();
    ui::View& v = view();
    const bool phone = isPhoneLayout();
    const bool regular = regularWidth();

    AuthPlace(v, helpLabel);
    // The label got a new height constraint, so the member is replaced. Its constant starts at 0,
    // and fitHelpBox brings it back in line with the box's, which is still the one from the
    // password view.
    helpTextHeight_ = helpLabel->heightAnchor().equalTo(v.heightAnchor(), 0.25, 0);
    AuthC::activate({helpLabel->leadingAnchor().equalTo(helpLabelBackground->leadingAnchor(), 6),
                     helpLabel->topAnchor().equalTo(bigLabel->bottomAnchor(), 65),
                     helpLabel->trailingAnchor().equalTo(helpLabelBackground->trailingAnchor(), -6), helpTextHeight_});
    // Either may still be hidden if the recovery or the authenticator view came before.
    helpLabel->setHidden(false);
    helpLabelBackground->setHidden(false);
    helpLabel->setText(kPinHelpText);

    // backToEnterPassword hides this button as well as removing it, so placing it alone would not
    // make it visible.
    backPinCodeButton->setHidden(false);
    AuthPlace(v, backPinCodeButton);
    AuthC::activate({backPinCodeButton->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 20),
                     backPinCodeButton->topAnchor().equalTo(bigLabel->topAnchor()),
                     backPinCodeButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    // The PIN form is the tallest one, so its gaps are smaller than in the other code views: 20 or
    // 40 under the back button instead of 80 or 180.
    AuthPlace(v, pinCodeLabel);
    AuthC::activate({pinCodeLabel->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 40),
                     pinCodeLabel->widthAnchor().equalTo(v.widthAnchor(), 0.24, 0),
                     pinCodeLabel->heightAnchor().equalTo(v.heightAnchor(), 0.03, 0),
                     pinCodeLabel->topAnchor().equalTo(backPinCodeButton->bottomAnchor(), regular ? 40 : 20)});
    // Field, gap and delete key together give the width of the pad and the confirm button. On a
    // view 960 wide that is 208 + 8 + 79 = 295.
    AuthPlace(v, pinCodeTextField);
    AuthC::activate({pinCodeTextField->leadingAnchor().equalTo(pinCodeLabel->leadingAnchor()),
                     pinCodeTextField->topAnchor().equalTo(pinCodeLabel->bottomAnchor(), 10),
                     pinCodeTextField->widthAnchor().equalTo(v.widthAnchor(), 13.0 / 60, 0),
                     pinCodeTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.0969 : 0.06, 0)});
    AuthPlace(v, deleteCharButton);
    AuthC::activate({deleteCharButton->leadingAnchor().equalTo(pinCodeTextField->trailingAnchor(), 8),
                     deleteCharButton->topAnchor().equalTo(pinCodeTextField->topAnchor()),
                     deleteCharButton->widthAnchor().equalTo(v.widthAnchor(), 79.0 / 960, 0),
                     deleteCharButton->heightAnchor().equalTo(pinCodeTextField->heightAnchor())});
    // Stretched from the field's left edge to the delete key's right edge. At 295 points a key is
    // 295 * 0.2678 = 79 wide, the same as the delete key, and three keys leave 58 for the gaps.
    // Changing the widths above breaks that match.
    AuthPlace(v, pinCodeCollectionView);
    AuthC::activate({pinCodeCollectionView->leadingAnchor().equalTo(pinCodeTextField->leadingAnchor()),
                     pinCodeCollectionView->trailingAnchor().equalTo(deleteCharButton->trailingAnchor()),
                     pinCodeCollectionView->topAnchor().equalTo(pinCodeTextField->bottomAnchor(),
                                                                !phone || regular ? 19.5 : 9.5),
                     pinCodeCollectionView->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.45 : 0.4, 0)});
    // Hangs below the pad and spans the same two edges, so its width follows the field and the
    // delete key without a number of its own.
    AuthPlace(v, confirmPinCodeButton);
    AuthC::activate({confirmPinCodeButton->leadingAnchor().equalTo(pinCodeTextField->leadingAnchor()),
                     confirmPinCodeButton->trailingAnchor().equalTo(deleteCharButton->trailingAnchor()),
                     confirmPinCodeButton->heightAnchor().equalTo(pinCodeTextField->heightAnchor()),
                     confirmPinCodeButton->topAnchor().equalTo(pinCodeCollectionView->bottomAnchor(), phone ? 10 : 20)});
    // Hidden by backToEnterPassword, so it is shown again here. It is tied to the confirm button
    // in position and size: for a button 295 wide it is 236 wide and centred.
    forgetPinCode->setHidden(false);
    AuthPlace(v, forgetPinCode);
    AuthC::activate({forgetPinCode->topAnchor().equalTo(confirmPinCodeButton->bottomAnchor(), 2),
                     forgetPinCode->centerXAnchor().equalTo(confirmPinCodeButton->centerXAnchor()),
                     forgetPinCode->widthAnchor().equalTo(confirmPinCodeButton->widthAnchor(), 0.8, 0),
                     forgetPinCode->heightAnchor().equalTo(confirmPinCodeButton->heightAnchor(), 0.8, 0)});
}

// ---- 8. authenticator-code view ----

void AuthorizationViewController::setupAuthCodeUI()
{
    // In this view an accepted answer closes the screen. sendAuthCode marks its code with tt 2,
    // which tells the server it is not the PIN.
    layout = kAuthCodeView;
    // Both earlier views are cleared because the code can be asked for after the password or after
    // the PIN.
    removePinCodeUI();
    removeEnterPasswordUI();
    // The PIN view's link would hang on a removed button: it leaves with that view.
    forgetPinCode->removeFromSuperview();
    helpLabelBackground->setHidden(true);
    helpLabel->setHidden(true);
    // The box is shared with the recovery view and may have been hidden by backToEnterPassword, so
    // it is shown explicitly, while the help that normally takes this side is hidden above.
    backgroundTextRecoveryCodeLabel->setHidden(false);
    textRecoveryCodeLabel->setHidden(false);

    ui::View& v = view();
    const bool phone = isPhoneLayout();
    AuthPlace(v, backAuthCodeButton);
    AuthC::activate({backAuthCodeButton->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 20),
                     backAuthCodeButton->topAnchor().equalTo(bigLabel->topAnchor()),
                     backAuthCodeButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    // The same places and sizes as the recovery form, on elements of its own. A change to one
    // form's proportions has to be made in both to keep them alike.
    AuthPlace(v, authCodeLabel);
    AuthC::activate({authCodeLabel->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 40),
                     authCodeLabel->widthAnchor().equalTo(v.widthAnchor(), 0.24, 0),
                     authCodeLabel->heightAnchor().equalTo(v.heightAnchor(), 0.03, 0),
                     authCodeLabel->topAnchor().equalTo(backAuthCodeButton->bottomAnchor(), phone ? 80 : 180)});
    AuthPlace(v, authCodeTextField);
    AuthC::activate({authCodeTextField->leadingAnchor().equalTo(authCodeLabel->leadingAnchor()),
                     authCodeTextField->topAnchor().equalTo(authCodeLabel->bottomAnchor(), 10),
                     authCodeTextField->widthAnchor().equalTo(v.widthAnchor(), 0.3073, 0),
                     authCodeTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.0969 : 0.06, 0)});
    AuthPlace(v, confirmAuthCodeButton);
    AuthC::activate({confirmAuthCodeButton->leadingAnchor().equalTo(authCodeLabel->leadingAnchor()),
                     confirmAuthCodeButton->topAnchor().equalTo(authCodeTextField->bottomAnchor(), 40),
                     confirmAuthCodeButton->widthAnchor().equalTo(authCodeTextField->widthAnchor()),
                     confirmAuthCodeButton->heightAnchor().equalTo(authCodeTextField->heightAnchor())});
    // The same pair of views and the same numbers as in setupRecoveryCodeUI. There is one box
    // only, so placing it here takes it out of its former place along with its constraints.
    ui::View& box = *backgroundTextRecoveryCodeLabel;
    AuthPlace(v, backgroundTextRecoveryCodeLabel);
    AuthC::activate({box.trailingAnchor().equalTo(lineImageView->trailingAnchor(), phone ? -30 : -60),
                     box.topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 58 : 180),
                     box.widthAnchor().equalTo(v.widthAnchor(), phone ? 0.3 : 0.27, 0),
                     box.heightAnchor().equalTo(v.heightAnchor(), phone ? 0.2 : 0.17, 0)});
    AuthPlace(box, textRecoveryCodeLabel);
    AuthC::activate({textRecoveryCodeLabel->leadingAnchor().equalTo(box.leadingAnchor(), phone ? 10 : 20),
                     textRecoveryCodeLabel->topAnchor().equalTo(box.topAnchor(), phone ? 3 : 5),
                     textRecoveryCodeLabel->trailingAnchor().equalTo(box.trailingAnchor(), phone ? -3 : -10),
                     textRecoveryCodeLabel->bottomAnchor().equalTo(box.bottomAnchor(), phone ? -3 : -5)});
    // Outside the phone layout the title sizes grow; a phone keeps the 17 and 13 points given when
    // the elements were made. Nothing sets them back, so the larger fonts stay on the elements.
    if (!phone) {
        authCodeLabel->setFont(ui::Font::named("Montserrat-Bold", 20));
        confirmAuthCodeButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 16));
        backAuthCodeButton->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 20));
    }
}

// ---- 9. removals ----

void AuthorizationViewController::removeEnterPasswordUI()
{
    // The help label is in the list but its background is not, because the PIN view goes on using
    // it. Callers that show no help have to hide the background themselves.
    AuthRemove({playButton, autoPlaySwitch, autoEnterLabel, informationButton, forgetButton, enterPasswordTextField,
                helpLabel});
}

void AuthorizationViewController::removePinCodeUI()
{
    // The PIN recovery link is not in the list although it hangs on the confirm button removed
    // here, so callers must remove it too, as backToEnterPassword and setupAuthCodeUI do. The
    // typed PIN stays in the field.
    AuthRemove({pinCodeLabel, deleteCharButton, pinCodeTextField, pinCodeCollectionView, backPinCodeButton,
                confirmPinCodeButton});
}
