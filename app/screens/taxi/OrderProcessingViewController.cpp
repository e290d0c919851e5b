// The taxi driver's order screen.
//   1. messages
//   2. views and layout
//   3. figures, orders, buttons, the comment
#include "app/screens/taxi/OrderProcessingViewController.h"

#include <algorithm>
#include <charconv>

#include "app/screens/taxi/TaxiArt.h"
#include "app/screens/taxi/TaxiLook.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;
using namespace taxilook;

namespace {
// Captions are drawn in this orange-red, about 240, 72, 17 in 8-bit terms, while the values beside
// them are white. The order lines use it through DriverLine and the static captions through
// BoldLabel, so both change together here.
const Color kCaption{0.941, 0.282, 0.067, 1};

// The order lines are built, measured and fitted from this one font: DriverLine writes with it,
// viewWillLayoutSubviews derives the label floors from it, and ShowAtOneSize starts from it. A
// different font in one of those places would make the reserved heights disagree with the drawn
// text.
const ui::Font kDriverLineFont = ui::Font::named("Montserrat-Bold", 12.5);

// Builds one order line from two runs that share a font and differ in colour only. The caption
// must bring its own trailing space, as nothing is put between the two parts.
ui::AttributedString DriverLine(const std::string& caption, const std::string& value)
{
    ui::AttributedString s(caption, ui::TextAttributes(kDriverLineFont, kCaption));
    s.append(value, ui::TextAttributes(kDriverLineFont, Color::white()));
    return s;
}
}  // namespace

// ---- 1. messages ----

std::optional<OrderProcessingViewController::IncomingRatingTaxiJSON>
OrderProcessingViewController::IncomingRatingTaxiJSON::decode(const std::string& json)
{
    // A DecodingError from the parse or from one of the reads drops the whole record, so the
    // caller gets nullopt and not a half-filled one. The error text goes to the debug log only.
    try {
        auto o = codable::Object::parse(json);
        IncomingRatingTaxiJSON d;
        o.get("r", d.r);
        o.get("n", d.n);
        o.get("m", d.m);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: OrderProcessingViewController: %s\n", e.what());
        return std::nullopt;
    }
}

std::optional<OrderProcessingViewController::IncomingOrderJSON> OrderProcessingViewController::IncomingOrderJSON::decode(
    const std::string& json)
{
    // Follows the same rule as the rating record: a decoding error gives nullopt, on which
    // receiveJSON leaves the order already on screen as it is.
    try {
        auto o = codable::Object::parse(json);
        IncomingOrderJSON d;
        o.get("s", d.s);
        o.get("e", d.e);
        o.get("d", d.d);
        o.get("ti", d.ti);
        o.get("m", d.m);
        o.get("ty", d.ty);
        o.get("co", d.co);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: OrderProcessingViewController: %s\n", e.what());
        return std::nullopt;
    }
}

// Writes the shortest text that reads back as the same float, independent of the locale, and marks
// whole numbers as fractional: 5 becomes "5" and then "5.0", while 4.7 stays "4.7". The rating and
// the distance both go through here.
std::string OrderProcessingViewController::floatText(float v)
{
    char text[32];
    // to_chars writes no terminating zero, so the string is built up to r.ptr. The shortest form
    // of a float fits easily in 32 characters.
    auto r = std::to_chars(text, text + sizeof text, v);
    std::string s(text, r.ptr);
    // Only a plain run of digits gets the suffix. A point or an exponent already marks the number
    // as a float, and the letters i and n keep "inf" and "nan" from turning into "inf.0" and
    // "nan.0".
    if (s.find_first_of(".ein") == std::string::npos)
        s += ".0";
    return s;
}

// ---- 2. views and layout ----

