// The registration screen's elements and step layouts.
// Sections: 1. element styles  2. making the elements  3. method choice
//           4. e-mail and password  5. inviting friend  6. gender  7. character
//           8. the fields' texts  9. removals
// W and H are the width and height of the screen's view; the card's elements are in
// TypicalViewController.cpp, the step machine in RegistrationViewController.cpp.

#include "app/account/RegistrationViewController.h"

#include "platform/ui/Control.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"
#include "platform/ui/OneSize.h"

namespace {

// ---- 1. element styles ----

const ui::Color kRegPlaceholderColour{0.541, 0.573, 0.667, 1};
// Has the same components as kRegPlaceholderColour, so in the fields that are given it typed text
// and placeholder look alike. Change the two together to keep that match.
const ui::Color kRegFieldTextColour{0.541, 0.573, 0.667, 1};
// The fields' inner margin, left (an empty left view) and right (an inset).
constexpr double kRegFieldMargin = 10;
const ui::Color kRegBackTitleColour{0.518, 0.545, 0.635, 1};
// The platform's system yellow.
const ui::Color kRegSystemYellow = ui::Color::rgb(255, 204, 0);

// Makes an element that is ready for constraints: autoresizing translation is off, because
// otherwise the frame would be turned into constraints that compete with the ones the setup
// methods activate. The element has no parent yet; RegPlace() gives it one.
template <class T>
std::shared_ptr<T> RegElement(const char* name)
{
    auto v = ui::make<T>();
    v->setName(name);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    return v;
}

// Gives the text, a white colour and the font only. Alignment, line count and shrinking stay at
// the label's defaults until makeElements() sets them for the element concerned.
std::shared_ptr<ui::Label> RegLabel(const char* name, const std::string& text, const char* font, double size)
{
    auto l = RegElement<ui::Label>(name);
    l->setText(text);
    l->setTextColor(ui::Color::white());
    l->setFont(ui::Font::named(font, size));
    return l;
}

// Takes a plain view so that labels and containers can share the look. Clipping goes with the
// corner radius: without it, content could be drawn over the rounded corners.
void RegHintPanel(ui::View& v)
{
    v.setBackgroundColor(ui::Color::rgb(119, 121, 138, 0.3));
    v.layer().setCornerRadius(7);
    v.setClipsToBounds(true);
}

// Serves both to show a placeholder and to measure it: fitFieldTexts() builds the same text again
// at the least size, so the measured string has the font family and paragraph style of the drawn
// one.
ui::AttributedString RegPlaceholder(const std::string& text, double size)
{
    ui::TextAttributes a(ui::Font::named("Montserrat-Regular", size), kRegPlaceholderColour);
    ui::ParagraphStyle p;
    p.alignment = ui::TextAlignment::Natural;
    a.paragraph = p;
    return ui::AttributedString(text, a);
}

std::shared_ptr<ui::TextField> RegTextField(const char* name, const std::string& placeholder)
{
    auto f = RegElement<ui::TextField>(name);
    f->setBackgroundColor(ui::Color::rgb(76, 78, 92));
    f->layer().setCornerRadius(7);
    f->setClipsToBounds(true);
    // The left view is kRegFieldMargin wide and the inset on the next line is equal to it, so the
    // text loses 20 points in all. fitFieldTexts() counts the same two margins, so a margin
    // changed here has to change there as well.
    f->setLeftView(ui::make<ui::View>(ui::Rect{0, 0, kRegFieldMargin, 10}));
    f->textInsets.right = kRegFieldMargin;
    // Both forms of the placeholder are needed: fitFieldTexts() takes the wording from
    // placeholder() and the font size from the first run of attributedPlaceholder(). A field
    // without an attributed one is skipped there and never widened.
    f->setPlaceholder(placeholder);
    f->setAttributedPlaceholder(RegPlaceholder(placeholder, 10));
    // A narrow window's field: the placeholder shrinks to its width, down to the least
    // readable size (fitFieldTexts).
    f->setAdjustsFontSizeToFitWidth(true);
    return f;
}

// The title shrinks to the button's width less a margin on either side, so one style serves
// buttons whose widths are shares of the screen. Clipping cuts the background picture to the
// rounded corners.
std::shared_ptr<ui::Button> RegButton(const char* name, const std::string& title, const char* background)
{
    auto b = RegElement<ui::Button>(name);
    b->setTitle(title);
    b->setTitleColor(ui::Color::white());
    b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    b->titleLabel().setTextAlignment(ui::TextAlignment::Center);
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setContentEdgeInsets({0, ui::kButtonTextMargin, 0, ui::kButtonTextMargin});
    b->layer().setCornerRadius(7);
    b->setClipsToBounds(true);
    b->setBackgroundImage(ui::Image::named(background));
    return b;
}

std::shared_ptr<ui::Button> RegBackButton(const char* name)
{
    auto b = RegElement<ui::Button>(name);
    b->setTitle("Вернуться");
    // 28 is an upper bound rather than the usual size: the setup methods give a back button a
    // tenth of the view's width, 96 points on a 960-point view, and the title shrinks to fit what
    // the arrow leaves.
    b->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 28));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setTitleColor(kRegBackTitleColour);
    b->setImage(ui::Image::named("arrowForBack"));
    // Scales the arrow alone, not the title, and unevenly: a 20 by 20 picture would be drawn 10
    // wide and 12 high.
    b->imageView().setTransform(ui::AffineTransform::scale(0.5, 0.6));
    return b;
}

std::shared_ptr<ui::Button> RegImageButton(const char* name, const char* image)
{
    auto b = RegElement<ui::Button>(name);
    b->setImage(ui::Image::named(image));
    return b;
}

std::shared_ptr<ui::ImageView> RegImage(const char* name, const char* image)
{
    auto v = RegElement<ui::ImageView>(name);
    v->setImage(ui::Image::named(image));
    return v;
}

// The card is only the framed, tappable background. Its picture and caption are separate elements
// that setupSelectMaleUI() lays over it as siblings, so the clipping here does not cut the picture
// where it rises above the card.
std::shared_ptr<ui::Button> RegGenderCard(const char* name)
{
    auto b = RegElement<ui::Button>(name);
    b->setBackgroundColor(ui::Color::rgb(33, 34, 41));
    b->layer().setBorderWidth(5);
    b->layer().setBorderColor(ui::Color::rgb(76, 78, 92));
    b->layer().setCornerRadius(10);
    b->setClipsToBounds(true);
    return b;
}

// Each caller passes one paragraph style to all the runs of its text, so the plain and the bold
// pieces of a line keep the same line height.
ui::TextAttributes RegRun(const char* font, double size, ui::Color colour, const ui::ParagraphStyle& p)
{
    ui::TextAttributes a(ui::Font::named(font, size), colour);
    a.paragraph = p;
    return a;
}

// The inviting-friend reward text.
ui::AttributedString RegRewardText(double size, double lineHeightMultiple)
{
    ui::ParagraphStyle p;
    p.lineHeightMultiple = lineHeightMultiple;
    const auto plain = RegRun("Montserrat-Regular", size, ui::Color::white(), p);
    const auto strong = RegRun("Montserrat-Bold", size, kRegSystemYellow, p);
    ui::AttributedString s("Введя никнейм пригласившего вас игрока, ", plain);
    s.append("он и вы ", strong);
    s.append("получите ценные призы по достижению ", plain);
    s.append("3 уровня", strong);
    s.append("!", plain);
    return s;
}

