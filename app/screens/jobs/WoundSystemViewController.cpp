// 1. the messages  2. making the views  3. the layouts  4. the help  5. the countdown
// 6. taps and sending
#include "app/screens/jobs/WoundSystemViewController.h"

#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Layout.h"
#include "platform/ui/VisualEffectView.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
// Shows who wounded the player and offers two ways out, waiting for help or going to hospital, the
// second held back by a countdown. Loading picks one of three layouts and then either shows a help
// pop-up or starts the countdown; closing the help starts it too. A repeating one-second timer
// lowers timeLeft, rewrites the note under the hospital button and finally enables that button.
// Taps are sent to the server as a bare number, and the server's numbers close the screen or start
// the countdown.
const Color kWoundYellow = Color::rgb(255, 204, 0);  // the platform's system yellow
const Color kWoundLightGrey = Color::lightGray();

// The tag does double duty: buttonsTapped switches on it, and for the three buttons here it equals
// the number sent to the server.
std::shared_ptr<ui::Button> WoundButton(const std::string& name, int tag, const std::string& title, Color background)
{
    auto b = ui::make<ui::Button>();
    b->setName(name);
    b->setTag(tag);
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
    // Stands in for the button background pictures.
    b->setBackgroundColor(background);
    b->layer().setCornerRadius(8);
    return b;
}

// The size of 10 suits the two compact layouts; layout raises it to 15 on the large one.
std::shared_ptr<ui::Label> WoundNote(const std::string& name, const std::string& text)
{
    auto l = ui::make<ui::Label>();
    l->setName(name);
    l->setText(text);
    l->setTextColor(kWoundLightGrey);
    l->setFont(ui::Font::named("Montserrat-Regular", 10));
    l->setNumberOfLines(2);
    l->setAdjustsFontSizeToFitWidth(true);
    return l;
}

// Each run of text carries its own font and colour, so another size means building the whole text
// again, as layout does with 25.
ui::AttributedString WoundHurtText(double size)
{
    ui::Font f = ui::Font::named("Montserrat-Bold", size);
    ui::AttributedString s;
    s.append("Вы были ", ui::TextAttributes(f, Color::white()));
    s.append("ранены ", ui::TextAttributes(f, kWoundYellow));
    s.append("игроком", ui::TextAttributes(f, Color::white()));
    return s;
}
}  // namespace

// ---- 1. the messages ----

std::optional<WoundSystemViewController::WoundSystemJSON> WoundSystemViewController::WoundSystemJSON::decode(
    const std::string& json)
{
    // The result is empty both for text that is not a JSON object and for a field that does not
    // decode. A half-filled opening is never returned.
    auto o = codable::Object::tryParse(json);
    if (!o) {
        DebugLog("[Wound] the opening is not a JSON object\n");
        return std::nullopt;
    }
    WoundSystemJSON w;
    try {
        o->get("p", w.p);
        o->get("id", w.id);
        o->get("h", w.h);
    } catch (const codable::DecodingError& e) {
        DebugLog("[Wound] the opening does not decode: %s\n", e.what());
        return std::nullopt;
    }
    return w;
}

void WoundSystemViewController::receiveJSON(const std::string& json)
{
    // Only the number t is needed here; the other fields belong to the opening message.
    auto message = T::decode(json);
    if (!message) {
        DebugLog("[Wound] a message without an integer t was ignored\n");
        return;
    }
    if (message->t == 0 || message->t == 2) {
        // Closing on the server's word sends nothing back.
        GUIManager::shared().closeInterface(guiId);
    } else if (message->t == 1) {
        // The first tick comes a second after the start, so the button is disabled here at once.
        // timeLeft is not reset: the countdown goes on from its present value, and one already
        // running is left alone.
        toIntensiveButton->setEnabled(false);
        startCountdown();
    }
}

// ---- 2. making the views ----

