// The social-link offer. Sections:
//   1. creation and the stored flags
//   2. views, texts and pictures
//   3. layout by screen-size kind
//   4. actions

#include "app/screens/pause/ConnectSocialViewController.h"

#include "app/screens/pause/PauseLook.h"
#include "app/screens/shared/SizedPictureView.h"
#include "app/shell/GamePost.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

namespace {

// Runs a dialog with two service buttons, a do-not-show tick and a close button. The constructor
// takes over the stored flags and the show setting. viewDidLoad then fixes the size kind first,
// because makeViews picks pictures and fonts by it and layOut picks constraints by it, and layOut
// needs the views makeViews has added. When the screen appears, a service whose flag is 0 gets its
// disabled picture and stops taking taps. The tick is stored at the tap itself, and both a service
// button and the close button end by closing the interface through GUIManager.
constexpr const char* kConnectFlagsKey = "ConnectSocailButton";
// Both keys name values that outlive the screen in the user defaults, so their spelling has to
// stay as it is: another spelling would miss what is already stored.
constexpr const char* kConnectShowKey = "IsToShowConnectSocialNetworks";

// The view is added to the root at once, so the order of calls is the stacking order; the
// background has to be made first or it would cover the rest. Autoresizing constraints are turned
// off because layOut supplies the constraints, and the two sets would conflict.
std::shared_ptr<ui::ImageView> ConnectImage(ui::View& root, const char* name, const std::string& asset)
{
    auto v = ui::make<ui::ImageView>();
    v->setName(name);
    v->setImage(PauseArt(asset));
    v->setContentMode(ui::ContentMode::ScaleAspectFit);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(v);
    return v;
}

// Labels start left aligned and white; makeViews changes the alignment afterwards where a size
// kind needs another one.
std::shared_ptr<ui::Label> ConnectLabel(ui::View& root, const char* name, const std::string& text,
                                        const ui::Font& font)
{
    auto v = ui::make<ui::Label>();
    v->setName(name);
    v->setText(text);
    v->setFont(font);
    v->setTextColor(ui::Color::white());
    v->setTextAlignment(ui::TextAlignment::Left);
    v->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(v);
    return v;
}

// The tag matters only for the two service buttons, where it is sent as the button's id. The tick
// and the close button pass 0, and their actions don't look at it.
std::shared_ptr<ui::Button> ConnectButton(ui::View& root, const char* name, int tag)
{
    auto b = ui::make<ui::Button>();
    b->setName(name);
    b->setTag(tag);
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(b);
    return b;
}

// The stand-in pictures carry no lettering: the service names and the title are set
// over them, as the shipped artwork would show them.
void ConnectCaption(ui::View& over, const std::string& text, double fontSize, double left)
{
    // The caption is pinned to all four edges of the view it lies on, so its width follows from
    // that view: on a 200 point button with a left inset of 55 the text gets 200 - 55 - 8 = 137
    // points, and the font shrinks if the name is wider.
    auto label = ui::make<ui::Label>();
    label->setName("caption");
    label->setText(text);
    label->setFont(ui::Font::named("Montserrat-Bold", fontSize));
    label->setTextColor(ui::Color::white());
    label->setAdjustsFontSizeToFitWidth(true);
    // The label covers the button's face, so it must not take touches itself; otherwise a tap on
    // the service's name would not reach the button.
    label->setUserInteractionEnabled(false);
    label->setTranslatesAutoresizingMaskIntoConstraints(false);
    over.addSubview(label);
    ui::LayoutConstraint::activate({label->leftAnchor().equalTo(over.leftAnchor(), left),
                                    label->rightAnchor().equalTo(over.rightAnchor(), -8),
                                    label->topAnchor().equalTo(over.topAnchor()),
                                    label->bottomAnchor().equalTo(over.bottomAnchor())});
}

// A missing entry counts as 0, the same as a service that is not offered. With the stored list
// [1], index 0 gives 1 and index 1 gives 0, so only the first button stays usable; an empty list
// turns both off.
int64_t ConnectFlag(const std::vector<int64_t>& flags, size_t index)
{
    return index < flags.size() ? flags[index] : 0;
}

}  // namespace