// The character step's hint.
ui::AttributedString RegSkinHintText(double size)
{
    ui::ParagraphStyle p;
    p.lineHeightMultiple = 0.91;
    const auto plain = RegRun("Montserrat-Regular", size, ui::Color::white(), p);
    const auto strong = RegRun("Montserrat-Bold", size, kRegSystemYellow, p);
    ui::AttributedString s("Теперь тебе предстоит выбрать персоонажа. Нажимай ", plain);
    s.append("«Влево» ", strong);
    s.append("и ", plain);
    s.append("«Вправо» ", strong);
    s.append("чтобы найти свой стиль.", plain);
    return s;
}

// The heading, the empty line after it and the example make three lines, which is the line limit
// makeElements() sets on ruleNickLabel. A longer text needs that limit raised too. The leading
// spaces indent the text inside the panel.
ui::AttributedString RegNickRuleText(double size, const char* example)
{
    ui::AttributedString s("    Никнейм друга должен быть в формате:\n\n",
                           ui::TextAttributes(ui::Font::named("Montserrat-Regular", size), ui::Color::white()));
    s.append(example, ui::TextAttributes(ui::Font::named("Montserrat-Bold", size), ui::Color::white()));
    return s;
}

// Adds (or moves to the top) the element; constraints it had are dropped first, so a
// step laid out again holds one set.
void RegPlace(ui::View& parent, const std::shared_ptr<ui::View>& v)
{
    // Parent and constraints must be renewed in this order, so callers activate constraints only
    // after RegPlace(). The shared pointer keeps the element alive while it has no parent. The
    // order of calls is also the drawing order: what is placed later lies above what was placed
    // earlier in the same parent.
    v->removeFromSuperview();
    parent.addSubview(v);
}

using RegC = ui::LayoutConstraint;

}  // namespace

// ---- 2. making the elements ----

