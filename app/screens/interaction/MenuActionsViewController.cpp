// 1. making the views  2. the pages  3. taps and sending
#include "app/screens/interaction/MenuActionsViewController.h"

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layout.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Text.h"

namespace {

// The tag does double duty: buttonTapped switches on it, and for an ordinary tile it is the code
// sent out. A given iconScale goes on the icon's layer as a transform, so it stretches the drawn
// icon without taking part in the constraints.
std::shared_ptr<ActionButton> MenuTile(const std::string& name, const std::string& text, const std::string& icon,
                                       int tag, std::optional<ui::Transform3D> iconScale = std::nullopt)
{
    auto b = ui::make<ActionButton>();
    b->setName(name);
    b->setTag(tag);
    b->nameLabel->setText(text);
    b->iconView->setImage(ui::Image::named(icon));
    b->iconView->setContentMode(ui::ContentMode::ScaleAspectFit);
    if (iconScale)
        b->iconView->layer().setTransform(*iconScale);
    return b;
}

// Stretches the icon by a fifth in height only. setupMainMenuUI takes it off the inventory and
// donate tiles on tall layouts, while the cars and family tiles keep it.
const ui::Transform3D kMenuTallIcon = ui::Transform3D::scale(1, 1.2, 1);

constexpr double kTileNameSize = 20;  // a tile's name as made

// Measures a name at a trial size without changing its label, so the result can be compared with
// the label's width before any font is set.
double NameWidth(const ui::Label& name, double size)
{
    return ui::MeasureText(ui::AttributedString(name.text()), name.font().withSize(size), 0, 1, ui::LineBreakMode::Clip)
        .width;
}

// The names of a page's tiles in one size: the largest, up to the tile's own, at which every
// name fits its label on one line, never below the least readable size; a name that one line
// cannot hold there takes two.
void FitTileNames(const std::vector<ActionButton*>& tiles)
{
    // Each pass starts again from the ceiling rather than from the current font, so names shrunk
    // in a narrow layout can grow back in a wider one. The smallest fit wins: names fitting at 20,
    // 17 and 14 all end up at 14.
    double size = kTileNameSize;
    for (ActionButton* tile : tiles) {
        const ui::Label& name = *tile->nameLabel;
        // One tile outside the view tree, or not yet given a width, ends the pass before any label
        // is changed. This is how the page not on show is passed over.
        if (!tile->superview() || name.bounds().width() <= 0)
            return;
        // Fitting uses a scratch label with the same bounds, so a two-line setting left on the
        // real label by an earlier pass does not affect the result.
        const ui::Label oneLine(name.bounds());
        size = std::min(size, ui::FittingSize(oneLine, ui::AttributedString(name.text()),
                                              name.font().withSize(kTileNameSize)));
    }
    for (ActionButton* tile : tiles) {
        ui::Label& name = *tile->nameLabel;
        // The size is shared but the line count is per tile: a name still wider than its label at
        // the common size wraps, and its neighbours stay on one line.
        const int lines = NameWidth(name, size) > name.bounds().width() ? 2 : 1;
        // Labels that already match are left alone, so repeated layout passes do not keep writing
        // the same font and line count.
        if (name.font().size == size && !name.adjustsFontSizeToFitWidth() && name.numberOfLines() == lines)
            continue;
        // With automatic shrinking left on, a label could pick its own smaller size and the page
        // would lose its common one.
        name.setAdjustsFontSizeToFitWidth(false);
        name.setFont(name.font().withSize(size));
        name.setNumberOfLines(lines);
    }
}

}  // namespace

std::string MenuActionsViewController::MenuDialogOutcomingJSON::encode() const
{
    return codable::Writer().set("t", t).set("i", i).str();
}

// ---- 1. making the views ----