OrderProcessingViewController::OrderProcessingViewController(const std::string& json)
{
    dismissTouches = true;
    // buttonAction posts its records, checks for closing and closes the screen under this id.
    guiId = GUIID::DIALOG_TAXI;
    padView = Named(MakeTaxiPanelView(), "padView");
    titleLabel = Named(BoldLabel("Обработка заказа", 14, kRed), "titleLabel");
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    closeButton = Named(RedButton("Закрыть", 9, 7.5), "closeButton");
    // The tags decide what buttonAction sends: 0 for next, 1 for back and 2 for taking the order
    // go out as they are, and 3 closes the screen. Renumbering a button therefore changes the
    // message and not just the dispatch.
    closeButton->setTag(3);
    firstLineView = Named(ui::make<ui::ImageView>(TaxiArt("whiteGradientView")), "firstLineView");
    secondLineView = Named(ui::make<ui::ImageView>(TaxiArt("whiteGradientView")), "secondLineView");
    // A button used as a badge: the rating is set as its title in showDayStatistics, and it gets
    // no action, unlike the four buttons wired in viewDidLoad.
    markLabel = Named(RedButton("", 13, 5), "markLabel");
    markLabel->titleLabel().setAdjustsFontSizeToFitWidth(true);
    countOrdersLabel = Named(BoldLabel("", 13, kCaption), "countOrdersLabel");
    incomeLabel = Named(BoldLabel("", 13, kCaption), "incomeLabel");
    for (auto* l : {countOrdersLabel.get(), incomeLabel.get()})
        l->setTextAlignment(ui::TextAlignment::Left);
    informationView = Named(ui::make<ui::View>(), "informationView");
    informationView->setBackgroundColor(kDarkFill);
    informationView->layer().setCornerRadius(5);
    informationView->layer().setMasksToBounds(true);
    backButton = Named(RedButton("", 9, 3), "backButton");
    backButton->setImage(TaxiArt("backButton-1"));
    backButton->setTag(1);
    nextButton = Named(RedButton("", 9, 3), "nextButton");
    nextButton->setImage(TaxiArt("nextButton"));
    nextButton->setTag(0);
    // The scale applies to the arrow pictures inside the buttons, so the buttons keep the size
    // their constraints give them.
    for (ui::Button* b : {backButton.get(), nextButton.get()})
        b->imageView().setTransform(ui::AffineTransform::scale(0.7, 0.7));
    takeOrderButton = Named(RedButton("Принять заказ", 12), "takeOrderButton");
    takeOrderButton->setTag(2);
    takeOrderButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    chatButton = Named(IconButton("chatButton"), "chatButton");
    // Stays disabled until showOrder receives an order with a comment, so the overlay cannot be
    // opened with nothing to show.
    chatButton->setEnabled(false);
    informationLabel = Named(BoldLabel("Информация о заказе", 15, Color::white()), "informationLabel");
    firstPointLabel = Named(BoldLabel("", 12.5, kCaption), "firstPointLabel");
    secondPointLabel = Named(BoldLabel("", 12.5, kCaption), "secondPointLabel");
    distanceLabel = Named(BoldLabel("", 12.5, kCaption), "distanceLabel");
    timeLabel = Named(BoldLabel("", 12.5, kCaption), "timeLabel");
    // Two lines each, so that a long address stays readable in the narrow column.
    for (auto* l : {firstPointLabel.get(), secondPointLabel.get(), distanceLabel.get(), timeLabel.get()}) {
        l->setTextAlignment(ui::TextAlignment::Left);
        l->setNumberOfLines(2);
    }
    timeLabel->setNumberOfLines(3);  // the longest caption: three lines on the narrowest screen
    thirdLineView = Named(ui::make<ui::ImageView>(TaxiArt("line")), "thirdLineView");
    costLabel = Named(BoldLabel("Стоимость заказа:", 12.5, kCaption), "costLabel");
    costCountLabel = Named(BoldLabel("", 15, Color::white()), "costCountLabel");
    typeOrder = Named(BoldLabel("Тип заказа:", 12.5, kCaption), "typeOrder");
    typeOrderValue = Named(BoldLabel("", 15, Color::white()), "typeOrderValue");
    for (auto* l : {costLabel.get(), costCountLabel.get(), typeOrder.get(), typeOrderValue.get()})
        l->setTextAlignment(ui::TextAlignment::Left);
    // The two captions read at one size: the longer one takes a second line in a narrow
    // column rather than shrinking below the other.
    for (auto* l : {costLabel.get(), typeOrder.get()}) {
        l->setAdjustsFontSizeToFitWidth(false);
        l->setNumberOfLines(2);
    }
    // The comment button stays outside the tag dispatch: it opens an overlay from text already
    // held here, and openComment posts nothing.
    chatButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { openComment(); });

    // The figures are only stored at this point. showDayStatistics turns them into texts once
    // viewDidLoad has settled the layout variant and with it the font size.
    data = IncomingRatingTaxiJSON::decode(json);
    // Without usable figures the screen shows zeros; the orders still work.
    if (data) {
        getMoney = data->m;
        getRides = data->n;
        rating = data->r;
    }
}