void RegistrationViewController::makeElements()
{
    // Binds a touch to a member function without arguments. The action holds a bare this, so no
    // button may fire it after the controller is gone.
    auto act = [this](const std::shared_ptr<ui::Button>& b, void (RegistrationViewController::*m)()) {
        b->addAction(ui::kTouchUpInside, [this, m](ui::Control&) { (this->*m)(); });
    };
    using R = RegistrationViewController;

    // Method choice.
    regLeftLabel = RegLabel("regLeftLabel", "Выберите способ регистрации!", "Montserrat-Regular", 12);
    regLeftLabel->setTextAlignment(ui::TextAlignment::Center);
    regLeftLabel->setAdjustsFontSizeToFitWidth(true);
    RegHintPanel(*regLeftLabel);
    soonLabel = RegLabel("soonLabel", "Скоро будет доступно:", "Montserrat-SemiBold", 20);
    soonLabel->setAdjustsFontSizeToFitWidth(true);
    createButton = RegImageButton("createButton", "create");
    act(createButton, &R::goToRegistationEnterPasswordUI);
    regRightLabel = RegLabel("regRightLabel", "Выберите способ регистрации:", "Montserrat-SemiBold", 20);
    regRightLabel->setAdjustsFontSizeToFitWidth(true);
    createByChromeButton = RegImageButton("createByChromeButton", "createChrome");
    // This button and the VK one are disabled and get no action here; setupMainUI() places both
    // below soonLabel. Enabling one also takes an act() call, or a touch would do nothing.
    createByChromeButton->setEnabled(false);
    createByVKButton = RegImageButton("createByVKButton", "createVK");
    createByVKButton->setEnabled(false);

    // E-mail and password.
    rulesView = RegElement<ui::View>("rulesView");
    RegHintPanel(*rulesView);
    rulesTitleLabel = RegLabel("rulesTitleLabel", "Для начала игры, заполни все поля", "Montserrat-Bold", 14);
    rulesTitleLabel->setTextAlignment(ui::TextAlignment::Center);
    rulesTitleLabel->setNumberOfLines(0);
    rulesTitleLabel->setAdjustsFontSizeToFitWidth(true);
    // The three hints share one style: they wrap to as many lines as they need and shrink when the
    // wrapped text is still too large for the frame. Their size here is provisional, since
    // setupEnterPasswordUI() sets it again on each layout.
    auto rule = [](const char* name, const char* text) {
        auto l = RegLabel(name, text, "Montserrat-Regular", 12);
        l->setLineBreakMode(ui::LineBreakMode::WordWrap);
        l->setNumberOfLines(0);
        l->setAdjustsFontSizeToFitWidth(true);  // the rules' narrow panel of a narrow screen
        return l;
    };
    firstRuleLabel = rule("firstRuleLabel", "Пароль должен состоять от 6 до 16 символов");
    secondRuleLabel = rule("secondRuleLabel", "Пароль не должен содержать русскоязычных символов");
    thirdRuleLabel = rule("thirdRuleLabel", "Пароль чувствителен к регистру");
    firstRoundCircle = RegImage("firstRoundCircle", "eclipse");
    secondRoundCircle = RegImage("secondRoundCircle", "eclipse");
    thirdRoundCircle = RegImage("thirdRoundCircle", "eclipse");
    // Round bullets in frames of the panel's proportions.
    for (const auto& c : {firstRoundCircle, secondRoundCircle, thirdRoundCircle})
        c->setContentMode(ui::ContentMode::ScaleAspectFit);
    passwordTextField = RegTextField("passwordTextField", "Пароль");
    // Secure entry hides what is typed but does not alter text(), so validateFields() still
    // compares and checks the real characters of both password fields.
    passwordTextField->setSecureTextEntry(true);
    passwordTextField->setTextColor(kRegFieldTextColour);
    passwordTextField->setTextAlignment(ui::TextAlignment::Natural);
    mailTextField = RegTextField("mailTextField", "Электронная почта (необязательно)");
    // Only selects the keyboard that is offered; it restricts nothing. The address is checked by
    // isValidEmail() when editing ends, and an empty one is accepted, as the placeholder promises.
    mailTextField->keyboardType = ui::KeyboardType::EmailAddress;
    repeatPassWordtextField = RegTextField("repeatPassWordtextField", "Повторите пароль");
    repeatPassWordtextField->setSecureTextEntry(true);
    repeatPassWordtextField->setTextColor(kRegFieldTextColour);
    registerButton = RegButton("registerButton", "ЗАРЕГИСТРИРОВАТЬСЯ", "redButtonBackground");
    registerButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
    // Starts disabled because the empty password is too short. validateFields() decides anew
    // whenever the editing of a field ends, not at each keystroke: "abcde" with the same repeat
    // keeps the button off, "abcdef" turns it on if the e-mail is empty or valid.
    registerButton->setEnabled(false);
    act(registerButton, &R::goToRegistrationConnectImprintUI);
    backEnterPasswordButton = RegBackButton("backEnterPasswordButton");
    act(backEnterPasswordButton, &R::setupMainUI);

    // Fingerprint.
    someView = RegElement<ui::View>("someView");
    RegHintPanel(*someView);
    textLabel = RegLabel("textLabel",
                         "Активировав отпечаток пальца, вы\nсможете входить без ввода пароля.\n\nКликните по "
                         "отпечатку пальца,\nдля того чтобы идентифицировать вас.",
                         "Montserrat-Regular", 12);
    textLabel->setNumberOfLines(0);
    textLabel->setAdjustsFontSizeToFitWidth(true);
    imprintRegistrationButton = RegImageButton("imprintRegistrationButton", "imprint");
    act(imprintRegistrationButton, &R::activateRegistrationImprint);
    // Built by hand rather than by RegButton(), so it does not get that helper's title colour,
    // shrinking title or side margins. A change to the common button style has to be repeated
    // here.
    skipConnectImprintButton = RegElement<ui::Button>("skipConnectImprintButton");
    skipConnectImprintButton->setTitle("ПРОПУСТИТЬ");
    skipConnectImprintButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    skipConnectImprintButton->layer().setCornerRadius(7);
    skipConnectImprintButton->setClipsToBounds(true);
    skipConnectImprintButton->setBackgroundImage(ui::Image::named("littleGrayButtonBackground"));
    act(skipConnectImprintButton, &R::goToInviteUI);
    backConnectImprintButton = RegBackButton("backConnectImprintButton");
    act(backConnectImprintButton, &R::goToRegistationEnterPasswordUI);

    // Inviting friend.
    backInviteButton = RegBackButton("backInviteButton");
    // Hidden from the start, and setupInviteUI() places it without changing that. Code that wants
    // it on the screen has to clear the flag itself.
    backInviteButton->setHidden(true);
    act(backInviteButton, &R::goToRegistationEnterPasswordUI);
    ruleNickLabel = RegElement<ui::Label>("ruleNickLabel");
    RegHintPanel(*ruleNickLabel);
    ruleNickLabel->setNumberOfLines(3);
    ruleNickLabel->setAdjustsFontSizeToFitWidth(true);
    ruleNickLabel->setAttributedText(RegNickRuleText(12, "    Пример: Nick_name"));
    lineInviteView = RegElement<ui::View>("lineInviteView");
    lineInviteView->setBackgroundColor(ui::Color::rgb(226, 49, 12));
    nickInviteTextField = RegTextField("nickInviteTextField", "Введите никнейм пригласившего");
    nickInviteTextField->setTextColor(kRegFieldTextColour);
    // Registered for this field alone, because textFieldDidChange() switches continueInviteButton
    // whichever field it is given. The cast holds since the control handed to the action is the
    // text field it was added to. The button thus follows each keystroke, while the skip button
    // changes only in validateFields(), at the end of editing.
    nickInviteTextField->addAction(ui::kEditingChanged, [this](ui::Control& c) {
        textFieldDidChange(static_cast<ui::TextField&>(c));
    });
    continueInviteButton = RegButton("continueInviteButton", "ПРОДОЛЖИТЬ", "redButtonBackground");
    // An empty name cannot be continued with, only skipped. Once editing ends, validateFields()
    // keeps exactly one of the two buttons enabled: skip for an empty field, continue for a filled
    // one.
    continueInviteButton->setEnabled(false);
    act(continueInviteButton, &R::goToSelectMaleUI);
    textRegistrationInviteLabel = RegElement<ui::Label>("textRegistrationInviteLabel");
    textRegistrationInviteLabel->setNumberOfLines(0);
    textRegistrationInviteLabel->setAdjustsFontSizeToFitWidth(true);
    textRegistrationInviteLabel->setAttributedText(RegRewardText(12, 0.91));
    skipRegistrationInviteButton = RegButton("skipRegistrationInviteButton", "ПРОПУСТИТЬ", "grayButtonBackground");
    act(skipRegistrationInviteButton, &R::goToSelectMaleUI);

    // Gender.
    mainSelectMaleImageView = RegImage("mainSelectMaleImageView", "main");
    titleLabel = RegLabel("titleLabel", "КЕМ ВЫ БУДЕТЕ?", "Montserrat-Bold", 30);
    titleLabel->setTextAlignment(ui::TextAlignment::Center);
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    maleButton = RegGenderCard("maleButton");
    act(maleButton, &R::selectMale);
    femaleButton = RegGenderCard("femaleButton");
    act(femaleButton, &R::selectFemale);
    maleImageView = RegImage("maleImageView", "male");
    femaleImageView = RegImage("femaleImageView", "female");
    maleLabel = RegLabel("maleLabel", "МУЖСКОЙ", "Montserrat-Bold", 16);
    maleLabel->setTextAlignment(ui::TextAlignment::Right);
    maleLabel->setAdjustsFontSizeToFitWidth(true);
    femaleLabel = RegLabel("femaleLabel", "ЖЕНСКИЙ", "Montserrat-Bold", 16);
    femaleLabel->setTextAlignment(ui::TextAlignment::Left);
    femaleLabel->setAdjustsFontSizeToFitWidth(true);
    continueSelectMaleButton = RegButton("continueSelectMaleButton", "ПРОДОЛЖИТЬ", "redButtonBackground");
    act(continueSelectMaleButton, &R::goToSelectStyleUI);
    logoSelectMaleImageView = RegImage("logoSelectMaleImageView", "logo");

    // Character.
    startOriginalButton = RegButton("startOriginalButton", "НАЧАТЬ ИГРУ", "littleRedButtonBackground");
    act(startOriginalButton, &R::toFinishRegistration);
    startButton = RegButton("startButton", "НАЧАТЬ ИГРУ", "littleRedButtonBackground");
    // Has the title and the place of startOriginalButton, so only one of them should be visible at
    // a time. setupSelectStyleUI() places startOriginalButton later and so above this one: showing
    // startButton also means hiding the other.
    startButton->setHidden(true);
    previousButton = RegImageButton("previousButton", "previous");
    act(previousButton, &R::selectPreviousSkin);
    humanSelectStyleImageView = RegImage("humanSelectStyleImageView", "mafioznik");
    // The card's character picture again, in its shape.
    humanSelectStyleImageView->setContentMode(ui::ContentMode::ScaleAspectFit);
    nextButton = RegImageButton("nextButton", "next");
    act(nextButton, &R::selectNextSkin);
    alertView = RegElement<ui::View>("alertView");
    alertView->setBackgroundColor(ui::Color{0.095, 0.096, 0.104, 0.92});
    alertView->layer().setCornerRadius(7);
    alertView->setClipsToBounds(true);
    textAlertLabel = RegElement<ui::Label>("textAlertLabel");
    textAlertLabel->setNumberOfLines(0);
    textAlertLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    textAlertLabel->setAdjustsFontSizeToFitWidth(true);
    // The 10-point text is the phone's; setupSelectStyleUI() replaces it with a larger one on
    // other layouts.
    textAlertLabel->setAttributedText(RegSkinHintText(10));
    skinView = RegElement<ui::ImageView>("skinView");
    closeAlertButton = RegImageButton("closeAlertButton", "closeAlertButton");
}

// Call after makeElements(), since the fields are dereferenced here. All four share this
// controller as delegate, so the methods in RegistrationInputRules.cpp tell them apart by address,
// for example to lift the form only for the repeated password.
void RegistrationViewController::setupTextFieldDelegates()
{
    mailTextField->setDelegate(this);
    passwordTextField->setDelegate(this);
    repeatPassWordtextField->setDelegate(this);
    nickInviteTextField->setDelegate(this);
}