WoundSystemViewController::WoundSystemViewController(const WoundSystemJSON& opening)
{
    guiId = GUIManager::GUIID::DIALOG_WOUND_SYSTEM;
    dismissTouches = true;
    // The views are created here without frames; they join the screen and get their constraints in
    // setupViews, layout and showHelp.
    dimBackgroundView = ui::make<ui::View>();
    dimBackgroundView->setName("dimBackgroundView");
    dimBackgroundView->setBackgroundColor(Color{0, 0, 0, 0.35});
    hurtBackgroundView = ui::make<HurtArtView>("hurtBackroundView");
    hurtBackgroundView->setName("hurtBackgroundView");
    hurtView = ui::make<HurtArtView>("hurtView");
    hurtView->setName("hurtView");
    hurtLabel = ui::make<ui::Label>();
    hurtLabel->setName("hurtLabel");
    hurtLabel->setTextAlignment(ui::TextAlignment::Center);
    hurtLabel->setAttributedText(WoundHurtText(15));
    nickLabel = ui::make<ui::Label>();
    nickLabel->setName("nickLabel");
    nickLabel->setTextAlignment(ui::TextAlignment::Center);
    nickLabel->setTextColor(Color::white());
    nickLabel->setFont(ui::Font::named("Montserrat-Regular", 15));
    waitHelpButton = WoundButton("waitHelpButton", 1, "ЖДАТЬ ПОМОЩИ", Color::rgb(86, 86, 92));
    waitLabel = WoundNote("waitLabel", "*вызывает врача скорой помощи - позволяет реанимировать Вас");
    toIntensiveButton = WoundButton("toIntensiveButton", 2, "В БОЛЬНИЦУ", Color::rgb(210, 25, 7));
    toIntensiveLabel = WoundNote("toIntensiveLabel", kHospitalText);
    helpPopUp = ui::make<HelpHurtPopUp>();
    dontShowMoreButton = ui::make<ui::Button>();
    dontShowMoreButton->setName("dontShowMoreButton");
    dontShowMoreButton->setTag(3);
    dontShowMoreButton->setTitle(std::string("Больше не показывать"));
    dontShowMoreButton->setTitleColor(kWoundLightGrey);
    dontShowMoreButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 11));

    data = opening;
    // Despite the name, 0 is the value that brings up the help; with another value the countdown
    // starts straight away.
    isNeedToShow = opening.h;
    playerId = opening.id;
    playerNick = opening.p;
}

WoundSystemViewController::~WoundSystemViewController()
{
    // A repeating timer stays scheduled until it is invalidated, so it is stopped here too, in
    // case the screen goes away without being removed from a parent.
    if (timer)
        timer->invalidate();
}

void WoundSystemViewController::viewDidLoad()
{
    // The buttons belong to this screen, so their actions hold it weakly; a strong pointer would
    // keep the screen alive through its own buttons.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // One handler serves all three buttons and tells them apart by tag. The cast holds because it
    // is attached to buttons alone.
    for (auto* b : {waitHelpButton.get(), toIntensiveButton.get(), dontShowMoreButton.get()})
        b->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<WoundSystemViewController>(weak.lock()))
                self->buttonsTapped(static_cast<ui::Button&>(c));
        });
    setupViews();
}

void WoundSystemViewController::viewWillAppear(bool)
{
    // A nick "Player" with id 15 reads "Player (15)".
    nickLabel->setText(playerNick + " (" + std::to_string(playerId) + ")");
}

void WoundSystemViewController::willMoveToParent(ui::ViewController* parent)
{
    // Closed: the countdown stops with the screen.
    if (!parent && timer)
        timer->invalidate();
}

void WoundSystemViewController::setupViews()
{
    ui::View& root = view();
    // Left on, the autoresizing mask would turn into constraints of its own that conflict with the
    // four below.
    dimBackgroundView->setTranslatesAutoresizingMaskIntoConstraints(false);
    // Added first, the dimming lies beneath everything that layout and showHelp add later.
    root.addSubview(dimBackgroundView);
    ui::LayoutConstraint::activate({dimBackgroundView->topAnchor().equalTo(root.topAnchor()),
                                    dimBackgroundView->bottomAnchor().equalTo(root.bottomAnchor()),
                                    dimBackgroundView->leadingAnchor().equalTo(root.leadingAnchor()),
                                    dimBackgroundView->trailingAnchor().equalTo(root.trailingAnchor())});
    // The order is fixed: layout indexes its tables by size, and showHelp ties the pop-up to
    // buttons that must already be in the view.
    detectSize();
    layout();
    // While the help is up no countdown runs; dismissHelp starts it.
    if (isNeedToShow == 0)
        showHelp();
    else
        startCountdown();
}