void OrderProcessingViewController::viewDidLoad()
{
    view().setName("OrderProcessingViewController");
    // Must be set before the three calls below, as each of them branches on it. It is read once,
    // so a later change of size class does not choose the constraints or fonts again.
    compact_ = view().traitCollection().vertical == ui::SizeClass::Compact;
    layoutPanel();
    layoutInformation();
    showDayStatistics();
    // The handler copies the pointer b, so each button passes itself to buttonAction. The pointers
    // stay usable because the screen's members hold the buttons; capturing b by reference would
    // leave a dangling loop variable.
    for (ui::Button* b : {closeButton.get(), nextButton.get(), backButton.get(), takeOrderButton.get()})
        b->addAction(ui::kTouchUpInside, [this, b](ui::Control&) { buttonAction(*b); });
}

// Raises the minimum heights of the order labels before the layout pass uses them. Each floor is
// the height of as many sample lines as the label may show, measured at the least readable size
// for this view.
void OrderProcessingViewController::viewWillLayoutSubviews()
{
    const ui::Font font = kDriverLineFont.withSize(ui::LeastReadableFontSize(view()));
    for (auto& [label, floor] : lineFloors_) {
        // Builds one letter per permitted line, so a label of two lines is measured with two rows
        // and timeLabel with three.
        std::string lines = "А";
        for (int i = 1; i < label->numberOfLines(); ++i)
            lines += "\nА";
        // Ten points per line is the lower bound whatever the measurement says: at least 20 for a
        // two-line label and 30 for timeLabel. A larger measured height wins.
        const double least =
            std::max(label->numberOfLines() * 10.0, ui::MeasureText(ui::AttributedString(lines), font, 0, 0).height);
        // Writing the constant only when it differs keeps a layout pass from altering constraints
        // that are already right.
        if (floor->constant() != least)
            floor->setConstant(least);
    }
}

// The two day figures read at one size, and so do the four lines of the order.
void OrderProcessingViewController::viewDidLayoutSubviews()
{
    // The fitting depends on the final label frames, so it runs after each layout pass. Both calls
    // start again from the full-size font, which lets texts grow back when the labels get wider.
    ui::ShowAtOneSize(dayLines_, dayFont_);
    ui::ShowAtOneSize(orderLines_, kDriverLineFont);
}