// ---- 3. method choice ----

void RegistrationViewController::setupMainUI()
{
    // Set before the call, so goToRegistationEnterPasswordUI() runs with layer at 0. The elements
    // of the method choice are placed after it returns and therefore lie above anything it added
    // to the same parents.
    layer = 0;
    goToRegistationEnterPasswordUI();
    ui::View& v = view();
    ui::View& panel = *rightImageView;
    const bool phone = isPhoneLayout();

    RegPlace(v, regLeftLabel);
    // Positions take a constant in points, while sizes take a share of another size and then a
    // constant. On a 960 by 480 phone view this label is about 295 wide and 52 high. The hp
    // picture and the dividing line it is tied to must already be in the view tree.
    RegC::activate({regLeftLabel->topAnchor().equalTo(hpImageView->bottomAnchor(), phone ? 2 : 30),
                    regLeftLabel->trailingAnchor().equalTo(lineImageView->leadingAnchor(), -20),
                    regLeftLabel->widthAnchor().equalTo(v.widthAnchor(), 0.3068, 0),
                    regLeftLabel->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.1073 : 0.0573, 0)});
    if (!phone)
        regLeftLabel->setFont(ui::Font::named("Montserrat-Regular", 17));
    RegPlace(panel, soonLabel);
    // The column on the right hangs on this label: createButton and regRightLabel stack upwards
    // from it, the two disabled buttons downwards. On a 480-point-high phone view it spans 230 to
    // 250, createButton ends at 200 and createByChromeButton starts at 265. Moving this label
    // moves them all.
    RegC::activate({soonLabel->centerYAnchor().equalTo(v.centerYAnchor()),
                    soonLabel->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 40),
                    soonLabel->widthAnchor().equalTo(v.widthAnchor(), 0.2484, 0),
                    soonLabel->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    // Both flags are set again on each layout, so the button works on a return to this step
    // whatever state it was left in.
    createButton->setEnabled(true);
    createButton->setHidden(false);
    RegPlace(panel, createButton);
    RegC::activate({createButton->leadingAnchor().equalTo(soonLabel->leadingAnchor()),
                    createButton->bottomAnchor().equalTo(soonLabel->topAnchor(), -30),
                    createButton->widthAnchor().equalTo(v.widthAnchor(), 0.3156, 0),
                    createButton->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.11 : 0.06, 0)});
    // Although these elements are children of the panel, their sizes are shares of the whole
    // screen's view. The panel's own width therefore does not scale them; it only carries them
    // along when it is removed.
    RegPlace(panel, regRightLabel);
    RegC::activate({regRightLabel->leadingAnchor().equalTo(soonLabel->leadingAnchor()),
                    regRightLabel->bottomAnchor().equalTo(createButton->topAnchor(), -15),
                    regRightLabel->widthAnchor().equalTo(v.widthAnchor(), 0.3234, 0),
                    regRightLabel->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    RegPlace(panel, createByChromeButton);
    RegC::activate({createByChromeButton->leadingAnchor().equalTo(createButton->leadingAnchor()),
                    createByChromeButton->topAnchor().equalTo(soonLabel->bottomAnchor(), 15),
                    createByChromeButton->widthAnchor().equalTo(createButton->widthAnchor()),
                    createByChromeButton->heightAnchor().equalTo(createButton->heightAnchor())});
    RegPlace(panel, createByVKButton);
    RegC::activate({createByVKButton->leadingAnchor().equalTo(createButton->leadingAnchor()),
                    createByVKButton->topAnchor().equalTo(createByChromeButton->bottomAnchor(), 10),
                    createByVKButton->widthAnchor().equalTo(createButton->widthAnchor()),
                    createByVKButton->heightAnchor().equalTo(createButton->heightAnchor())});
    // Comes last so that 10 wins over the 17 set above if the screen is both narrow and not a
    // phone's. A phone that is not narrow keeps the font the label already has.
    if (isNarrowScreen())
        regLeftLabel->setFont(ui::Font::named("Montserrat-Regular", 10));
}

// ---- 4. e-mail and password ----

void RegistrationViewController::setupEnterPasswordUI()
{
    layer = 1;
    ui::View& v = view();
    ui::View& p = *rulesView;
    const bool phone = isPhoneLayout();
    // The constraint of an earlier layout must be off before a new one takes its place, or two
    // centres would compete for the password field. It is null on the first layout. Dropping it
    // also drops a lifted constant that an interrupted edit may have left.
    if (centerConstraint)
        centerConstraint->setActive(false);

    RegPlace(v, rulesView);
    // The panel's height bounds all that is stacked in it. On a 960 by 480 phone view it is about
    // 188 high, while the title, three hints and the gaps take 30 points plus 0.68 of the height,
    // about 158. A larger share for the hints uses up the 30 left.
    RegC::activate({rulesView->trailingAnchor().equalTo(lineImageView->leadingAnchor(), -20),
                    rulesView->topAnchor().equalTo(bigLabel->bottomAnchor(), phone ? 30 : 120),
                    rulesView->widthAnchor().equalTo(v.widthAnchor(), 0.2745, 0),
                    rulesView->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.3927 : 0.27, 0)});
    RegPlace(p, rulesTitleLabel);
    RegC::activate({rulesTitleLabel->centerXAnchor().equalTo(p.centerXAnchor()),
                    rulesTitleLabel->topAnchor().equalTo(p.topAnchor(), 10),
                    rulesTitleLabel->widthAnchor().equalTo(p.widthAnchor(), 0.8973, 0),
                    rulesTitleLabel->heightAnchor().equalTo(p.heightAnchor(), 0.123, 0)});
    RegPlace(p, firstRuleLabel);
    RegPlace(p, firstRoundCircle);
    // Hint and bullet refer to each other: the bullet starts at the title's left edge and the hint
    // follows 5 points after it, while the hint's centre sets the bullet's height on the panel. In
    // a panel of 263 by 188 the bullet's frame is about 3.8 by 4.5, and aspect fit keeps the
    // picture round in it.
    RegC::activate({firstRuleLabel->topAnchor().equalTo(rulesTitleLabel->bottomAnchor(), 10),
                    firstRuleLabel->leadingAnchor().equalTo(firstRoundCircle->trailingAnchor(), 5),
                    firstRuleLabel->widthAnchor().equalTo(p.widthAnchor(), 0.8555, 0),
                    firstRuleLabel->heightAnchor().equalTo(p.heightAnchor(), 0.1857, 0),
                    firstRoundCircle->leadingAnchor().equalTo(rulesTitleLabel->leadingAnchor()),
                    firstRoundCircle->centerYAnchor().equalTo(firstRuleLabel->centerYAnchor()),
                    firstRoundCircle->widthAnchor().equalTo(p.widthAnchor(), 0.014446, 0),
                    firstRoundCircle->heightAnchor().equalTo(p.heightAnchor(), 0.02387, 0)});
    RegPlace(p, secondRuleLabel);
    RegPlace(p, secondRoundCircle);
    // The second and third rows take their sizes from the first and line up on its bullet's right
    // edge, so a change to the first row's measures carries over to all three.
    RegC::activate({secondRuleLabel->topAnchor().equalTo(firstRuleLabel->bottomAnchor(), 5),
                    secondRuleLabel->leadingAnchor().equalTo(secondRoundCircle->trailingAnchor(), 5),
                    secondRuleLabel->widthAnchor().equalTo(firstRuleLabel->widthAnchor()),
                    secondRuleLabel->heightAnchor().equalTo(firstRuleLabel->heightAnchor()),
                    secondRoundCircle->trailingAnchor().equalTo(firstRoundCircle->trailingAnchor()),
                    secondRoundCircle->centerYAnchor().equalTo(secondRuleLabel->centerYAnchor()),
                    secondRoundCircle->widthAnchor().equalTo(firstRoundCircle->widthAnchor()),
                    secondRoundCircle->heightAnchor().equalTo(firstRoundCircle->heightAnchor())});
    RegPlace(p, thirdRuleLabel);
    RegPlace(p, thirdRoundCircle);
    RegC::activate({thirdRuleLabel->topAnchor().equalTo(secondRuleLabel->bottomAnchor(), 5),
                    thirdRuleLabel->leadingAnchor().equalTo(thirdRoundCircle->trailingAnchor(), 5),
                    thirdRuleLabel->widthAnchor().equalTo(firstRuleLabel->widthAnchor()),
                    thirdRuleLabel->heightAnchor().equalTo(firstRuleLabel->heightAnchor()),
                    thirdRoundCircle->trailingAnchor().equalTo(firstRoundCircle->trailingAnchor()),
                    thirdRoundCircle->centerYAnchor().equalTo(thirdRuleLabel->centerYAnchor()),
                    thirdRoundCircle->widthAnchor().equalTo(firstRoundCircle->widthAnchor()),
                    thirdRoundCircle->heightAnchor().equalTo(firstRoundCircle->heightAnchor())});

    RegPlace(v, passwordTextField);
    // Kept as a member because textFieldDidBeginEditing() moves it to -100 on a phone or -200
    // elsewhere, and validateFields() puts it back. The constants here must equal those of
    // RegRestingLift() in RegistrationInputRules.cpp, or the form would settle in a different
    // place after the first edit.
    centerConstraint = passwordTextField->centerYAnchor().equalTo(v.centerYAnchor(), phone ? -10 : 0);
    // Also kept as a member: fitFieldTexts() leaves the multiplier alone and raises the constant
    // from 0 when a placeholder needs more room. The other fields and registerButton take their
    // widths from this field and grow with it.
    fieldsWidth_ = passwordTextField->widthAnchor().equalTo(v.widthAnchor(), 0.3073, 0);
    RegC::activate({passwordTextField->centerXAnchor().equalTo(rightImageView->centerXAnchor()), fieldsWidth_,
                    passwordTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.11 : 0.06, 0),
                    centerConstraint});
    RegPlace(v, mailTextField);
    // The e-mail field, the repeated password and the button are all tied to the password field,
    // so lifting that one constraint lifts the whole form. On a 480-point-high phone view the
    // repeated password spans about 266 to 319 at rest and 176 to 229 when lifted.
    RegC::activate({mailTextField->centerXAnchor().equalTo(passwordTextField->centerXAnchor()),
                    mailTextField->bottomAnchor().equalTo(passwordTextField->topAnchor(), -10),
                    mailTextField->widthAnchor().equalTo(passwordTextField->widthAnchor()),
                    mailTextField->heightAnchor().equalTo(passwordTextField->heightAnchor())});
    RegPlace(v, repeatPassWordtextField);
    RegC::activate({repeatPassWordtextField->centerXAnchor().equalTo(passwordTextField->centerXAnchor()),
                    repeatPassWordtextField->topAnchor().equalTo(passwordTextField->bottomAnchor(), 10),
                    repeatPassWordtextField->widthAnchor().equalTo(passwordTextField->widthAnchor()),
                    repeatPassWordtextField->heightAnchor().equalTo(passwordTextField->heightAnchor())});
    RegPlace(v, registerButton);
    RegC::activate({registerButton->centerXAnchor().equalTo(repeatPassWordtextField->centerXAnchor()),
                    registerButton->topAnchor().equalTo(repeatPassWordtextField->bottomAnchor(), 20),
                    registerButton->widthAnchor().equalTo(repeatPassWordtextField->widthAnchor()),
                    registerButton->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.11 : 0.06, 0)});

    // The hints' size as made (a step laid out again drops what fitting them chose).
    for (const auto& l : {firstRuleLabel, secondRuleLabel, thirdRuleLabel})
        l->setFont(ui::Font::named("Montserrat-Regular", 12));
    // Layouts other than the phone's get 15-point hints and placeholders in place of the sizes
    // made in makeElements(). The narrow case further down is tested separately, after both
    // branches, so its 10 points override either choice.
    if (!phone) {
        for (const auto& l : {firstRuleLabel, secondRuleLabel, thirdRuleLabel}) {
            l->setFont(ui::Font::named("Montserrat-Regular", 15));
            l->sizeToFit();
        }
        // The size given here is read back by fitFieldTexts() from the text's first run. It limits
        // how large the field's minimum font size may be, so a placeholder is never asked to be
        // larger than it was set.
        passwordTextField->setAttributedPlaceholder(RegPlaceholder("Пароль", 15));
        mailTextField->setAttributedPlaceholder(RegPlaceholder("Электронная почта (необязательно)", 15));
        repeatPassWordtextField->setAttributedPlaceholder(RegPlaceholder("Повторите пароль", 15));
    } else {
        for (const auto& l : {firstRuleLabel, secondRuleLabel, thirdRuleLabel})
            l->sizeToFit();
    }
    if (isNarrowScreen()) {
        for (const auto& l : {firstRuleLabel, secondRuleLabel, thirdRuleLabel}) {
            l->setFont(ui::Font::named("Montserrat-Regular", 10));
            l->sizeToFit();
        }
        registerButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    }
    // Taken only after every branch has chosen: 12 on a phone, 15 elsewhere, 10 on a narrow
    // screen. fitRulesHints() starts from this value on each layout pass; starting from the
    // labels' current font would keep a size shrunk for a small window after the window grows.
    rulesHintSize = firstRuleLabel->font().size;

    RegPlace(v, backEnterPasswordButton);
    // Its vertical place comes from bigLabel and not from the fields, so the button stays where it
    // is while the form is lifted for editing.
    RegC::activate({backEnterPasswordButton->leadingAnchor().equalTo(passwordTextField->leadingAnchor(), -5),
                    backEnterPasswordButton->topAnchor().equalTo(bigLabel->topAnchor()),
                    backEnterPasswordButton->widthAnchor().equalTo(v.widthAnchor(), 0.1, 0),
                    backEnterPasswordButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
}

// ---- 5. inviting friend ----

void RegistrationViewController::setupInviteUI()
{
    // bigLabel is not an element of this step, and leaveInviteUI() neither removes it nor restores
    // its text. A later step that shows the label has to set its own text and font.
    bigLabel->setText("ТЕБЯ ПРИГЛАСИЛ ДРУГ?");
    bigLabel->setFont(ui::Font::named("Montserrat-Bold", 60));
    layer = 3;
    ui::View& v = view();
    const bool phone = isPhoneLayout();

    RegPlace(v, backInviteButton);
    RegC::activate({backInviteButton->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 20),
                    backInviteButton->topAnchor().equalTo(bigLabel->topAnchor()),
                    backInviteButton->widthAnchor().equalTo(v.widthAnchor(), 0.1, 0),
                    backInviteButton->heightAnchor().equalTo(v.heightAnchor(), 0.0417, 0)});
    RegPlace(v, ruleNickLabel);
    RegC::activate({ruleNickLabel->trailingAnchor().equalTo(lineImageView->leadingAnchor(), -10),
                    ruleNickLabel->topAnchor().equalTo(hpImageView->bottomAnchor(), 5),
                    ruleNickLabel->widthAnchor().equalTo(v.widthAnchor(), phone ? 0.33 : 0.301, 0),
                    ruleNickLabel->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.1656 : 0.1, 0)});
    RegPlace(v, lineInviteView);
    // The step is built around this line, whose lower end is at the middle of the screen: the name
    // field stands above it and the buttons below. On a 480-point-high phone view the line spans
    // 178 to 240, the field ends at 158 and continueInviteButton starts at 285.
    RegC::activate({lineInviteView->leadingAnchor().equalTo(lineImageView->trailingAnchor(), 50),
                    lineInviteView->widthAnchor().equalTo(v.widthAnchor(), 0.0046775, 0),
                    lineInviteView->heightAnchor().equalTo(v.heightAnchor(), 0.1292, 0),
                    lineInviteView->bottomAnchor().equalTo(v.centerYAnchor())});
    RegPlace(v, nickInviteTextField);
    // The counterpart of fieldsWidth_ for this step: fitFieldTexts() may raise its constant. Both
    // buttons copy the field's width, and the reward text ends at the field's right edge, so they
    // widen together.
    nickFieldWidth_ = nickInviteTextField->widthAnchor().equalTo(v.widthAnchor(), 0.30729, 0);
    RegC::activate({nickInviteTextField->centerXAnchor().equalTo(rightImageView->centerXAnchor()),
                    nickInviteTextField->bottomAnchor().equalTo(lineInviteView->topAnchor(), -20), nickFieldWidth_,
                    nickInviteTextField->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.11 : 0.06, 0)});
    RegPlace(v, continueInviteButton);
    RegC::activate({continueInviteButton->centerXAnchor().equalTo(nickInviteTextField->centerXAnchor()),
                    continueInviteButton->topAnchor().equalTo(lineInviteView->bottomAnchor(), 45),
                    continueInviteButton->widthAnchor().equalTo(nickInviteTextField->widthAnchor()),
                    continueInviteButton->heightAnchor().equalTo(nickInviteTextField->heightAnchor())});
    RegPlace(v, textRegistrationInviteLabel);
    // Held by its four edges instead of a size. The -45 below cancels the 45 between the line and
    // the button, so the text ends level with the line; on a 480-point-high phone view it spans
    // 180 to 240. The label shrinks its text if that is too little.
    RegC::activate({textRegistrationInviteLabel->leadingAnchor().equalTo(lineInviteView->trailingAnchor(), 16),
                    textRegistrationInviteLabel->topAnchor().equalTo(nickInviteTextField->bottomAnchor(), 22),
                    textRegistrationInviteLabel->trailingAnchor().equalTo(nickInviteTextField->trailingAnchor()),
                    textRegistrationInviteLabel->bottomAnchor().equalTo(continueInviteButton->topAnchor(), -45)});
    RegPlace(v, skipRegistrationInviteButton);
    RegC::activate({skipRegistrationInviteButton->centerXAnchor().equalTo(nickInviteTextField->centerXAnchor()),
                    skipRegistrationInviteButton->topAnchor().equalTo(continueInviteButton->bottomAnchor(), 23),
                    skipRegistrationInviteButton->widthAnchor().equalTo(nickInviteTextField->widthAnchor()),
                    skipRegistrationInviteButton->heightAnchor().equalTo(nickInviteTextField->heightAnchor())});

    // The narrow case is tested first and excludes the other, so a narrow screen gets the small
    // texts even when its vertical size class is Regular. A screen that matches neither test keeps
    // the sizes its elements already have.
    if (isNarrowScreen()) {
        continueInviteButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
        skipRegistrationInviteButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
        textRegistrationInviteLabel->setAttributedText(RegRewardText(10, 0.91));
    } else if (view().traitCollection().vertical == ui::SizeClass::Regular) {
        ruleNickLabel->setAttributedText(RegNickRuleText(17, "    Пример:     Nick_Name"));
        nickInviteTextField->setAttributedPlaceholder(RegPlaceholder("Введите никнейм пригласившего", 15));
        textRegistrationInviteLabel->setAttributedText(RegRewardText(17, 0.93));
    }
}