MenuActionsViewController::MenuActionsViewController(const std::string&)
{
    // The opening is not read: the menu is the same whatever it carries.
    guiId = GUIManager::GUIID::DIALOG_MENU;
    dismissTouches = true;
    // The views of both pages are made once here and held by the members. Turning a page only adds
    // and removes them, so their tags, images and tap handlers last from one page to the other.
    titleLabel = ui::make<ui::Label>();
    titleLabel->setName("titleLabel");
    titleLabel->setText("Действия");
    titleLabel->setTextColor(ui::Color::white());
    titleLabel->setFont(ui::Font::named("Montserrat-Bold", 50));
    // Here 50 is a ceiling. The title's box is a fraction of the screen, about 24% of its width
    // and 10% of its height, and the title is not among the tiles that FitTileNames sizes.
    titleLabel->setAdjustsFontSizeToFitWidth(true);
    backgroundGradientView = ui::make<ui::ImageView>(ui::Image::named("BG"));
    backgroundGradientView->setName("backgroundGradientView");
    backgroundGradientView->setAlpha(1);
    lineView = ui::make<ui::View>();
    lineView->setName("lineView");
    lineView->setBackgroundColor(ui::Color::white());
    closeButton = ui::make<ui::Button>();
    closeButton->setName("closeButton");
    closeButton->setImage(ui::Image::named("close"), ui::kStateNormal);
    // Matches neither page tag, so a tap on the close button takes the default branch of
    // buttonTapped: it sends t = -1 with i = 1 and then closes the menu.
    closeButton->setTag(-1);

    // These tags are the codes that go out, so renumbering a tile changes the message. 3 and 13
    // are taken by the page turns and must not be given to a tile that should send something.
    navigatorButton = MenuTile("navigatorButton", "Навигатор", "navigatorButton", 0);
    taxiButton = MenuTile("taxiButton", "Вызов такси", "taxiButton", 1);
    menuButton = MenuTile("menuButton", "Меню", "menuButton", 2);
    communicationButton = MenuTile("communicationButton", "Общение", "communicationButton", kCommunicationTag);
    inventoryButton = MenuTile("inventoryButton", "Инвентарь", "inventoryButton", 4, kMenuTallIcon);
    animationButton = MenuTile("animationButton", "Анимация", "animationButton", 5);
    donateButton = MenuTile("donateButton", "Донат", "rublekek", 6, kMenuTallIcon);
    carsButton = MenuTile("carsButton", "Автомобили", "carsButton", 7, kMenuTallIcon);
    promoButton = MenuTile("promoButton", "Промокод", "promoButton", 8);
    reportButton = MenuTile("reportButton", "Жалоба", "reportButton", 9);
    familyButton = MenuTile("familyButton", "Семья", "familyButton", 10, kMenuTallIcon);
    const auto small = ui::Transform3D::scale(0.8, 0.9, 0.8), smaller = ui::Transform3D::scale(0.8, 0.8, 0.8);
    passportButton = MenuTile("passportButton", "Передать паспорт", "passportButton", 30, small);
    medcineButton = MenuTile("medcineButton", "Передать мед. карту", "medcineButton", 31, small);
    licensesButton = MenuTile("licensesButton", "Передать лицензии", "licensesButton", 32, smaller);
    ptcButton = MenuTile("ptcButton", "Передать ПТС", "ptcButton", 33, smaller);
    tradeButton = MenuTile("tradeButton", "Совершить обмен", "tradeButton", 34, smaller);
    backButton = MenuTile("backButton", "Назад", "backButton", kBackTag, smaller);

    // These four are placed by constraints, and constraints generated from their autoresizing
    // masks would conflict with those. The casts give the braced list a single pointer type.
    for (ui::View* v : {static_cast<ui::View*>(titleLabel.get()), static_cast<ui::View*>(backgroundGradientView.get()),
                        lineView.get(), static_cast<ui::View*>(closeButton.get())})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
}

// The pointers are borrowed from the members. This list drives tap wiring, name fitting and
// removal, so a new tile has to be added here as well as in setupMainMenuUI, or it would ignore
// taps and stay on screen when the page turns.
std::vector<ActionButton*> MenuActionsViewController::mainTiles() const
{
    return {navigatorButton.get(), taxiButton.get(),   menuButton.get(),  communicationButton.get(),
            inventoryButton.get(), animationButton.get(), donateButton.get(), carsButton.get(),
            promoButton.get(),     reportButton.get(), familyButton.get()};
}

// The back tile belongs to this list too, so it is wired, sized and removed together with the page
// it leaves.
std::vector<ActionButton*> MenuActionsViewController::communicationTiles() const
{
    return {passportButton.get(), medcineButton.get(), licensesButton.get(),
            ptcButton.get(),      tradeButton.get(),   backButton.get()};
}