// Places the outer frame of the screen. Widths and heights are mostly shares of the root view,
// while the gaps are fixed points that depend on the variant.
void OrderProcessingViewController::layoutPanel()
{
    ui::View& root = view();
    const ui::TraitCollection traits = root.traitCollection();
    // A: both compact; B: vertical compact only; C: vertical regular.
    const char variant = !compact_ ? 'C' : traits.horizontal == ui::SizeClass::Compact ? 'A' : 'B';
    const bool c = variant == 'C';
    // The views have to be in the tree before constraints between them are activated. The order
    // matters too: the two arrow buttons come after informationView, so they lie above the edges
    // they are centred on. As children of that box, which clips to its bounds, they would lose
    // their outer halves.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             padView, titleLabel, closeButton, firstLineView, markLabel, countOrdersLabel, incomeLabel, secondLineView,
             informationView, backButton, nextButton, takeOrderButton, chatButton})
        root.addSubview(v);
    ui::View& panel = *padView;
    const double infoHeight = c ? 0.25 : 0.3802;
    // The rows hang from one another downwards and nothing ties the last one to the panel's
    // bottom, so a larger share must be checked against the panel height. In variant A on a root
    // 375 high, the rows from the top inset of 25 to the end of takeOrderButton take about 301
    // points, and the panel is about 343 high.
    ui::LayoutConstraint::activate({
        panel.centerXAnchor().equalTo(root.centerXAnchor()),
        panel.centerYAnchor().equalTo(root.centerYAnchor()),
        panel.widthAnchor().equalTo(root.widthAnchor(), c ? 0.796875 : 0.596875, 0),
        panel.heightAnchor().equalTo(root.heightAnchor(), c ? 0.655625 : 0.915625, 0),
        titleLabel->leadingAnchor().equalTo(panel.leadingAnchor(), c ? 60 : 47.5),
        titleLabel->topAnchor().equalTo(panel.topAnchor(), c ? 60 : variant == 'A' ? 25 : 42.5),
        titleLabel->widthAnchor().equalTo(root.widthAnchor(), 0.25, 0),
        titleLabel->heightAnchor().equalTo(root.heightAnchor(), 0.04, 0),
        closeButton->centerYAnchor().equalTo(titleLabel->centerYAnchor()),
        closeButton->trailingAnchor().equalTo(panel.trailingAnchor(), c ? -60 : -47.5),
        closeButton->widthAnchor().equalTo(root.widthAnchor(), 0.09, 0),
        closeButton->heightAnchor().equalTo(root.heightAnchor(), 0.055, 0),
        firstLineView->centerXAnchor().equalTo(panel.centerXAnchor()),
        firstLineView->topAnchor().equalTo(titleLabel->bottomAnchor(), 10),
        firstLineView->leadingAnchor().equalTo(titleLabel->leadingAnchor()),
        firstLineView->heightAnchor().equalToConstant(1.5),
        markLabel->leadingAnchor().equalTo(titleLabel->leadingAnchor()),
        markLabel->topAnchor().equalTo(firstLineView->bottomAnchor(), 10),
        markLabel->widthAnchor().equalTo(root.widthAnchor(), 0.07, 0),
        markLabel->heightAnchor().equalTo(root.heightAnchor(), c ? 0.06 : 0.09, 0),
        countOrdersLabel->leadingAnchor().equalTo(markLabel->trailingAnchor(), 12),
        countOrdersLabel->topAnchor().equalTo(markLabel->topAnchor()),
        countOrdersLabel->trailingAnchor().equalTo(closeButton->trailingAnchor()),
        countOrdersLabel->heightAnchor().equalTo(markLabel->heightAnchor(), 0.5, 0),
        incomeLabel->leadingAnchor().equalTo(countOrdersLabel->leadingAnchor()),
        incomeLabel->topAnchor().equalTo(countOrdersLabel->bottomAnchor()),
        incomeLabel->trailingAnchor().equalTo(countOrdersLabel->trailingAnchor()),
        incomeLabel->heightAnchor().equalTo(countOrdersLabel->heightAnchor()),
        secondLineView->centerXAnchor().equalTo(panel.centerXAnchor()),
        secondLineView->topAnchor().equalTo(markLabel->bottomAnchor(), 10),
        secondLineView->widthAnchor().equalTo(firstLineView->widthAnchor()),
        secondLineView->heightAnchor().equalToConstant(1.5),
        informationView->leadingAnchor().equalTo(titleLabel->leadingAnchor()),
        informationView->trailingAnchor().equalTo(closeButton->trailingAnchor()),
        informationView->topAnchor().equalTo(secondLineView->bottomAnchor(), 12),
        informationView->heightAnchor().equalTo(root.heightAnchor(), infoHeight, 0),
        backButton->centerXAnchor().equalTo(informationView->leadingAnchor()),
        backButton->centerYAnchor().equalTo(informationView->centerYAnchor()),
        backButton->widthAnchor().equalTo(root.widthAnchor(), 0.03, 0),
        backButton->heightAnchor().equalTo(backButton->widthAnchor()),
        nextButton->centerXAnchor().equalTo(informationView->trailingAnchor()),
        nextButton->centerYAnchor().equalTo(informationView->centerYAnchor()),
        nextButton->widthAnchor().equalTo(backButton->widthAnchor()),
        nextButton->heightAnchor().equalTo(backButton->widthAnchor()),
        takeOrderButton->centerXAnchor().equalTo(panel.centerXAnchor()),
        takeOrderButton->topAnchor().equalTo(informationView->bottomAnchor(), 12),
        takeOrderButton->widthAnchor().equalTo(root.widthAnchor(), 0.16, 0),
        takeOrderButton->heightAnchor().equalTo(root.heightAnchor(), c ? 0.05 : 0.075, 0),
        chatButton->leadingAnchor().equalTo(panel.leadingAnchor(), c ? 60 : 47.5),
        chatButton->centerYAnchor().equalTo(takeOrderButton->centerYAnchor()),
        chatButton->heightAnchor().equalTo(takeOrderButton->heightAnchor()),
        chatButton->widthAnchor().equalTo(chatButton->heightAnchor()),
    });
}