// ---- 6. gender ----

void RegistrationViewController::setupSelectMaleUI()
{
    layer = 4;
    ui::View& v = view();
    const bool phone = isPhoneLayout();

    // Placed first, as it fills the whole view: everything placed after it is drawn above it, and
    // whatever was there before is covered rather than removed.
    RegPlace(v, mainSelectMaleImageView);
    RegC::activate({mainSelectMaleImageView->leadingAnchor().equalTo(v.leadingAnchor()),
                    mainSelectMaleImageView->topAnchor().equalTo(v.topAnchor()),
                    mainSelectMaleImageView->trailingAnchor().equalTo(v.trailingAnchor()),
                    mainSelectMaleImageView->bottomAnchor().equalTo(v.bottomAnchor())});
    RegPlace(v, titleLabel);
    RegC::activate({titleLabel->centerXAnchor().equalTo(v.centerXAnchor()),
                    titleLabel->topAnchor().equalTo(v.topAnchor(), 30),
                    titleLabel->widthAnchor().equalTo(v.widthAnchor(), 0.2969, 0),
                    titleLabel->heightAnchor().equalTo(v.heightAnchor(), 0.076, 0)});
    RegPlace(v, maleButton);
    // The cards stand 10 points to either side of the centre, 20 apart. On a 960 by 480 view both
    // are about 274 by 274, the left one from 196 to 470 and the right one from 490 to 764. Width
    // and height are shares of different sides, so other proportions give cards that are not
    // square.
    RegC::activate({maleButton->trailingAnchor().equalTo(v.centerXAnchor(), -10),
                    maleButton->centerYAnchor().equalTo(v.centerYAnchor()),
                    maleButton->widthAnchor().equalTo(v.widthAnchor(), 0.2854, 0),
                    maleButton->heightAnchor().equalTo(v.heightAnchor(), 0.5708, 0)});
    RegPlace(v, femaleButton);
    RegC::activate({femaleButton->leadingAnchor().equalTo(v.centerXAnchor(), 10),
                    femaleButton->centerYAnchor().equalTo(v.centerYAnchor()),
                    femaleButton->widthAnchor().equalTo(v.widthAnchor(), 0.2854, 0),
                    femaleButton->heightAnchor().equalTo(v.heightAnchor(), 0.5708, 0)});
    RegPlace(v, maleImageView);
    // The negative top offset lets the figure stand out 20 points above the card, and 30 for the
    // other card. That works because the picture is a child of the screen's view; as a child of
    // the card it would be clipped at the edge.
    RegC::activate({maleImageView->leadingAnchor().equalTo(maleButton->leadingAnchor(), 5),
                    maleImageView->topAnchor().equalTo(maleButton->topAnchor(), -20),
                    maleImageView->trailingAnchor().equalTo(maleButton->trailingAnchor(), -10),
                    maleImageView->bottomAnchor().equalTo(maleButton->bottomAnchor(), -5)});
    RegPlace(v, femaleImageView);
    RegC::activate({femaleImageView->trailingAnchor().equalTo(femaleButton->trailingAnchor(), -5),
                    femaleImageView->topAnchor().equalTo(femaleButton->topAnchor(), -30),
                    femaleImageView->leadingAnchor().equalTo(femaleButton->leadingAnchor(), 10),
                    femaleImageView->bottomAnchor().equalTo(femaleButton->bottomAnchor(), -5)});
    RegPlace(v, maleLabel);
    // The last entry picks one of two vertical ties, since both at once would conflict with the
    // fixed height. On a phone the caption ends 163 points above the card's bottom: in a 274-point
    // card that is 111 below its top, in a 228-point card only 65. Elsewhere it starts 30 below
    // the top on any size.
    RegC::activate({maleLabel->trailingAnchor().equalTo(maleButton->trailingAnchor(), -20),
                    maleLabel->widthAnchor().equalTo(maleButton->widthAnchor(), 0.3741, 0),
                    maleLabel->heightAnchor().equalTo(maleButton->heightAnchor(), 0.073, 0),
                    phone ? maleLabel->bottomAnchor().equalTo(maleButton->bottomAnchor(), -163)
                          : maleLabel->topAnchor().equalTo(maleButton->topAnchor(), 30)});
    RegPlace(v, femaleLabel);
    RegC::activate({femaleLabel->leadingAnchor().equalTo(femaleButton->leadingAnchor(), 20),
                    femaleLabel->widthAnchor().equalTo(femaleButton->widthAnchor(), 0.3741, 0),
                    femaleLabel->heightAnchor().equalTo(femaleButton->heightAnchor(), 0.073, 0),
                    phone ? femaleLabel->bottomAnchor().equalTo(femaleButton->bottomAnchor(), -163)
                          : femaleLabel->topAnchor().equalTo(femaleButton->topAnchor(), 30)});
    // The button is shared by every visit to this step, so it is enabled again in case it was left
    // disabled.
    continueSelectMaleButton->setEnabled(true);
    RegPlace(v, continueSelectMaleButton);
    RegC::activate({continueSelectMaleButton->centerXAnchor().equalTo(v.centerXAnchor()),
                    continueSelectMaleButton->bottomAnchor().equalTo(v.bottomAnchor(), -30),
                    continueSelectMaleButton->widthAnchor().equalTo(v.widthAnchor(), 0.1875, 0),
                    continueSelectMaleButton->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.1031 : 0.06, 0)});
    RegPlace(v, logoSelectMaleImageView);
    RegC::activate({logoSelectMaleImageView->leadingAnchor().equalTo(v.leadingAnchor(), 30),
                    logoSelectMaleImageView->widthAnchor().equalTo(v.widthAnchor(), 0.1, 0),
                    logoSelectMaleImageView->bottomAnchor().equalTo(v.bottomAnchor(), -10),
                    logoSelectMaleImageView->heightAnchor().equalTo(v.heightAnchor(), 0.1042, 0)});

    if (isNarrowScreen()) {
        maleLabel->setFont(ui::Font::named("Montserrat-Bold", 12));
        femaleLabel->setFont(ui::Font::named("Montserrat-Bold", 12));
        continueSelectMaleButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
    }
}