void MenuActionsViewController::viewDidLoad()
{
    // The buttons belong to the controller, so a strong pointer in their handlers would form a
    // cycle and keep it alive. shared_from_this also needs an existing shared owner, which rules
    // out doing this in the constructor.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    std::vector<ui::Button*> all;
    for (ActionButton* b : mainTiles())
        all.push_back(b);
    for (ActionButton* b : communicationTiles())
        all.push_back(b);
    all.push_back(closeButton.get());
    // Handlers go on the tiles of both pages at once, before the second page is ever shown, so
    // page turns need no wiring. Only buttons are in the list, which is what makes the downcast of
    // the control hold.
    for (ui::Button* b : all)
        b->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<MenuActionsViewController>(weak.lock()))
                self->buttonTapped(static_cast<ui::Button&>(c));
        });
    setupMainMenuUI();
}

void MenuActionsViewController::viewDidLayoutSubviews()
{
    FitTileNames(mainTiles());
    FitTileNames(communicationTiles());
}

// ---- 2. the pages ----

void MenuActionsViewController::setupMainMenuUI()
{
    // Runs both on first load and on a return from the communication page, so it clears that page
    // first; the same call puts the main title back.
    removeCommunicationButtons();
    ui::View& root = view();
    // Fractions of the root's width and height. On a root 400 high, the title and rule end at
    // about 104.2 and three rows of 10 + 75.2 bring the last one to about 359.7.
    const double W = 0.18880208, H = 0.187962963;
    auto tile = [&](ActionButton& b, ui::LayoutAnchor leading, double gap, ui::LayoutAnchor top,
                    bool toRuleEnd) {
        std::vector<ui::ConstraintRef> c = {b.leadingAnchor().equalTo(leading, gap), b.topAnchor().equalTo(top, 10),
                                            b.heightAnchor().equalTo(root.heightAnchor(), H, 0)};
        // The last tile of a full row takes the width that is left instead of W, so the row ends
        // flush with the rule. On a root 1000 wide the rule is 782, three tiles and three gaps
        // take 566.4 + 24, and the fourth gets about 191.6.
        c.push_back(toRuleEnd ? b.trailingAnchor().equalTo(lineView->trailingAnchor())
                              : b.widthAnchor().equalTo(root.widthAnchor(), W, 0));
        // Added again each time, which also brings it to the front.
        root.addSubview(b.shared_from_this());
        // Activated only after the tile is added, because its constraints refer to the root and to
        // views inside it and need a common ancestor.
        ui::LayoutConstraint::activate(c);
    };
    // The title hangs from the rule and the rule from the title: both are in the view
    // before either's constraints go in.
    for (ui::View* v : {static_cast<ui::View*>(backgroundGradientView.get()), static_cast<ui::View*>(titleLabel.get()),
                        lineView.get(), static_cast<ui::View*>(closeButton.get())})
        root.addSubview(v->shared_from_this());
    // The close button's side follows the size classes: 15 when both are compact, 20 when only the
    // vertical one is, and 30 otherwise.
    const ui::TraitCollection traits = root.traitCollection();
    double side = 30;
    if (traits.vertical == ui::SizeClass::Compact) {
        side = traits.horizontal == ui::SizeClass::Compact ? 15 : 20;
    } else {
        // Tablets: the tall icons of these two tiles look stretched at that size.
        inventoryButton->iconView->layer().setTransform(ui::Transform3D::identity());
        donateButton->iconView->layer().setTransform(ui::Transform3D::identity());
    }
    // The title and the rule refer to each other without a loop, since the title takes its
    // horizontal place from the rule and the rule its vertical place from the title. The close
    // button sits 13 above the rule, at its far end.
    ui::LayoutConstraint::activate({
        backgroundGradientView->leadingAnchor().equalTo(root.leadingAnchor()),
        backgroundGradientView->trailingAnchor().equalTo(root.trailingAnchor()),
        backgroundGradientView->topAnchor().equalTo(root.topAnchor()),
        backgroundGradientView->bottomAnchor().equalTo(root.bottomAnchor()),
        titleLabel->leadingAnchor().equalTo(lineView->leadingAnchor()),
        titleLabel->topAnchor().equalTo(root.topAnchor(), 55.5),
        titleLabel->widthAnchor().equalTo(root.widthAnchor(), 0.23645833, 0),
        titleLabel->heightAnchor().equalTo(root.heightAnchor(), 0.10416667, 0),
        lineView->centerXAnchor().equalTo(root.centerXAnchor()),
        lineView->topAnchor().equalTo(titleLabel->bottomAnchor(), 5),
        lineView->widthAnchor().equalTo(root.widthAnchor(), 0.78203125, 0),
        lineView->heightAnchor().equalToConstant(2),
        closeButton->trailingAnchor().equalTo(lineView->trailingAnchor()),
        closeButton->bottomAnchor().equalTo(lineView->bottomAnchor(), -13),
        closeButton->widthAnchor().equalToConstant(side),
        closeButton->heightAnchor().equalToConstant(side),
    });
    ui::LayoutAnchor rule = lineView->bottomAnchor();
    // The order of these calls matters: each tile is pinned to the one before it, and each row to
    // the bottom of the row above, so the earlier tile must already be in the view.
    tile(*navigatorButton, lineView->leadingAnchor(), 0, rule, false);
    tile(*taxiButton, navigatorButton->trailingAnchor(), 8, rule, false);
    tile(*menuButton, taxiButton->trailingAnchor(), 8, rule, false);
    tile(*communicationButton, menuButton->trailingAnchor(), 8, rule, true);
    ui::LayoutAnchor row2 = navigatorButton->bottomAnchor();
    tile(*inventoryButton, navigatorButton->leadingAnchor(), 0, row2, false);
    tile(*animationButton, inventoryButton->trailingAnchor(), 8, row2, false);
    tile(*donateButton, animationButton->trailingAnchor(), 8, row2, false);
    tile(*carsButton, donateButton->trailingAnchor(), 8, row2, true);
    ui::LayoutAnchor row3 = inventoryButton->bottomAnchor();
    // This row has three tiles, so none is stretched to the rule's end and the last one keeps the
    // common width.
    tile(*promoButton, navigatorButton->leadingAnchor(), 0, row3, false);
    tile(*reportButton, promoButton->trailingAnchor(), 8, row3, false);
    tile(*familyButton, reportButton->trailingAnchor(), 8, row3, false);
}