// ---- 1. creation and the stored flags ----

ConnectSocialViewController::ConnectSocialViewController()
{
    dismissTouches = false;
    // The same id is used later to post the chosen button and to close the dialog, so it is set
    // before either can happen.
    guiId = GUIManager::GUIID::DIALOG_SOCIAL_NETWORK_LINK;
    auto& defaults = ui::UserDefaults::standard();
    // Only the first two flags mean anything; an unreadable list reads as none.
    isNetworksConnected = defaults.integerArray(kConnectFlagsKey).value_or(std::vector<int64_t>{});
    // Longer lists are cut, shorter ones stay short: [1, 0, 5] becomes [1, 0], while [1] is kept
    // as it is and ConnectFlag fills the gap.
    if (isNetworksConnected.size() > 2)
        isNetworksConnected.resize(2);
    // Kept as an optional so that a setting without a value stays distinct from "0" and "1"; the
    // close button and the tick treat that case differently.
    isToShow = defaults.string(kConnectShowKey);
}

// The vertical class decides first: unless it is compact the result is 2, whatever the horizontal
// class is. Only with a compact height does the width matter, compact giving 0 and the rest 1.
int ConnectSocialViewController::sizeKind(const ui::TraitCollection& traits)
{
    if (traits.vertical != ui::SizeClass::Compact)
        return 2;
    return traits.horizontal == ui::SizeClass::Compact ? 0 : 1;
}

// ---- 2. views, texts and pictures ----

void ConnectSocialViewController::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    // The kind has to be known before the views are made. With the default 0 a tablet would get
    // the small pictures and fonts and the phone constraints.
    size = sizeKind(traitCollection());
    makeViews();
    layOut();
}