// ---- 7. character ----

void RegistrationViewController::setupSelectStyleUI()
{
    // Call this after leaveSelectMaleUI(), not before: that method empties the screen's view and
    // would take these elements away with the rest.
    layer = 5;
    ui::View& v = view();
    const bool phone = isPhoneLayout();

    // The login hand-over's start button sits where the registration's own does.
    for (const auto& start : {startButton, startOriginalButton}) {
        RegPlace(v, start);
        RegC::activate({start->centerXAnchor().equalTo(v.centerXAnchor()),
                        start->widthAnchor().equalTo(v.widthAnchor(), 23.0 / 120, 0),
                        start->heightAnchor().equalTo(v.heightAnchor(), phone ? 0.11 : 0.06, 0),
                        start->bottomAnchor().equalTo(v.bottomAnchor(), phone ? -30 : -50)});
    }
    RegPlace(v, previousButton);
    // The fractions are 83 points on a 960 by 480 view, so the arrow button is square there and
    // stretches with other proportions. nextButton mirrors it with the same sizes and margin.
    RegC::activate({previousButton->leadingAnchor().equalTo(v.leadingAnchor(), 80),
                    previousButton->centerYAnchor().equalTo(v.centerYAnchor()),
                    previousButton->widthAnchor().equalTo(v.widthAnchor(), 83.0 / 960, 0),
                    previousButton->heightAnchor().equalTo(v.heightAnchor(), 83.0 / 480, 0)});
    RegPlace(v, humanSelectStyleImageView);
    // The picture starts 30 points outside the left edge, so on a 960-point-wide view it spans -30
    // to 258 with its centre at 114. The hint box is tied to that centre; on a phone it starts at
    // 154, beside the figure rather than beside the frame.
    RegC::activate({humanSelectStyleImageView->leadingAnchor().equalTo(v.leadingAnchor(), -30),
                    humanSelectStyleImageView->bottomAnchor().equalTo(v.bottomAnchor()),
                    humanSelectStyleImageView->widthAnchor().equalTo(v.widthAnchor(), 0.3, 0),
                    humanSelectStyleImageView->heightAnchor().equalTo(v.heightAnchor(), 0.46, 0)});
    RegPlace(v, nextButton);
    RegC::activate({nextButton->trailingAnchor().equalTo(v.trailingAnchor(), -80),
                    nextButton->centerYAnchor().equalTo(v.centerYAnchor()),
                    nextButton->widthAnchor().equalTo(v.widthAnchor(), 83.0 / 960, 0),
                    nextButton->heightAnchor().equalTo(v.heightAnchor(), 83.0 / 480, 0)});
    RegPlace(v, alertView);
    if (phone)
        RegC::activate({alertView->leadingAnchor().equalTo(humanSelectStyleImageView->centerXAnchor(), 40),
                        alertView->centerYAnchor().equalTo(humanSelectStyleImageView->centerYAnchor()),
                        alertView->widthAnchor().equalTo(v.widthAnchor(), 0.22, 0),
                        alertView->heightAnchor().equalTo(v.heightAnchor(), 0.2, 0)});
    else
        RegC::activate({alertView->leadingAnchor().equalTo(humanSelectStyleImageView->centerXAnchor(), 10),
                        alertView->topAnchor().equalTo(humanSelectStyleImageView->topAnchor(), 20),
                        alertView->widthAnchor().equalTo(v.widthAnchor(), 0.285, 0),
                        alertView->heightAnchor().equalTo(v.heightAnchor(), 0.1, 0)});
    // A sibling of alertView, not its child, so it must be placed after the box to be drawn above
    // it. Hiding or removing the box does not take the text along: both have to be treated
    // together.
    RegPlace(v, textAlertLabel);
    RegC::activate({textAlertLabel->leadingAnchor().equalTo(alertView->leadingAnchor(), 10),
                    textAlertLabel->topAnchor().equalTo(alertView->topAnchor()),
                    textAlertLabel->widthAnchor().equalTo(alertView->widthAnchor(), 0.9, 0),
                    textAlertLabel->heightAnchor().equalTo(alertView->heightAnchor())});
    // Phones keep the 10-point text from makeElements(), whose box is 0.22 of the width; the
    // 17-point text here goes with the box of 0.285.
    if (!phone) {
        textAlertLabel->setAttributedText(RegSkinHintText(17));
        textAlertLabel->setTextAlignment(ui::TextAlignment::Left);
    }
}