// ---- 3. the layouts ----

void WoundSystemViewController::detectSize()
{
    // The result is 0 when both directions are compact, 1 when only the height is, and 2 for the
    // rest. It is read once during loading and then steers layout and showHelp.
    ui::TraitCollection t = view().traitCollection();
    if (t.vertical == ui::SizeClass::Compact)
        size = t.horizontal == ui::SizeClass::Compact ? 0 : 1;
    else
        size = 2;
}

void WoundSystemViewController::layout()
{
    ui::View& root = view();
    // The list runs from bottom to top: the art goes in first so that texts and buttons lie over
    // it. All must be in the root before activation, since constraints need a common ancestor.
    for (auto& v : std::vector<std::shared_ptr<ui::View>>{hurtBackgroundView, hurtView, hurtLabel, nickLabel,
                                                          waitHelpButton, toIntensiveButton, waitLabel,
                                                          toIntensiveLabel}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v);
    }
    const bool regular = size == 2;
    // The gap is measured from the centre line to each button, so the space between them is twice
    // that: 80 for size 0 and 40 for the others.
    const double buttonGap = size == 0 ? 40 : 20, buttonW = regular ? 250 : 180, buttonH = regular ? 50 : 40;
    // The art has a fixed size for each layout, twice as wide as high. It is centred and may reach
    // past the screen's sides.
    const double hurtW[3] = {600, 900, 1700}, hurtH[3] = {300, 450, 850};
    // The views hang in a chain: the label on the art's centre, the nick under the label, the
    // buttons under the nick. Moving the art's top therefore moves them all. For size 0 the art
    // spans 50 to 350, so its centre is 200, the label takes 195 to 215, the nick 220 to 240 and
    // the buttons 260 to 300.
    std::vector<ui::ConstraintRef> c = {
        hurtBackgroundView->topAnchor().equalTo(root.topAnchor()),
        hurtBackgroundView->bottomAnchor().equalTo(root.bottomAnchor()),
        hurtBackgroundView->leadingAnchor().equalTo(root.leadingAnchor()),
        hurtBackgroundView->trailingAnchor().equalTo(root.trailingAnchor()),
        hurtView->centerXAnchor().equalTo(root.centerXAnchor()),
        hurtView->widthAnchor().equalToConstant(hurtW[size]),
        hurtView->heightAnchor().equalToConstant(hurtH[size]),
        hurtLabel->centerXAnchor().equalTo(root.centerXAnchor()),
        hurtLabel->centerYAnchor().equalTo(hurtView->centerYAnchor(), regular ? 10 : 5),
        hurtLabel->widthAnchor().equalTo(hurtView->widthAnchor()),
        hurtLabel->heightAnchor().equalToConstant(regular ? 25 : 20),
        nickLabel->centerXAnchor().equalTo(hurtLabel->centerXAnchor()),
        nickLabel->widthAnchor().equalTo(hurtLabel->widthAnchor()),
        nickLabel->topAnchor().equalTo(hurtLabel->bottomAnchor(), regular ? 20 : 5),
        nickLabel->heightAnchor().equalToConstant(regular ? 25 : 20),
        waitHelpButton->trailingAnchor().equalTo(root.centerXAnchor(), -buttonGap),
        waitHelpButton->topAnchor().equalTo(nickLabel->bottomAnchor(), regular ? 40 : 20),
        waitHelpButton->widthAnchor().equalToConstant(buttonW),
        waitHelpButton->heightAnchor().equalToConstant(buttonH),
        toIntensiveButton->leadingAnchor().equalTo(root.centerXAnchor(), buttonGap),
        toIntensiveButton->topAnchor().equalTo(nickLabel->bottomAnchor(), regular ? 40 : 20),
        toIntensiveButton->widthAnchor().equalToConstant(buttonW),
        toIntensiveButton->heightAnchor().equalToConstant(buttonH),
    };
    // The one constraint still missing is the art's top. For size 2 it starts 400 above the middle
    // and is 850 high, so its centre falls 25 points below the screen's.
    if (size == 0)
        c.push_back(hurtView->topAnchor().equalTo(root.topAnchor(), 50));
    else if (size == 1)
        c.push_back(hurtView->topAnchor().equalTo(root.topAnchor()));
    else
        c.push_back(hurtView->topAnchor().equalTo(root.centerYAnchor(), -400));
    for (auto [note, button] : {std::pair{waitLabel.get(), waitHelpButton.get()},
                                std::pair{toIntensiveLabel.get(), toIntensiveButton.get()}}) {
        // A note is three points narrower than its button on each side, 174 under a button of 180,
        // and starts three points below it.
        c.push_back(note->leadingAnchor().equalTo(button->leadingAnchor(), 3));
        c.push_back(note->topAnchor().equalTo(button->bottomAnchor(), 3));
        c.push_back(note->trailingAnchor().equalTo(button->trailingAnchor(), -3));
        c.push_back(note->heightAnchor().equalToConstant(regular ? 40 : 30));
    }
    ui::LayoutConstraint::activate(c);
    if (regular) {
        // The constructor set the compact sizes, so only the large layout has to change fonts.
        hurtLabel->setAttributedText(WoundHurtText(25));
        nickLabel->setFont(ui::Font::named("Montserrat-Regular", 20));
        waitLabel->setFont(ui::Font::named("Montserrat-Regular", 15));
        toIntensiveLabel->setFont(ui::Font::named("Montserrat-Regular", 15));
    }
}

