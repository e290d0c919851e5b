// 1. creation and views  2. the amount and the requests  3. the price  4. the look
#include "app/screens/family/TokenStoreFamilyViewController.h"

#include <charconv>

#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilyMessages.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {

// Characters as the platform counts them (UTF-16 units).
size_t TokenStoreUtf16Length(const std::string& s)
{
    // Walks the UTF-8 text by lead byte, which tells how many bytes the character takes.
    // Characters of four bytes count as two, since UTF-16 writes them as a surrogate pair; the
    // others count as one. So "5П" is three bytes and two units. The text must be well-formed and
    // start on a character boundary.
    size_t n = 0;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        const size_t len = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
        n += len == 4 ? 2 : 1;
        i += len;
    }
    return n;
}

}  // namespace

// ---- 1. creation and views ----

TokenStoreFamilyViewController::TokenStoreFamilyViewController()
{
    dismissTouches = true;
    // send() posts under this id, so it has to be set before any request goes out.
    guiId = GUIManager::GUIID::DIALOG_FAMILY_SYSTEM;
    setNibName("TokenStoreFamilyViewController");
}

bool TokenStoreFamilyViewController::setOutlet(const std::string& name,
                                               const std::vector<std::shared_ptr<ui::View>>& views)
{
    // front() below needs at least one view.
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"mainView", &mainView}, {"redLine", &redLine}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"priceLabel", &priceLabel},
                                                                         {"countOfKCLabel", &countOfKCLabel}};
    const std::pair<const char*, std::shared_ptr<ui::TextField>*> fields[] = {{"textField", &textField}};
    if (ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, labels) ||
        ConnectNamedOutlet(name, one, fields))
        return true;
    // These two names stand for collections, so they take the whole list and not just its first
    // view.
    if (name == "buttons")
        buttons = ViewsOfKind<ui::Button>(views);
    else if (name == "bordersForButtons")
        bordersForButtons = views;
    else
        return false;
    return true;
}

// The actions are virtual, so a derived store's own buyAction or cancelAction runs from here
// without this method being overridden.
bool TokenStoreFamilyViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector == "buyActionWithSender:")
        buyAction();
    else if (selector == "cancelActionWithSender:")
        cancelAction();
    else
        return false;
    return true;
}

void TokenStoreFamilyViewController::viewDidLoad()
{
    // Must stay ahead of the rest: the lines below use textField with no check of their own.
    if (EnsureOutlets(mainView, redLine, textField, priceLabel, countOfKCLabel))
        DebugLog("[Error]: TokenStoreFamilyViewController: the interface file did not give every view\n");
    // viewDidAppear indexes the first two borders directly, so missing ones are filled with plain
    // views.
    while (bordersForButtons.size() < 2)
        bordersForButtons.push_back(ui::make<ui::View>());
    textField->setDelegate(this);
    textField->keyboardType = ui::KeyboardType::NumberPad;
    textField->setFont(ui::Font::named("Montserrat-Bold", 16));
    textField->setTextColor(Color::white());
    textField->setTextAlignment(ui::TextAlignment::Center);
    // The callbacks hold the controller weakly. The controller owns the field and the field keeps
    // its action, so a strong pointer would form a cycle and neither would be freed.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    textField->addAction(ui::kEditingChanged, [weak](ui::Control&) {
        if (auto self = std::dynamic_pointer_cast<TokenStoreFamilyViewController>(weak.lock()))
            self->textFieldDidEditing();
    });
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer& g) {
        auto self = std::dynamic_pointer_cast<TokenStoreFamilyViewController>(weak.lock());
        // A tap on the field itself gives it the keyboard.
        if (self && !self->textField->pointInside(g.locationIn(self->textField.get())))
            self->hideKeyboard();
    });
    // Lets the touch through to the view under the finger, so the buttons still work while the tap
    // also hides the keyboard.
    tap->setCancelsTouchesInView(false);
    view().addGestureRecognizer(tap);
}

void TokenStoreFamilyViewController::receiveJSON(const std::string& json)
{
    DebugLog("[Family] token purchase: a message of %zu bytes, not read\n", json.size());
}

// ---- 2. the amount and the requests ----

std::optional<int64_t> TokenStoreFamilyViewController::amount() const
{
    // A copy, because a leading plus is cut from it before parsing.
    std::string text = textField->text();
    if (text.empty())
        return std::nullopt;
    // std::from_chars takes a minus but not a plus, so one plus is removed by hand: "+25" gives
    // 25.
    if (text[0] == '+')
        text.erase(0, 1);
    int64_t v = 0;
    const char* end = text.data() + text.size();
    auto [p, ec] = std::from_chars(text.data(), end, v);
    // The whole text has to be the number: "12a" stops before the end, a lone "+" is empty by now,
    // and a value beyond int64_t comes back as an error in ec.
    if (ec != std::errc() || p != end || text.empty() || text[0] == '+')
        return std::nullopt;
    return v;
}

void TokenStoreFamilyViewController::send(int64_t s, int64_t v)
{
    family::ModelForTokensBuyFamily m;
    m.s = s;
    m.v = v;
    PostJsonToGame(guiId, m.encode());
}