// Fills the information box with two columns on either side of thirdLineView. It must run after
// layoutPanel, because it ties views inside the box to the root, and that needs the box to be in
// the root's tree already.
void OrderProcessingViewController::layoutInformation()
{
    ui::View& root = view();
    ui::View& box = *informationView;
    const bool regular = !compact_;
    const char variant = regular ? 'C' : root.traitCollection().horizontal == ui::SizeClass::Compact ? 'A' : 'B';
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             informationLabel, firstPointLabel, secondPointLabel, distanceLabel, timeLabel, thirdLineView, costLabel,
             costCountLabel, typeOrder, typeOrderValue})
        box.addSubview(v);
    // A share of the root's height and not of the box: 18 points on a root 375 high, 38.4 on one
    // 800 high.
    const double lineH = 0.048;  // two lines
    // The left column is a chain of four labels, and the divider runs from the top of the first to
    // the bottom of the last, so it follows their heights. The divider is centred on the root,
    // which is also the middle of the box because the box has equal insets on both sides.
    ui::LayoutConstraint::activate({
        informationLabel->centerXAnchor().equalTo(box.centerXAnchor()),
        informationLabel->topAnchor().equalTo(box.topAnchor(), 8),
        firstPointLabel->leadingAnchor().equalTo(box.leadingAnchor(), variant == 'A' ? 15 : 40),
        firstPointLabel->topAnchor().equalTo(box.topAnchor(), variant == 'A' ? 35 : variant == 'B' ? 50.5 : 40),
        secondPointLabel->topAnchor().equalTo(firstPointLabel->bottomAnchor(), 4),
        distanceLabel->topAnchor().equalTo(secondPointLabel->bottomAnchor(), 8),
        timeLabel->topAnchor().equalTo(distanceLabel->bottomAnchor(), 4),
        thirdLineView->centerXAnchor().equalTo(root.centerXAnchor()),
        thirdLineView->topAnchor().equalTo(firstPointLabel->topAnchor()),
        thirdLineView->bottomAnchor().equalTo(timeLabel->bottomAnchor()),
        thirdLineView->widthAnchor().equalToConstant(0.5),
        costLabel->leadingAnchor().equalTo(thirdLineView->trailingAnchor(), 20),
        costLabel->topAnchor().equalTo(firstPointLabel->topAnchor()),
        costLabel->trailingAnchor().equalTo(box.trailingAnchor(), -20),
        costCountLabel->topAnchor().equalTo(costLabel->bottomAnchor(), 6),
        typeOrder->topAnchor().equalTo(costCountLabel->bottomAnchor(), 12),
        typeOrderValue->topAnchor().equalTo(typeOrder->bottomAnchor(), 6),
    });
    for (ui::Label* l : {firstPointLabel.get(), secondPointLabel.get(), distanceLabel.get(), timeLabel.get()}) {
        // Never lower than its lines at the least readable size.
        auto share = l->heightAnchor().equalTo(root.heightAnchor(), lineH, 0);
        // Just below required, so the floor can win without a conflict. On a root 375 high the
        // share asks for 18 points and a two-line label has a floor of 20: the label becomes 20
        // high. On a root 800 high the share of 38.4 already satisfies that floor and holds.
        share->setPriority(999);
        // Depends on the line counts set in the constructor: 20 for three of the labels and 30 for
        // timeLabel. These are starting values, which viewWillLayoutSubviews replaces with
        // measured ones.
        auto floor = l->heightAnchor().greaterThanOrEqualToConstant(l->numberOfLines() * 10);
        // Kept so that viewWillLayoutSubviews can adjust the same constraint later instead of
        // adding another one.
        lineFloors_.emplace_back(l, floor);
        ui::LayoutConstraint::activate({l->leadingAnchor().equalTo(firstPointLabel->leadingAnchor()),
                                        l->trailingAnchor().equalTo(thirdLineView->leadingAnchor(), -10), share, floor});
    }
    // These labels get their sides from costLabel and no height constraint, so their heights come
    // from their texts and a caption that wraps pushes the rows below it down.
    for (ui::Label* l : {costCountLabel.get(), typeOrder.get(), typeOrderValue.get()})
        ui::LayoutConstraint::activate({l->leadingAnchor().equalTo(costLabel->leadingAnchor()),
                                        l->trailingAnchor().equalTo(costLabel->trailingAnchor())});
    // On a regular height the static captions and values grow from the sizes given in the
    // constructor, 15 to 20 and 12.5 to 15. The four order lines are not touched, as they keep
    // kDriverLineFont.
    if (regular) {
        informationLabel->setFont(ui::Font::named("Montserrat-Bold", 20));
        costCountLabel->setFont(ui::Font::named("Montserrat-Bold", 20));
        typeOrderValue->setFont(ui::Font::named("Montserrat-Bold", 20));
        costLabel->setFont(ui::Font::named("Montserrat-Bold", 15));
        typeOrder->setFont(ui::Font::named("Montserrat-Bold", 15));
    }
}