// ---- 4. the help ----

void WoundSystemViewController::showHelp()
{
    ui::View& root = view();
    auto blur = ui::make<ui::VisualEffectView>(ui::BlurStyle::Dark);
    blur->setName("helpBlur");
    blur->setFrame(root.bounds());
    blur->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    // The blur goes over everything laid out so far; the pop-up and its button are added after it
    // and so stay sharp and can be tapped.
    root.addSubview(blur);
    // The pop-up reports its closing through this delegate, which ends in helpPopUpClosed.
    helpPopUp->delegate = std::static_pointer_cast<WoundSystemViewController>(shared_from_this());
    root.addSubview(helpPopUp);
    dontShowMoreButton->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(dontShowMoreButton);
    // The pop-up spans both buttons with five points to spare: 180 + 40 + 180 + 10 = 410 wide for
    // size 1. On the large layout centre and bottom fix its height: the buttons end 182.5 below
    // the middle, so its bottom is at 187.5 and it is 375 high. The other layouts fix top and
    // bottom instead.
    std::vector<ui::ConstraintRef> c = {
        helpPopUp->leadingAnchor().equalTo(waitHelpButton->leadingAnchor(), -5),
        helpPopUp->trailingAnchor().equalTo(toIntensiveButton->trailingAnchor(), 5),
        helpPopUp->bottomAnchor().equalTo(waitHelpButton->bottomAnchor(), 5),
        size == 2 ? helpPopUp->centerYAnchor().equalTo(root.centerYAnchor())
                  : helpPopUp->topAnchor().equalTo(root.topAnchor(), 50),
        dontShowMoreButton->centerXAnchor().equalTo(root.centerXAnchor()),
        dontShowMoreButton->topAnchor().equalTo(helpPopUp->bottomAnchor(), 10),
        dontShowMoreButton->widthAnchor().equalTo(helpPopUp->helpLabel->widthAnchor()),
        dontShowMoreButton->heightAnchor().equalToConstant(20),
    };
    ui::LayoutConstraint::activate(c);
    if (size == 2)
        dontShowMoreButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
}