// ---- 8. the fields' texts ----

void RegistrationViewController::viewDidLayoutSubviews()
{
    // The base class lays out first, because the fitting below reads the bounds of the view and of
    // the panel. Both fitting methods run on every pass, so a resized window is fitted without a
    // separate call.
    TypicalViewController::viewDidLayoutSubviews();
    fitFieldTexts();
    fitRulesHints();
}

// Brings the three hints to one common size instead of letting each shrink alone, which would
// leave neighbouring lines of the panel in different sizes.
void RegistrationViewController::fitRulesHints()
{
    // Skips the work until setupEnterPasswordUI() has put the hints into the panel. After that the
    // test stays true even when the step is left, because leaveEnterPasswordUI() removes the panel
    // with the hints still inside.
    if (firstRuleLabel->superview() != rulesView.get())
        return;
    ui::ShowAtOneSize({firstRuleLabel.get(), secondRuleLabel.get(), thirdRuleLabel.get()}, rulesHintSize);
}

// Widens the fields just enough for their placeholders to be readable. Each width constraint stays
// a share of the screen and its constant makes up the difference, up to the room in the right
// panel. The constant is computed afresh from the share, so it falls back to 0 when the window
// grows.
void RegistrationViewController::fitFieldTexts()
{
    const double least = leastReadableSize();
    const double root = view().bounds().width();
    // The widest a field may become: the panel's width less one margin on each side, so a
    // 260-point panel allows 240.
    const double room = rightImageView->bounds().width() - 2 * kRegFieldMargin;
    bool changed = false;
    const auto fit = [&](const ui::ConstraintRef& width, std::initializer_list<std::shared_ptr<ui::TextField>> fields) {
        // The constraint is null before its step is first laid out and inactive after the step's
        // fields have been removed. Either way there is nothing to fit, which lets both groups be
        // passed on every layout pass.
        if (!width || !width->isActive())
            return;
        const double share = root * width->multiplier();
        // Starting from the share means a short placeholder never makes a field narrower. The loop
        // raises the value to the widest need among the group's fields, since they all have one
        // width.
        double need = share;
        for (const auto& f : fields) {
            // front() below needs at least one run, so a field with no attributed placeholder or
            // an empty one is passed over.
            if (!f->attributedPlaceholder() || f->attributedPlaceholder()->runs().empty())
                continue;
            // May be null, in which case the least readable size is used by itself.
            const auto& font = f->attributedPlaceholder()->runs().front().attributes.font;
            // A window of under a pixel a point asks more than the placeholder's own size.
            const double size = std::min(least, font ? font->size : least);
            f->setMinimumFontSize(size);
            // Measured at the smallest size it may be drawn, not at its normal one: the field is
            // widened only when even the shrunk placeholder would not fit. Above that size the
            // field's own shrinking does the work.
            const ui::Size text = ui::MeasureText(RegPlaceholder(f->placeholder(), size), f->font().withSize(size), 0, 1);
            need = std::max(need, std::ceil(text.width) + 2 * kRegFieldMargin);
        }
        // With a 600-point view the share is about 184. A text 210.3 wide needs 211 + 20 = 231, so
        // a room of 240 gives a constant of about 47 and a room of 220 gives about 36. If the room
        // is below the share, the outer maximum keeps the constant at 0 instead of shrinking the
        // field.
        const double widen = std::max(0.0, std::min(need, room) - share);
        // This runs inside a layout pass and asks for another one after a change. The tolerance
        // ends the cycle: the next pass computes the same value and leaves the constraint alone,
        // where rounding differences could otherwise keep asking for layouts.
        if (std::abs(width->constant() - widen) > 0.01) {
            width->setConstant(widen);
            changed = true;
        }
    };
    // The three fields of the form share one constraint, so the longest placeholder, normally the
    // e-mail's, sets the width for all. The friend's name field belongs to another step and is
    // fitted by itself.
    fit(fieldsWidth_, {mailTextField, passwordTextField, repeatPassWordtextField});
    fit(nickFieldWidth_, {nickInviteTextField});
    if (changed)
        view().setNeedsLayout();
}