// ---- 3. figures, orders, buttons, the comment ----

void OrderProcessingViewController::showDayStatistics()
{
    // Remembered in a member because viewDidLayoutSubviews fits the two lines again from this same
    // size.
    dayFont_ = ui::Font::named("Montserrat-Bold", compact_ ? 12.5 : 15);
    const ui::TextAttributes look(dayFont_, Color::white());
    // The full texts are kept with their labels, so each later fitting works from the original and
    // not from an already shrunken copy. The white look takes the place of the caption colour the
    // labels were created with.
    dayLines_ = {
        {countOrdersLabel.get(), ui::AttributedString("Выполнено поездок за сегодня: " + std::to_string(getRides), look)},
        {incomeLabel.get(), ui::AttributedString("Доход за сегодня: " + std::to_string(getMoney) + " ₽", look)}};
    // Sets the texts at full size; the common size follows in viewDidLayoutSubviews, when the
    // label widths are known.
    for (const ui::OneSizeText& c : dayLines_)
        c.label->setAttributedText(c.text);
    markLabel->setTitle(floatText(rating));
    if (!compact_)
        markLabel->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 20));
}

void OrderProcessingViewController::receiveJSON(const std::string& json)
{
    // Orders are the only records expected after opening. One that does not decode changes
    // nothing, so the previous order and its comment stay in place.
    if (auto order = IncomingOrderJSON::decode(json))
        showOrder(*order);
}

void OrderProcessingViewController::showOrder(const IncomingOrderJSON& order)
{
    // Held for openComment. An overlay that is already open has its own copy and keeps showing the
    // earlier text.
    comment = order.co;
    // Both branches set the picture and the enabled state, since the same screen shows one order
    // after another: without the reset, an order with no comment would inherit the active button
    // of the one before.
    if (comment.empty()) {
        chatButton->setImage(TaxiArt("chatButton"));
        chatButton->setEnabled(false);
    } else {
        chatButton->setImage(TaxiArt("activeChatButton"));
        chatButton->setEnabled(true);
    }
    // Replaces all four lines at once, and the member keeps them for the next layout pass. The
    // distance goes through floatText, so 3 shows as "3.0 км", while the travel time is shown as
    // received.
    orderLines_ = {{firstPointLabel.get(), DriverLine("Начальная точка: ", order.s)},
                   {secondPointLabel.get(), DriverLine("Конечная точка: ", order.e)},
                   {distanceLabel.get(), DriverLine("Расстояние между точками: ", floatText(order.d) + " км")},
                   {timeLabel.get(), DriverLine("Приблизительное время на поездку: ", order.ti)}};
    for (const ui::OneSizeText& c : orderLines_)
        c.label->setAttributedText(c.text);
    // The box is laid out already: the new lines take their size now.
    ui::ShowAtOneSize(orderLines_, kDriverLineFont);
    costCountLabel->setText(std::to_string(order.m) + " ₽");
    typeOrderValue->setText(order.ty);
}

// Turns a tap into a message by the sender's tag. Nothing on the screen changes here: after next
// or back the shown order stays until receiveJSON brings another.
void OrderProcessingViewController::buttonAction(ui::Button& sender)
{
    GUIManager& router = GUIManager::shared();
    // A screen that is going sends nothing more (a second tap before its removal).
    if (router.isClosing(guiId))
        return;
    const int tag = sender.tag();
    std::string json;
    // The three order buttons share one record, in which t is 0 and b carries the tag, so tapping
    // back sends b as 1.
    if (tag >= 0 && tag <= 2)
        json = codable::Writer().set("t", 0).set("b", tag).str();
    else if (tag == 3)
        json = T{-1}.encode();
    else
        return;
    // A post that fails leaves the screen open, so the driver can tap again. Closing first would
    // lose the choice.
    if (!PostJsonToGame(guiId, json))
        return;
    // Taking the order (2) and closing (3) end the screen; next (0) and back (1) keep it open for
    // further orders.
    if (tag >= 2)
        router.closeInterface(guiId);
}