void WoundSystemViewController::dismissHelp()
{
    // Reached from the pop-up's own closing and from the button with tag 3; only the latter also
    // tells the server.
    helpPopUp->removeFromSuperview();
    // showHelp keeps no pointer to the blur, so it is found and removed by its kind.
    UIView::removeBlurViews(view());
    dontShowMoreButton->removeFromSuperview();
    // Disabled before the first tick, which comes a second later, so that the button cannot be
    // tapped in between.
    toIntensiveButton->setEnabled(false);
    startCountdown();
}

void WoundSystemViewController::helpPopUpClosed() { dismissHelp(); }

// ---- 5. the countdown ----

void WoundSystemViewController::startCountdown()
{
    // One countdown at a time.
    if (countdownRunning())
        return;
    // The timer holds its callback while scheduled; a weak pointer keeps it from holding the
    // screen as well.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    timer = ui::Timer::scheduledTimer(1.0, true, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<WoundSystemViewController>(weak.lock()))
            self->updateTimer();
    });
}

// The test comes before the decrement, so reaching zero and enabling the button are separate
// ticks. From 30, the first tick leaves 29, the thirtieth leaves 0, and the thirty-first stops the
// timer and enables the button.
void WoundSystemViewController::updateTimer()
{
    if (timeLeft < 1) {
        timer->invalidate();
        toIntensiveButton->setEnabled(true);
        // The size matches the one layout chose for this note, 10 on compact heights and 15
        // otherwise.
        setPlainHospitalText(view().traitCollection().vertical == ui::SizeClass::Compact ? 10 : 15);
        return;
    }
    --timeLeft;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The label is rewritten in a later turn of the main queue and shows timeLeft as it is then.
    // The screen may be gone by that time, hence another weak pointer.
    ui::MainQueue::async([weak] {
        if (auto self = std::static_pointer_cast<WoundSystemViewController>(weak.lock()))
            self->updateCountdownLabel();
    });
    // Repeated on each counting tick, this also covers a countdown restarted by the wait button,
    // which does not disable the hospital button itself.
    toIntensiveButton->setEnabled(false);
}

void WoundSystemViewController::updateCountdownLabel()
{
    // Two runs let the remaining time stand out in bold white: after the first tick from 30 it
    // reads "29 секунд".
    ui::AttributedString s;
    s.append("*отправляет Вас в больницу - доступно через ",
             ui::TextAttributes(ui::Font::named("Montserrat-Regular", 10), kWoundLightGrey));
    s.append(std::to_string(timeLeft) + " секунд", ui::TextAttributes(ui::Font::named("Montserrat-Bold", 10), Color::white()));
    toIntensiveLabel->setAttributedText(s);
}

void WoundSystemViewController::setPlainHospitalText(double fontSize)
{
    // The countdown's styled text is dropped first so that its fonts and colours do not linger;
    // plain text, colour and font are then set afresh.
    toIntensiveLabel->setAttributedText(std::nullopt);
    toIntensiveLabel->setText(kHospitalText);
    toIntensiveLabel->setTextColor(kWoundLightGrey);
    toIntensiveLabel->setFont(ui::Font::named("MullerRegular", fontSize));
}

// ---- 6. taps and sending ----

void WoundSystemViewController::buttonsTapped(ui::Button& button)
{
    switch (button.tag()) {
    case 1:
        send(1);
        // Nothing in this class enables the button again, so help is requested once for each
        // showing of the screen.
        waitHelpButton->setEnabled(false);
        // If a countdown is already running, startCountdown returns at once and the running timer
        // simply carries on from 30. If it has finished, a new one starts.
        timeLeft = 30;
        startCountdown();
        break;
    case 2:
        // The screen stays up after this tap; it closes when the server answers with 0 or 2.
        send(2);
        break;
    case 3:
        send(3);
        // Closing the help this way starts the countdown just as closing the pop-up does.
        dismissHelp();
        break;
    default:
        break;
    }
}

// The message holds the number alone, in the same form that receiveJSON decodes.
void WoundSystemViewController::send(int t) { PostJsonToGame(guiId, T{t}.encode()); }