void ConnectSocialViewController::makeViews()
{
    ui::View& root = view();
    const bool big = size == 2;
    backgroundImageView = ConnectImage(root, "backgroundImageView",
                                       big ? "socialIntergationBackgroundViewBig" : "socialIntergationBackgroundView");
    // Replaces the fit mode set by ConnectImage: the background has to cover the whole screen,
    // even if its edges are cropped, while the other pictures must be seen whole.
    backgroundImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    // The title's plate spans its view, so that the caption's inset counts from its edge:
    // drawn at the view's size, its rounded ends in shape.
    titleView = ui::make<screens::SizedPictureView>(PauseArt("titleViewConnectSoical"), PauseTitleBarArt);
    titleView->setName("titleView");
    titleView->setContentMode(ui::ContentMode::ScaleToFill);
    titleView->setTranslatesAutoresizingMaskIntoConstraints(false);
    root.addSubview(titleView);

    ui::ParagraphStyle paragraph;
    paragraph.alignment = ui::TextAlignment::Left;
    paragraph.lineHeightMultiple = 0.9;
    paragraph.lineBreakMode = ui::LineBreakMode::WordWrap;
    ui::TextAttributes body(ui::Font::named("Montserrat-Regular", big ? 20 : 13), ui::Color::white());
    body.paragraph = paragraph;
    // The label is made empty and gets its text as an attributed string below, because the tighter
    // line height of 0.9 is part of the paragraph style, which a plain text does not carry.
    mainLabel = ConnectLabel(root, "mainLabel", "", *body.font);
    mainLabel->setNumberOfLines(0);
    mainLabel->setLineBreakMode(ui::LineBreakMode::WordWrap);
    mainLabel->setAdjustsFontSizeToFitWidth(true);  // the text shrinks a little to its height
    mainLabel->setAttributedText(ui::AttributedString(
        "Привязав свой аккаунт к сервису, Вы в любой момент можете восстановить к нему доступ. Привязка к "
        "сервисам — гарантия сохранности вашего игрового процесса.",
        body));
    connectLabel = ConnectLabel(root, "connectLabel", "ЗА ПРИВЯЗКУ АККАУНТА ВЫ ПОЛУЧАЕТЕ:",
                                ui::Font::named("Montserrat-Bold", big ? 22 : 12));
    // On the smallest kind the line runs only from 55 points to 5 past the centre. On a screen 568
    // wide that is 289 - 55 = 234 points, so the font may shrink there instead of the text being
    // cut.
    if (size == 0)
        connectLabel->setAdjustsFontSizeToFitWidth(true);
    vipImageView = ConnectImage(root, "vipImageView", "vipImageViewConnect");
    plusImageView = ConnectImage(root, "plusImageView", "plusImageViewConnect");
    moneyImageView = ConnectImage(root, "moneyImageView", "moneyImageViewConnect");

    // Tags 0 and 1 go out unchanged as "button_id", and they match the order of the stored flags:
    // index 0 for VK, index 1 for Telegram. Change the three together.
    vkButton = ConnectButton(root, "vkButton", 0);
    tgButton = ConnectButton(root, "tgButton", 1);
    vkButton->setImage(PauseArt(big ? "vkBigButtonViewConnect" : "vkButtonViewConnect"));
    tgButton->setImage(PauseArt(big ? "tgBigButtonViewConnect" : "tgButtonViewConnect"));
    // Captions are added only when PauseArtIsStandIn accepts the picture; over a picture with its
    // own lettering the words would appear twice. The VK picture's answer decides for both service
    // buttons.
    if (PauseArtIsStandIn(titleView->image().get()))
        ConnectCaption(*titleView, "ПРИВЯЗКА АККАУНТА", big ? 26 : 17, 12);
    if (PauseArtIsStandIn(vkButton->imageForState(ui::kStateNormal).get())) {
        ConnectCaption(*vkButton, "ВКонтакте", big ? 30 : 16, big ? 110 : 55);
        ConnectCaption(*tgButton, "Telegram", big ? 30 : 16, big ? 110 : 55);
    }
    // The screen owns the buttons and the buttons own their actions, so a strong pointer in an
    // action would keep the screen alive for good. Each action locks the weak pointer and does
    // nothing once the screen is gone. shared_from_this also requires that the screen is already
    // held by a shared_ptr when its view loads.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<ConnectSocialViewController>(weak.lock()); };
    // Both buttons share one handler, which tells them apart by the sender's tag.
    for (auto& b : {vkButton, tgButton})
        b->addAction(ui::kTouchUpInside, [self](ui::Control& sender) {
            if (auto s = self())
                s->tgOrVkButtonsTapped(sender);
        });

    dontShowMoreLabel = ConnectLabel(root, "dontShowMoreLabel", "Не показывать снова",
                                     ui::Font::named("Montserrat-Regular", big ? 20 : 12));
    // On a tablet this label is centred under the Telegram button, so its text is centred too; on
    // phones it lines up with the button's right edge.
    if (big)
        dontShowMoreLabel->setTextAlignment(ui::TextAlignment::Center);
    dontShowMoreButton = ConnectButton(root, "dontShowMoreButton", 0);
    // The tick's two looks are tied to the control's states, so the handler only has to flip the
    // selected state to change the picture.
    dontShowMoreButton->setImage(PauseArt("dontShowMoreButtonUnselected"), ui::kStateNormal);
    dontShowMoreButton->setImage(PauseArt("dontShowMoreButtonSelected"), ui::kStateSelected);
    dontShowMoreButton->addAction(ui::kTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->dontShowMoreButtonTapped();
    });
    closeButton = ConnectButton(root, "closeButton", 0);
    closeButton->setImage(PauseArt("closeButtonView"));
    closeButton->addAction(ui::kTouchUpInside, [self](ui::Control&) {
        if (auto s = self())
            s->closeButtonTapped();
    });
}

// ---- 3. layout by screen-size kind ----