void OrderProcessingViewController::openComment()
{
    // A new overlay is made for each opening, so it starts with the comment of the order shown at
    // that moment.
    commentView = std::make_shared<CommentViewViewController>(comment);
    ShowChildScreen(*this, commentView, false);
}

// Takes the text by value and moves it in, which makes the overlay independent of later changes to
// the order screen's comment.
CommentViewViewController::CommentViewViewController(std::string text) : comment(std::move(text)) {}

void CommentViewViewController::viewDidLoad()
{
    ui::View& root = view();
    root.setName("CommentViewViewController");
    panel = Named(ui::make<ui::View>(), "commentPanel");
    // Opaque: the order's texts under a translucent pane would read through the comment.
    panel->setBackgroundColor(Color::black());
    panel->layer().setCornerRadius(8);
    auto title = Named(ui::make<ui::Label>(), "commentTitle");
    title->setText("Комментарий");
    title->setFont(ui::Font::system(17, ui::FontWeight::Bold));
    title->setTextColor(Color::white());
    title->setTextAlignment(ui::TextAlignment::Center);
    auto line = Named(ui::make<ui::View>(), "commentLine");
    line->setBackgroundColor(Color::white());
    commentLabel = Named(ui::make<ui::Label>(), "commentLabel");
    commentLabel->setText(comment);
    commentLabel->setFont(ui::Font::system(17, ui::FontWeight::Bold));
    commentLabel->setTextColor(Color::white());
    // Zero means no limit on the number of lines. The height is bounded by the constraint to the
    // panel's bottom instead, and the shrinking set below acts within that bound.
    commentLabel->setNumberOfLines(0);
    commentLabel->setAdjustsFontSizeToFitWidth(true);  // a long comment shrinks to the panel
    auto cancel = Named(IconButton("cancelSearchButton"), "commentCancelButton");
    // The overlay goes with its cross as well as with the whole screen.
    cancel->addAction(ui::kTouchUpInside, [this](ui::Control&) { CloseChildScreen(*this); });
    root.addSubview(panel);
    // The title, the line and the cross are local to this function, so after it returns they live
    // on through the panel that holds them.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{title, line, commentLabel, cancel})
        panel->addSubview(v);
    ui::View& p = *panel;
    // The panel's height follows from its width, so its proportions stay the same on any screen.
    // On a root 800 wide it is 360 by 198; the title, the line and the gaps take 85 of that
    // height, which leaves the comment at most 113 points.
    ui::LayoutConstraint::activate({
        p.centerXAnchor().equalTo(root.centerXAnchor()),
        p.centerYAnchor().equalTo(root.centerYAnchor()),
        p.widthAnchor().equalTo(root.widthAnchor(), 0.45, 0),
        p.heightAnchor().equalTo(p.widthAnchor(), 0.55, 0),
        title->centerXAnchor().equalTo(p.centerXAnchor()),
        title->topAnchor().equalTo(p.topAnchor(), 16),
        title->heightAnchor().equalToConstant(24),
        line->topAnchor().equalTo(title->bottomAnchor(), 12),
        line->leadingAnchor().equalTo(p.leadingAnchor(), 12),
        line->trailingAnchor().equalTo(p.trailingAnchor(), -12),
        line->heightAnchor().equalToConstant(1),
        commentLabel->topAnchor().equalTo(line->bottomAnchor(), 16),
        commentLabel->leadingAnchor().equalTo(p.leadingAnchor(), 12),
        commentLabel->trailingAnchor().equalTo(p.trailingAnchor(), -12),
        commentLabel->bottomAnchor().lessThanOrEqualTo(p.bottomAnchor(), -16),
        cancel->topAnchor().equalTo(p.topAnchor(), 12),
        cancel->trailingAnchor().equalTo(p.trailingAnchor(), -12),
        cancel->widthAnchor().equalTo(p.widthAnchor(), 0.05, 0),
        cancel->heightAnchor().equalTo(cancel->widthAnchor()),
    });
}