// Only the tiles go. The background, title, rule and close button stay in place, and the new page
// hangs from that same rule.
void MenuActionsViewController::showCommunicationMenu()
{
    for (ActionButton* b : mainTiles())
        b->removeFromSuperview();
    titleLabel->setText("Общение");
    setupCommunicationUI();
}

void MenuActionsViewController::setupCommunicationUI()
{
    ui::View& root = view();
    // Here all the tiles keep one width and none is pinned to the rule's end. On a root 1000 wide,
    // three tiles and two gaps of 13 come to about 779.5 against a rule of 782.
    const double W = 0.25117708, H = 0.2830625;
    auto tile = [&](ActionButton& b, ui::LayoutAnchor leading, double gap, ui::LayoutAnchor top) {
        root.addSubview(b.shared_from_this());
        ui::LayoutConstraint::activate({b.leadingAnchor().equalTo(leading, gap), b.topAnchor().equalTo(top, 20),
                                        b.widthAnchor().equalTo(root.widthAnchor(), W, 0),
                                        b.heightAnchor().equalTo(root.heightAnchor(), H, 0)});
    };
    ui::LayoutAnchor rule = lineView->bottomAnchor();
    tile(*passportButton, lineView->leadingAnchor(), 0, rule);
    tile(*medcineButton, passportButton->trailingAnchor(), 13, rule);
    tile(*licensesButton, medcineButton->trailingAnchor(), 13, rule);
    ui::LayoutAnchor row2 = passportButton->bottomAnchor();
    tile(*ptcButton, lineView->leadingAnchor(), 0, row2);
    tile(*tradeButton, ptcButton->trailingAnchor(), 13, row2);
    tile(*backButton, tradeButton->trailingAnchor(), 13, row2);
}

// Undoes both things showCommunicationMenu leaves behind, the tiles and the title, and so must run
// before the main page is laid out.
void MenuActionsViewController::removeCommunicationButtons()
{
    for (ActionButton* b : communicationTiles())
        b->removeFromSuperview();
    titleLabel->setText("Действия");
}

// ---- 3. taps and sending ----

void MenuActionsViewController::buttonTapped(ui::Button& button)
{
    // The two page tags keep the menu open and send nothing; any other tag, the close button's
    // included, is sent as it is.
    switch (button.tag()) {
    case kBackTag:
        setupMainMenuUI();
        break;
    case kCommunicationTag:
        showCommunicationMenu();
        break;
    default:
        sendAction(button.tag(), 1);
        break;
    }
}

// The message is posted before the interface is closed, both under the same guiId. The taxi tile,
// for example, sends t = 1 and i = 1. The tap handler's locked pointer keeps the controller alive
// until this returns, even if closing drops the other owners.
void MenuActionsViewController::sendAction(int t, int i)
{
    PostJsonToGame(guiId, MenuDialogOutcomingJSON{t, i}.encode());
    GUIManager::shared().closeInterface(guiId);
}