void ConnectSocialViewController::layOut()
{
    ui::View& root = view();
    // The constraints are appended to the member list and activated together at the end. Nothing
    // empties the list, so a second call would put a second set beside the first.
    auto& c = constraints_;
    auto size2 = [&c](ui::View& v, double w, double h) {
        c.push_back(v.widthAnchor().equalToConstant(w));
        c.push_back(v.heightAnchor().equalToConstant(h));
    };
    c.push_back(backgroundImageView->leftAnchor().equalTo(root.leftAnchor()));
    c.push_back(backgroundImageView->rightAnchor().equalTo(root.rightAnchor()));
    c.push_back(backgroundImageView->topAnchor().equalTo(root.topAnchor()));
    c.push_back(backgroundImageView->bottomAnchor().equalTo(root.bottomAnchor()));
    c.push_back(closeButton->topAnchor().equalTo(root.topAnchor(), 20));
    c.push_back(closeButton->rightAnchor().equalTo(root.rightAnchor(), -20));
    // Both phone kinds share one arrangement, chained downwards from the top edge; only the side
    // insets and the gap above the pictures differ. The right edges count from the centre line, so
    // the left column takes a little more than half of the screen.
    if (size != 2) {
        const double left = size == 0 ? 50 : 70, textLeft = size == 0 ? 55 : 75;
        const double titleRight = size == 0 ? 5 : 25, mainRight = size == 0 ? 55 : 75;
        c.push_back(titleView->leftAnchor().equalTo(root.leftAnchor(), left));
        c.push_back(titleView->topAnchor().equalTo(root.topAnchor(), 30));
        c.push_back(titleView->rightAnchor().equalTo(root.centerXAnchor(), titleRight));
        c.push_back(titleView->heightAnchor().equalToConstant(35));
        c.push_back(mainLabel->leftAnchor().equalTo(root.leftAnchor(), textLeft));
        // The heights of this column add up from the top: title 30 to 65, text 65 to 155, the line
        // below it 160 to 180. The pictures then start at 185 on kind 0 and 205 on kind 1 and end
        // at 285 or 305, which has to fit a phone held sideways.
        c.push_back(mainLabel->topAnchor().equalTo(titleView->bottomAnchor()));
        c.push_back(mainLabel->rightAnchor().equalTo(root.centerXAnchor(), mainRight));
        c.push_back(mainLabel->heightAnchor().equalToConstant(90));
        c.push_back(connectLabel->leftAnchor().equalTo(root.leftAnchor(), textLeft));
        c.push_back(connectLabel->topAnchor().equalTo(mainLabel->bottomAnchor(), 5));
        c.push_back(connectLabel->rightAnchor().equalTo(root.centerXAnchor(), titleRight));
        c.push_back(connectLabel->heightAnchor().equalToConstant(20));
        c.push_back(vipImageView->leftAnchor().equalTo(root.leftAnchor(), left));
        c.push_back(vipImageView->topAnchor().equalTo(connectLabel->bottomAnchor(), size == 0 ? 5 : 25));
        size2(*vipImageView, 100, 100);
        c.push_back(plusImageView->leftAnchor().equalTo(vipImageView->rightAnchor(), 10));
        c.push_back(plusImageView->centerYAnchor().equalTo(vipImageView->centerYAnchor()));
        size2(*plusImageView, 20, 20);
        c.push_back(moneyImageView->leftAnchor().equalTo(plusImageView->rightAnchor(), 10));
        c.push_back(moneyImageView->topAnchor().equalTo(vipImageView->topAnchor()));
        size2(*moneyImageView, 100, 100);
        // 30 points after the text, but never past the screen's right edge (a narrow screen).
        auto afterText = vkButton->leftAnchor().equalTo(mainLabel->rightAnchor(), 30);
        // A priority below required lets this constraint give way to the right edge limit. On kind
        // 0 at 568 points wide the text ends at 284 + 55 = 339, so the button would span 369 to
        // 569; the limit is 558, and it moves left to 358. If both were required, they could not
        // be met together there.
        afterText->setPriority(999);
        c.push_back(afterText);
        c.push_back(vkButton->rightAnchor().lessThanOrEqualTo(root.rightAnchor(), -10));
        // The pair of buttons hangs on the screen's centre line, the first ending there and the
        // second starting 10 points below, independent of the text column's height.
        c.push_back(vkButton->bottomAnchor().equalTo(root.centerYAnchor()));
        size2(*vkButton, 200, 50);
        c.push_back(tgButton->leftAnchor().equalTo(vkButton->leftAnchor()));
        c.push_back(tgButton->topAnchor().equalTo(vkButton->bottomAnchor(), 10));
        size2(*tgButton, 200, 50);
        c.push_back(dontShowMoreLabel->rightAnchor().equalTo(tgButton->rightAnchor()));
        c.push_back(dontShowMoreLabel->topAnchor().equalTo(tgButton->bottomAnchor(), 3));
        size2(*dontShowMoreLabel, 155, 21);
        // Tick, gap and label take 18 + 10 + 155 = 183 points leftwards from the button's right
        // edge, so the row stays within the 200 points of the button above it.
        c.push_back(dontShowMoreButton->rightAnchor().equalTo(dontShowMoreLabel->leftAnchor(), -10));
        c.push_back(dontShowMoreButton->centerYAnchor().equalTo(dontShowMoreLabel->centerYAnchor()));
        size2(*dontShowMoreButton, 18, 21);
        size2(*closeButton, 15, 15);
    } else {
        c.push_back(titleView->leftAnchor().equalTo(root.leftAnchor(), 70));
        // On a tablet the column is built outwards from connectLabel, which sits on the centre
        // line, so the title hangs on the text below it and not on the top edge. Relative to the
        // centre, connectLabel starts at -12.5, the text spans -182.5 to -92.5 and the title
        // -267.5 to -212.5.
        c.push_back(titleView->bottomAnchor().equalTo(mainLabel->topAnchor(), -30));
        c.push_back(titleView->rightAnchor().equalTo(root.centerXAnchor(), 25));
        c.push_back(titleView->heightAnchor().equalToConstant(55));
        c.push_back(mainLabel->leftAnchor().equalTo(root.leftAnchor(), 75));
        c.push_back(mainLabel->bottomAnchor().equalTo(connectLabel->topAnchor(), -80));
        c.push_back(mainLabel->rightAnchor().equalTo(root.centerXAnchor(), 50));
        c.push_back(mainLabel->heightAnchor().equalToConstant(90));
        c.push_back(connectLabel->leftAnchor().equalTo(root.leftAnchor(), 75));
        c.push_back(connectLabel->centerYAnchor().equalTo(root.centerYAnchor()));
        c.push_back(connectLabel->rightAnchor().equalTo(root.centerXAnchor(), 25));
        c.push_back(connectLabel->heightAnchor().equalToConstant(25));
        c.push_back(vipImageView->leftAnchor().equalTo(root.leftAnchor(), 70));
        c.push_back(vipImageView->topAnchor().equalTo(connectLabel->bottomAnchor(), 25));
        size2(*vipImageView, 200, 200);
        c.push_back(plusImageView->leftAnchor().equalTo(vipImageView->rightAnchor(), 20));
        c.push_back(plusImageView->centerYAnchor().equalTo(vipImageView->centerYAnchor()));
        size2(*plusImageView, 30, 30);
        c.push_back(moneyImageView->leftAnchor().equalTo(plusImageView->rightAnchor(), 20));
        c.push_back(moneyImageView->topAnchor().equalTo(vipImageView->topAnchor()));
        size2(*moneyImageView, 200, 200);
        c.push_back(vkButton->rightAnchor().equalTo(root.rightAnchor(), -60));
        // The first button is centred on the lower edge of the text, 92.5 points above the centre
        // line, so it spans -142.5 to -42.5 and the second one -22.5 to 77.5.
        c.push_back(vkButton->centerYAnchor().equalTo(mainLabel->bottomAnchor()));
        size2(*vkButton, 400, 100);
        c.push_back(tgButton->rightAnchor().equalTo(root.rightAnchor(), -60));
        c.push_back(tgButton->topAnchor().equalTo(vkButton->bottomAnchor(), 20));
        size2(*tgButton, 400, 100);
        c.push_back(dontShowMoreLabel->centerXAnchor().equalTo(tgButton->centerXAnchor()));
        c.push_back(dontShowMoreLabel->topAnchor().equalTo(tgButton->bottomAnchor(), 20));
        size2(*dontShowMoreLabel, 230, 30);
        c.push_back(dontShowMoreButton->rightAnchor().equalTo(dontShowMoreLabel->leftAnchor(), -5));
        c.push_back(dontShowMoreButton->centerYAnchor().equalTo(dontShowMoreLabel->centerYAnchor()));
        size2(*dontShowMoreButton, 40, 40);
        size2(*closeButton, 70, 70);
    }
    // Activation waits until the list is complete, so the layout is not solved with half of the
    // rules in place.
    ui::LayoutConstraint::activate(c);
}