void TokenStoreFamilyViewController::textFieldDidEditing()
{
    // Each edit that leaves a readable number asks for its price at once: typing 125 asks for 1,
    // 12 and 125. Unreadable text sends nothing.
    if (auto v = amount())
        send(1, *v);
}

void TokenStoreFamilyViewController::buyAction()
{
    // The amount is read afresh from the field. If it is not a number, nothing is sent and the
    // dialog stays open.
    auto v = amount();
    if (!v)
        return;
    send(2, *v);
    // viewIfLoaded avoids loading a view only to take it away.
    if (auto root = viewIfLoaded())
        root->removeFromSuperview();
}

void TokenStoreFamilyViewController::cancelAction()
{
    if (auto root = viewIfLoaded())
        root->removeFromSuperview();
}

// Asked before the edit is applied, so the field still holds the old text and the result is built
// here. With "1234", location 1, length 2 and "9", it is "194". Location and length are used as
// byte offsets into the string.
bool TokenStoreFamilyViewController::shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                                            const std::string& replacement)
{
    const std::string& now = field.text();
    // Written as a subtraction because location + length could wrap around in size_t. The first
    // test keeps the subtraction from going below zero.
    if (location > now.size() || length > now.size() - location)
        return false;
    const std::string after = now.substr(0, location) + replacement + now.substr(location + length);
    // Eight units pass and a ninth is refused. A paste that is too long is refused whole, not cut.
    if (TokenStoreUtf16Length(after) > kMaxCharacters)
        return false;
    // An empty field has no amount, so no price request follows it and the old price would stay on
    // show. updatePriceLabel shows the label again.
    if (after.empty())
        priceLabel->setHidden(true);
    return true;
}

void TokenStoreFamilyViewController::hideKeyboard()
{
    textField->resignFirstResponder();
    // Empty until the first viewDidAppear records the centre; until then the panel is left where
    // it is.
    if (centerOfView)
        mainView->setCenter(*centerOfView);
}

// ---- 3. the price ----

void TokenStoreFamilyViewController::updatePriceLabel(int64_t price)
{
    priceLabel->setHidden(false);
    // The words keep the label's own font and colour and only the price is set apart. A price of
    // 12500 reads "ПРИОБРЕСТИ ЗА 12.500", followed by priceSuffix.
    ui::AttributedString text("ПРИОБРЕСТИ ЗА ", ui::TextAttributes(priceLabel->font(), priceLabel->textColor()));
    text.append(family::GroupedDigits(price) + priceSuffix,
                ui::TextAttributes(ui::Font::named("Montserrat-Bold", 17), family::kAccentOrange));
    priceLabel->setAttributedText(text);
}

// ---- 4. the look ----

void TokenStoreFamilyViewController::viewDidAppear(bool)
{
    using family::AddGradient;
    const Color kDeepRed = Color::rgb(172, 0, 0);
    const double w = mainView->bounds().width();
    // The gradients take the rounded corners of the views they lie in.
    auto panel = AddGradient(*mainView, "panel", {Color::white(), Color::white(), kDeepRed}, ui::GradientType::Axial,
                             ui::Point{0.5, 0}, ui::Point{0.5, 1}, {0, 0, w, redLine->frame().maxY()});
    panel->setCornerRadius(12);
    // Only the top corners are rounded, because this gradient ends at the lower edge of redLine,
    // inside the panel.
    panel->setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    const Color ends[2] = {Color::rgb(56, 63, 85), kDeepRed};
    // Safe to index because viewDidLoad made sure of two borders. The first fades into slate, the
    // second into deep red.
    for (size_t i = 0; i < 2; ++i) {
        auto border = AddGradient(*bordersForButtons[i], "border", {Color::white(), Color::white(), ends[i]},
                                  ui::GradientType::Axial, ui::Point{0.5, 0}, ui::Point{0.5, 1},
                                  bordersForButtons[i]->bounds());
        border->setCornerRadius(6);
    }
    mainView->layer().setCornerRadius(12);
    for (auto& b : bordersForButtons)
        b->layer().setCornerRadius(6);
    for (auto& b : buttons)
        b->layer().setCornerRadius(6);
    redLine->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
    redLine->layer().setCornerRadius(12);
    // Half the height as radius gives the field fully round ends.
    textField->layer().setCornerRadius(textField->bounds().height() / 2);
    // The glow is a third of the panel's width and starts a third of the way in: for a width of
    // 300 it runs from 100 to 200. From -4 with height 8, it lies half above the top edge of
    // redLine.
    AddGradient(*redLine, "glow", {Color::white(), Color::white(1, 0.5), Color::clear()}, ui::GradientType::Radial,
                ui::Point{0.5, 0.5}, ui::Point{0.9, 0.9}, {w / 3, -4, w / 3, 8});
    mainView->layer().setShadowColor(family::kSystemRed);
    mainView->layer().setShadowOffset({0, 0});
    mainView->layer().setShadowRadius(100);
    mainView->layer().setShadowOpacity(1);
    // The resting place hideKeyboard returns the panel to, taken here because the panel has its
    // place by now.
    centerOfView = mainView->center();
}