// ---- 9. removals ----

void RegistrationViewController::leaveMainUI()
{
    // Removal only detaches: the controller still holds the elements, so setupMainUI() can place
    // them again with their actions intact. They are taken out one by one because all but
    // regLeftLabel are children of the right panel, which stays.
    for (const auto& e : std::initializer_list<std::shared_ptr<ui::View>>{
             regRightLabel, createButton, soonLabel, createByVKButton, createByChromeButton, regLeftLabel})
        e->removeFromSuperview();
}

// Removing rulesView takes its title, hints and bullets along, so they are not listed.
// centerConstraint and fieldsWidth_ still point to the old constraints afterwards, which is why
// their users check for activity or replace them.
void RegistrationViewController::leaveEnterPasswordUI()
{
    for (const auto& e : std::initializer_list<std::shared_ptr<ui::View>>{
             rulesView, mailTextField, passwordTextField, repeatPassWordtextField, registerButton,
             backEnterPasswordButton})
        e->removeFromSuperview();
}

// The fields' texts and the buttons' enabled states survive the removal, so a return to the step
// shows the name as it was left.
void RegistrationViewController::leaveInviteUI()
{
    for (const auto& e : std::initializer_list<std::shared_ptr<ui::View>>{
             nickInviteTextField, lineInviteView, textRegistrationInviteLabel, continueInviteButton,
             skipRegistrationInviteButton, ruleNickLabel, backInviteButton})
        e->removeFromSuperview();
}

// Goes further than the other removals, which take away only their own elements. Any of the card's
// elements that hang on this view go too, and the earlier steps are tied to such elements, so the
// card has to be put back before one of those steps is laid out again.
void RegistrationViewController::leaveSelectMaleUI()
{
    for (const auto& e : std::initializer_list<std::shared_ptr<ui::View>>{
             continueSelectMaleButton, femaleLabel, maleLabel, femaleButton, maleButton, maleImageView,
             femaleImageView, mainSelectMaleImageView, logoSelectMaleImageView, titleLabel})
        e->removeFromSuperview();
    // Everything left on the screen's view goes, views and loose layers alike: a screen
    // that the login hands over loads its e-mail step under the gender step, and that
    // must not show under the character step.
    while (!view().subviews().empty())
        view().subviews().back()->removeFromSuperview();
    // The layers are copied first because removeFromSuperlayer() changes the list being walked,
    // which would invalidate the loop; the copies also keep each layer alive until it is detached.
    // The views go before this, so that their own layers leave with them and only the loose ones
    // remain.
    std::vector<std::shared_ptr<ui::Layer>> loose;
    for (const auto& l : view().layer().sublayers())
        loose.push_back(l);
    for (const auto& l : loose)
        l->removeFromSuperlayer();
}