// ---- 4. actions ----

void ConnectSocialViewController::viewWillAppear(bool)
{
    // The size classes may differ from those at loading, so the kind is read again before the
    // disabled pictures are chosen by it. The constraints stay as layOut made them.
    size = sizeKind(traitCollection());
    applyButtonStates();
}

void ConnectSocialViewController::applyButtonStates()
{
    const bool big = size == 2;
    // This only ever switches buttons off: one with a flag other than 0 keeps the picture and
    // state it already has. Running it again on a later appearance therefore changes nothing more,
    // but it would not turn a button on again either.
    if (ConnectFlag(isNetworksConnected, 0) == 0) {
        // The disabled picture is set for the normal state as well, so the button shows it
        // whichever of the two states it is drawn in.
        vkButton->setImage(PauseArt(big ? "vkBigButtonViewConnectDisabled" : "vkButtonViewConnectDisabled"),
                           ui::kStateNormal);
        vkButton->setImage(PauseArt(big ? "vkBigButtonViewConnectDisabled" : "vkButtonViewConnectDisabled"),
                           ui::kStateDisabled);
        vkButton->setEnabled(false);
    }
    if (ConnectFlag(isNetworksConnected, 1) == 0) {
        tgButton->setImage(PauseArt(big ? "tgBigButtonViewConnectDisabled" : "tgButtonViewConnectDisabled"),
                           ui::kStateNormal);
        tgButton->setImage(PauseArt(big ? "tgBigButtonViewConnectDisabled" : "tgButtonViewConnectDisabled"),
                           ui::kStateDisabled);
        tgButton->setEnabled(false);
    }
}

void ConnectSocialViewController::tgOrVkButtonsTapped(ui::Control& sender)
{
    // The choice is posted before the dialog closes. A tap on the Telegram button sends
    // {"button_id":1}; the tick needs no saving here, since it is stored when tapped.
    PostJsonToGame(guiId, "{\"button_id\":" + std::to_string(sender.tag()) + "}");
    GUIManager::shared().closeInterface(guiId);
}

void ConnectSocialViewController::closeButtonTapped()
{
    auto& defaults = ui::UserDefaults::standard();
    // Writes back the value the screen holds, as read at creation or changed by the tick. Without
    // a value the key is removed, so that "no setting" stays that way and does not turn into an
    // empty text.
    if (isToShow)
        defaults.set(kConnectShowKey, *isToShow);
    else
        defaults.removeObject(kConnectShowKey);
    GUIManager::shared().closeInterface(guiId);
}

// Only a setting of exactly "1" or "0" can be flipped. With no value or another text the tap
// changes neither the picture nor the defaults, and the early return also keeps the code below
// from reading an empty optional.
void ConnectSocialViewController::dontShowMoreButtonTapped()
{
    // Selected means "0": the offer is not made again.
    if (isToShow != std::optional<std::string>("1") && isToShow != std::optional<std::string>("0"))
        return;
    // Starting from "1", the first tap stores "0" and selects the tick; a second tap stores "1"
    // and clears it. The value and the selected state flip together, and the defaults are written
    // at once, so the choice holds whichever way the dialog is left.
    isToShow = *isToShow == "1" ? "0" : "1";
    dontShowMoreButton->setSelected(!dontShowMoreButton->isSelected());
    ui::UserDefaults::standard().set(kConnectShowKey, *isToShow);
}
