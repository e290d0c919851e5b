// The passenger's taxi order screen.
//   1. messages and the class button
//   2. views and the three layouts
//   3. choices: aggregator, class, payment, destination, prices
//   4. ordering, searching, the car found, closing
#include "app/screens/taxi/OrderTaxiViewController.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "app/screens/taxi/TaxiArt.h"
#include "app/screens/taxi/TaxiLook.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;
using GUIID = GUIManager::GUIID;
using namespace taxilook;

namespace {
// The car-found card's captions at full size.
const ui::Font kFoundCaptionFont = ui::Font::named("MullerRegular", 12.5);
// The full size of both address lines. viewDidLoad builds their text with it, and the layout
// methods below scale it down to measure the lines at the window's least readable size.
const ui::Font kAddressFont = ui::Font::named("MullerRegular", 12.5);
// The phone's smallest captions: 8 points, or the window's least readable size where that is more.
double SmallCaptionSize(const ui::View& v) { return std::max(8.0, ui::LeastReadableFontSize(v)); }
}  // namespace

// ---- 1. messages and the class button ----

std::optional<OrderTaxiViewController::IncomingOrderTaxiJSON> OrderTaxiViewController::IncomingOrderTaxiJSON::decode(
    const std::string& json)
{
    // A DecodingError from the parse or from a read drops the whole message: d is local, so
    // half-read values never reach the caller, who gets nullopt and one log line.
    try {
        auto o = codable::Object::parse(json);
        IncomingOrderTaxiJSON d;
        o.get("pl", d.pl);
        o.get("m", d.m);
        o.get("ca", d.ca);
        o.get("p", d.p);
        o.get("x", d.x);
        o.get("y", d.y);
        o.get("f", d.f);
        o.get("s", d.s);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: OrderTaxiViewController: %s\n", e.what());
        return std::nullopt;
    }
}

// Gives the three strings that showCarFound puts after the name, phone and car captions. On
// nullopt receiveJSON leaves the screen as it was, with a running search card still on show.
std::optional<OrderTaxiViewController::OrderAcceptedJSON> OrderTaxiViewController::OrderAcceptedJSON::decode(
    const std::string& json)
{
    try {
        auto o = codable::Object::parse(json);
        OrderAcceptedJSON d;
        o.get("n", d.n);
        o.get("nu", d.nu);
        o.get("a", d.a);
        return d;
    } catch (const codable::DecodingError& e) {
        DebugLog("[Debug]: OrderTaxiViewController: %s\n", e.what());
        return std::nullopt;
    }
}

// The sizes are picked here from the current traits, by height class alone, because the button
// belongs to no window yet. A screen with a compact height and a regular width therefore gets the
// small 10 and 15 point fonts, although layoutCard treats it as Wide and not as Compact.
ClassButton::ClassButton() : ui::Button(ui::Rect{})
{
    setBackgroundColor(kDarkFill);
    layer().setCornerRadius(5);
    const bool compact = ui::TraitCollection::current().vertical == ui::SizeClass::Compact;
    nameLabel = ui::make<ui::Label>();
    nameLabel->setName("nameLabel");
    nameLabel->setFont(ui::Font::named("Montserrat-Bold", compact ? 10 : 20));
    nameLabel->setTextColor(Color::rgb(128, 128, 128));
    priceLabel = ui::make<ui::Label>();
    priceLabel->setName("priceLabel");
    priceLabel->setFont(ui::Font::named("Montserrat-Bold", compact ? 15 : 30));
    priceLabel->setTextColor(Color::white());
    for (auto* l : {nameLabel.get(), priceLabel.get()}) {
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
        // The labels lie over the button, so they must let touches through for the tap to reach
        // the button's own action.
        l->setUserInteractionEnabled(false);
        l->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    addSubview(nameLabel);
    addSubview(priceLabel);
    // Tops are fixed in points, while widths and heights are shares of the button. At a compact
    // height a button 80 points high has its price box from 20 to about 42, since 0.2752 of 80 is
    // about 22.
    ui::LayoutConstraint::activate({
        nameLabel->centerXAnchor().equalTo(centerXAnchor()),
        nameLabel->topAnchor().equalTo(topAnchor(), compact ? 7.5 : 10),
        nameLabel->widthAnchor().equalTo(widthAnchor(), 0.9, 0),
        nameLabel->heightAnchor().equalTo(heightAnchor(), 0.1835, 0),
        priceLabel->centerXAnchor().equalTo(centerXAnchor()),
        priceLabel->topAnchor().equalTo(topAnchor(), compact ? 20 : 35),
        priceLabel->widthAnchor().equalTo(widthAnchor(), 0.5528, 0),
        priceLabel->heightAnchor().equalTo(heightAnchor(), 0.2752, 0),
    });
}

// ---- 2. views and the three layouts ----

OrderTaxiViewController::OrderTaxiViewController(const std::string& json)
{
    dismissTouches = true;
    // The same id serves closing(), send() and closeInterface, so the messages and the closing
    // concern one interface.
    guiId = GUIID::DIALOG_TAXI_ORDER;

    // The constructor only builds and styles the views. They get their parents and constraints in
    // layoutCard, once viewDidLoad knows which layout applies.
    padView = Named(MakeTaxiPanelView(), "padView");
    titleLabel = Named(BoldLabel("Заказ службы такси", 15, kRed), "titleLabel");
    titleLabel->setTextAlignment(ui::TextAlignment::Left);
    closeButton = Named(RedButton("Закрыть", 8), "closeButton");
    firstLineView = Named(ui::make<ui::ImageView>(TaxiArt("whiteGradientView")), "firstLineView");
    secondLineView = Named(ui::make<ui::ImageView>(TaxiArt("whiteGradientView")), "secondLineView");
    thirdLineView = Named(ui::make<ui::ImageView>(TaxiArt("whiteGradientView")), "thirdLineView");
    payView = Named(ui::make<ui::View>(), "payView");
    payView->setBackgroundColor(kDarkFill);
    payView->layer().setCornerRadius(5);
    payView->layer().setMasksToBounds(true);
    payLabel = Named(BoldLabel("Способ оплаты:", 12.5, Color::white()), "payLabel");
    moneyWayImageView = Named(ui::make<ui::ImageView>(TaxiArt("selectedMoneyView")), "moneyWayImageView");
    chooseWaySwitch = Named(ui::make<ui::Switch>(), "chooseWaySwitch");
    chooseWaySwitch->thumbTintColor = kRed;
    chooseWaySwitch->onTintColor = Color::black();
    chooseWaySwitch->offTintColor = Color::black();
    chooseWaySwitch->setBackgroundColor(Color::black());
    chooseWaySwitch->setTransform(ui::AffineTransform::scale(0.7, 0.7));
    chooseWaySwitch->layer().setCornerRadius(15);
    chooseWaySwitch->layer().setBorderWidth(2);
    chooseWaySwitch->layer().setBorderColor(kRed);
    cardWayImageView = Named(ui::make<ui::ImageView>(TaxiArt("unselectedCardView")), "cardWayImageView");
    // The loop tells the two points apart by the address of the member it is filling, which picks
    // the letter and the name.
    for (auto* slot : {&pointA, &pointB}) {
        auto b = ui::make<ui::Button>();
        b->setBackgroundImage(TaxiArt("danceButtonGradient"));
        b->setTitle(std::string(slot == &pointA ? "A" : "B"));
        b->setTitleColor(Color::white());
        b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 13));
        b->layer().setMasksToBounds(true);
        // The points are buttons for their look only; with interaction off they do not react to a
        // tap.
        b->setUserInteractionEnabled(false);
        *slot = Named(b, slot == &pointA ? "pointA" : "pointB");
    }
    yourAdressLabel = Named(ui::make<ui::Label>(), "yourAdressLabel");
    yourAdressLabel->setAdjustsFontSizeToFitWidth(true);
    orderAdressLabel = Named(ui::make<ui::Label>(), "orderAdressLabel");
    orderAdressLabel->setAttributedText(
        ui::AttributedString("Адрес поездки: ", ui::TextAttributes(kAddressFont, Color::white())));
    orderAdressLabel->setAdjustsFontSizeToFitWidth(true);
    changeAdressButton = Named(RedButton("Выбрать", 10), "changeAdressButton");
    changeAdressButton->setBackgroundColor(Color::clear());
    lineBetwwenView = Named(ui::make<ui::ImageView>(TaxiArt("lineBetween")), "lineBetwwenView");
    orderButton = Named(RedButton("Заказать такси", 15), "orderButton");
    // No destination is known yet, so the button starts disabled and dimmed. refreshAddress
    // enables it and restores full opacity once there is one.
    orderButton->setEnabled(false);
    orderButton->setAlpha(0.7);
    static const char* const classNames[3] = {"Эконом", "Комфорт", "Бизнес"};
    static const char* const classFields[3] = {"economButton", "comfortButton", "buisnessButton"};
    std::shared_ptr<ClassButton>* classSlots[3] = {&economButton, &comfortButton, &buisnessButton};
    for (int k = 0; k < 3; ++k) {
        auto b = Named(ui::make<ClassButton>(), classFields[k]);
        b->nameLabel->setText(classNames[k]);
        // The tag is the class number: chooseClass stores it, the order sends it as "p", and it
        // indexes the buttons list. The order of the slots here, of that list in viewDidLoad and
        // of the prices within a group must stay the same.
        b->setTag(k);
        // The action captures a plain pointer because the button owns the action: a shared pointer
        // to the button inside it would keep the button alive for ever.
        ClassButton* raw = b.get();
        b->addAction(ui::kTouchUpInside, [this, raw](ui::Control&) { chooseClass(*raw); });
        *classSlots[k] = b;
    }
    thunderView = Named(ui::make<ui::ImageView>(TaxiArt("thunderView")), "thunderView");
    mostSpeedThunderView = Named(ui::make<ui::ImageView>(TaxiArt("thunderView")), "mostSpeedThunderView");
    // The pictograms keep their shape in frames of the window's proportions.
    for (auto* v : {thunderView.get(), mostSpeedThunderView.get(), moneyWayImageView.get(), cardWayImageView.get()}) {
        v->layer().setMasksToBounds(true);
        v->setContentMode(ui::ContentMode::ScaleAspectFit);
    }
    increasedDemandLabel = Named(PlainLabel("Повышенный спрос", "MullerRegular", 13), "increasedDemandLabel");
    mostSpeedLabel = Named(PlainLabel("Самый быстрый", "MullerRegular", 10), "mostSpeedLabel");
    static const char* const aggregators[3] = {"Ya.Taxi", "KESTREL.TAXI", "gTAXI"};
    static const char* const aggregatorFields[3] = {"yandexButton", "cityButton", "gettButton"};
    std::shared_ptr<CuttedCornerButton>* aggregatorSlots[3] = {&yandexButton, &cityButton, &gettButton};
    for (int k = 0; k < 3; ++k) {
        auto b = Named(std::make_shared<CuttedCornerButton>(), aggregatorFields[k]);
        b->setTitle(std::string(aggregators[k]));
        b->setTitleColor(Color::white());
        b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 15));
        // "KESTREL.TAXI" is wider than its button in a narrow window: it shrinks a little.
        b->titleLabel().setAdjustsFontSizeToFitWidth(true);
        b->layer().setCornerRadius(7.5);
        b->layer().setMasksToBounds(true);
        // The tag is the aggregator number, sent as "a". It also picks the group of three prices
        // in chooseAgregator, and placeMarker compares the server's marker numbers with it.
        b->setTag(k);
        ui::Button* raw = b.get();
        b->addAction(ui::kTouchUpInside, [this, raw](ui::Control&) { chooseAgregator(*raw); });
        *aggregatorSlots[k] = b;
    }
    commentTextField = Named(ui::make<ui::TextField>(), "commentTextField");
    commentTextField->layer().setCornerRadius(10);
    commentTextField->layer().setMasksToBounds(true);
    // An empty view 20 points wide at the field's left edge indents the text from the rounded
    // corner.
    commentTextField->setLeftView(ui::make<ui::View>(ui::Rect{0, 0, 20, 1}));
    commentTextField->setAttributedPlaceholder(ui::AttributedString(
        "Ваш комментарий...", ui::TextAttributes(ui::Font::named("MullerRegular", 10), Color::rgb(160, 160, 160))));
    commentTextField->setBackgroundColor(kDarkFill);
    commentTextField->setTextColor(Color::white());
    commentTextField->setFont(ui::Font::named("MullerRegular", 10));
    searchView = Named(ui::make<ui::View>(), "searchView");
    // Opaque: the form's captions under the card would read through its own.
    searchView->setBackgroundColor(Color::black());
    searchView->layer().setCornerRadius(7);
    searchView->layer().setShadowColor(kRed.withAlpha(0.44));
    searchView->layer().setShadowOffset({0, 0});
    searchView->layer().setShadowRadius(5);
    searchView->layer().setShadowOpacity(1);
    blurView = Named(ui::make<ui::View>(), "blurView");
    blurView->setBackgroundColor(kDarkFill);
    nameDriverLabel = Named(ui::make<ui::Label>(), "nameDriverLabel");
    phoneDriverLabel = Named(ui::make<ui::Label>(), "phoneDriverLabel");
    carDriverLabel = Named(ui::make<ui::Label>(), "carDriverLabel");
    for (auto* l : {nameDriverLabel.get(), phoneDriverLabel.get(), carDriverLabel.get()})
        l->setAdjustsFontSizeToFitWidth(true);

    closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeViewTaxi(); });
    changeAdressButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { changeButtonTapped(); });
    orderButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { orderButtonTapped(); });
    chooseWaySwitch->addAction(ui::kValueChanged, [this](ui::Control&) { valueChangedWithTarget(*chooseWaySwitch); });

    // The message is read after the views are built, so a failed decode still leaves a complete
    // screen whose address, balances, prices and position keep their initial values. The log line
    // has to come before the prices are moved out of the message, as it reads their count.
    if (auto in = IncomingOrderTaxiJSON::decode(json)) {
        DebugLog("[Debug]: THIS IS SELF DATA %zu prices, aggregators %lld/%lld\n", in->p.size(),
                 static_cast<long long>(in->f), static_cast<long long>(in->s));
        userLocation = in->pl;
        money = in->m;
        moneyCard = in->ca;
        prices = std::move(in->p);
        userX = in->x;
        userY = in->y;
        mostFaster = in->f;
        mostIncrease = in->s;
    }
}

void OrderTaxiViewController::viewDidLoad()
{
    // The height class decides first: a regular height is Tall whatever the width. With a compact
    // height, the width class chooses between Compact and Wide. This must be settled before
    // layoutCard and placeMarker, which both read the layout.
    const ui::TraitCollection traits = view().traitCollection();
    if (traits.vertical == ui::SizeClass::Compact)
        layout = traits.horizontal == ui::SizeClass::Compact ? Layout::Compact : Layout::Wide;
    else
        layout = Layout::Tall;
    view().setName("OrderTaxiViewController");
    layoutCard();
    // The markers are tied to the aggregator buttons, so they are placed after layoutCard has put
    // buttons and markers under the root view.
    placeMarker(*mostSpeedLabel, *mostSpeedThunderView, mostFaster);
    placeMarker(*increasedDemandLabel, *thunderView, mostIncrease);
    // Equal numbers put both captions under the same button, one over the other. With 0 and 0, for
    // example, both land under yandexButton, so the speed caption is hidden and the demand caption
    // stays.
    mostSpeedLabel->setHidden(mostFaster == mostIncrease);
    // The server sends one flat list, three prices for each aggregator in class order. Index 4 is
    // the second aggregator's middle class. With seven prices the third group holds a single one,
    // and refreshPrices ignores a group that does not match the three class buttons.
    for (size_t i = 0; i < prices.size(); ++i)
        (i < 3 ? pricesForFirst : i < 6 ? pricesForSecond : pricesForThird).push_back(prices[i]);
    ui::AttributedString own("Ваш адрес: ", ui::TextAttributes(kAddressFont, Color::white()));
    own.append("г. " + userLocation, ui::TextAttributes(ui::Font::named("Montserrat-Bold", kAddressFont.size), Color::white()));
    yourAdressLabel->setAttributedText(own);
    // The own address must stay first, because viewDidLayoutSubviews takes the front entry for the
    // line that may wrap. The second entry copies the text given to orderAdressLabel in the
    // constructor, which has to be set by now. The entries hold plain pointers to labels that the
    // screen owns.
    addressLines_ = {{yourAdressLabel.get(), own}, {orderAdressLabel.get(), *orderAdressLabel->attributedText()}};
    commentTextField->setDelegate(this);
    // The position in this list is the class number, equal to the button's tag. refreshPrices
    // pairs it with the prices by index, and orderButtonTapped looks up the chosen class in it.
    buttons = {economButton, comfortButton, buisnessButton};
}

void OrderTaxiViewController::layoutCard()
{
    ui::View& root = view();
    const bool compact = layout == Layout::Compact, tall = layout == Layout::Tall;
    // The order of adding is the drawing order: the panel goes in first and lies under the rest,
    // and the markers go in last because their icons overlap the corners of the aggregator
    // buttons.
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             padView, closeButton, firstLineView, titleLabel, payView, secondLineView, pointA, pointB,
             yourAdressLabel, orderAdressLabel, changeAdressButton, lineBetwwenView, orderButton, commentTextField,
             economButton, comfortButton, buisnessButton, thirdLineView, yandexButton, cityButton, gettButton,
             mostSpeedLabel, mostSpeedThunderView, increasedDemandLabel, thunderView})
        root.addSubview(v);
    // These four are placed against the payment box and clipped by it, since payView masks to its
    // bounds.
    for (const std::shared_ptr<ui::View>& v :
         std::initializer_list<std::shared_ptr<ui::View>>{payLabel, chooseWaySwitch, cardWayImageView, moneyWayImageView})
        payView->addSubview(v);
    ui::View& card = *padView;
    // A share of the window's width, used for the height too, so each point is square and
    // viewDidAppear can round it into a circle. In a tall window 800 points wide the side is 32.
    const double pointSide = tall ? 0.04 : 0.035625;
    // The 72 is only a starting value: viewWillLayoutSubviews replaces it with the caption's
    // measured width at the least readable size.
    tripCaptionFloor_ = orderAdressLabel->widthAnchor().greaterThanOrEqualToConstant(72);  // its caption at the least size
    // The row's wishes give way from the lowest priority up: the caption's 8 percent share at 790,
    // its 72 points at 800, the 10 point gap at 850, the button's share at 900 and the button's
    // title width at 999. In a window 640 points wide the share is 51.2, so the 72 points win as
    // long as the row has room for them.
    auto addressShare = orderAdressLabel->widthAnchor().equalTo(root.widthAnchor(), 0.08, 0);
    addressShare->setPriority(790);
    addressShare->setActive(true);
    // Where the row is short, the caption gives up its spare width before the button its own.
    auto tripCaptionRoom = orderAdressLabel->widthAnchor().greaterThanOrEqualToConstant(72);
    tripCaptionRoom->setPriority(800);
    tripCaptionRoom->setActive(true);
    // The button keeps clear of the payment box: its gap and width give way, down to its title.
    // Its title's floor yields for the pass where the window has changed and the floors not yet.
    changeButtonFloor_ = changeAdressButton->widthAnchor().greaterThanOrEqualToConstant(40);
    changeButtonFloor_->setPriority(999);
    changeButtonFloor_->setActive(true);
    // Ten points are wanted here, while the list below demands at least 4. In a short row the gap
    // can thus shrink to 4 but not close.
    auto changeGap = changeAdressButton->leadingAnchor().equalTo(orderAdressLabel->trailingAnchor(), 10);
    changeGap->setPriority(850);
    changeGap->setActive(true);
    auto changeShare = changeAdressButton->widthAnchor().equalTo(root.widthAnchor(), 0.090625, 0);
    changeShare->setPriority(900);
    changeShare->setActive(true);
    // The own address wraps onto a second line where one at the least size cannot hold it.
    ownAddressFloor_ = yourAdressLabel->heightAnchor().greaterThanOrEqualToConstant(0);
    // The share is the usual height, and the floor, which starts at 0, overrides it when two lines
    // need more. In a window 480 points high the share gives 11.5 points; if two lines at the
    // least size take 20, the label becomes 20 high.
    auto ownAddressShare = yourAdressLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0239583, 0);
    ownAddressShare->setPriority(999);
    ownAddressShare->setActive(true);
    // The form is laid out from both ends: the upper part hangs from the close button downwards,
    // the lower part stands on the order button upwards, and the space between secondLineView and
    // the aggregator buttons is whatever remains. In a compact window 400 points high the line
    // ends about 175 points down the card and the buttons start at about 191, which leaves 16. A
    // change to any height or gap in either chain comes out of that space.
    ui::LayoutConstraint::activate({
        card.centerXAnchor().equalTo(root.centerXAnchor()),
        card.centerYAnchor().equalTo(root.centerYAnchor()),
        card.widthAnchor().equalTo(root.widthAnchor(), 0.596875, 0),
        card.heightAnchor().equalTo(root.heightAnchor(), tall ? 0.75 : 0.915625, 0),
        closeButton->topAnchor().equalTo(card.topAnchor(), 42.5),
        closeButton->trailingAnchor().equalTo(card.trailingAnchor(), -45.5),
        closeButton->widthAnchor().equalTo(root.widthAnchor(), 0.090625, 0),
        closeButton->heightAnchor().equalTo(root.heightAnchor(), 0.055, 0),
        firstLineView->centerXAnchor().equalTo(card.centerXAnchor()),
        firstLineView->topAnchor().equalTo(closeButton->bottomAnchor(), 10),
        firstLineView->widthAnchor().equalTo(root.widthAnchor(), 0.5018229, 0),
        firstLineView->heightAnchor().equalToConstant(1.5),
        titleLabel->leadingAnchor().equalTo(firstLineView->leadingAnchor()),
        titleLabel->centerYAnchor().equalTo(closeButton->centerYAnchor()),
        titleLabel->widthAnchor().equalTo(root.widthAnchor(), 0.2104167, 0),
        titleLabel->heightAnchor().equalTo(root.heightAnchor(), 0.03125, 0),
        payView->topAnchor().equalTo(firstLineView->bottomAnchor(), compact ? 12 : 17),
        payView->trailingAnchor().equalTo(card.trailingAnchor(), compact ? -43.5 : -83.5),
        payView->widthAnchor().equalTo(root.widthAnchor(), tall ? 0.148125 : 0.145125, 0),
        payView->heightAnchor().equalTo(root.heightAnchor(), tall ? 0.15 : 0.173125, 0),
        payLabel->topAnchor().equalTo(payView->topAnchor(), 10.5),
        // The caption takes the box's width, so that it reads at 8 points on the narrowest screen.
        payLabel->leadingAnchor().equalTo(payView->leadingAnchor(), 5),
        payLabel->trailingAnchor().equalTo(payView->trailingAnchor(), -5),
        payLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0260417, 0),
        chooseWaySwitch->centerXAnchor().equalTo(payView->centerXAnchor()),
        chooseWaySwitch->centerYAnchor().equalTo(payView->centerYAnchor(), compact ? 4 : tall ? 6 : 0),
        cardWayImageView->centerYAnchor().equalTo(chooseWaySwitch->centerYAnchor()),
        cardWayImageView->widthAnchor().equalTo(root.widthAnchor(), tall ? 0.03 : 0.0244792, 0),
        cardWayImageView->heightAnchor().equalTo(root.heightAnchor(), tall ? 0.0541667 : 0.0489583, 0),
        // Off the tablet the two icons stand equally far in from the box's sides.
        tall ? moneyWayImageView->trailingAnchor().equalTo(chooseWaySwitch->leadingAnchor(), -3.5)
             : moneyWayImageView->leadingAnchor().equalTo(payView->leadingAnchor(), 5),
        moneyWayImageView->centerYAnchor().equalTo(chooseWaySwitch->centerYAnchor()),
        moneyWayImageView->widthAnchor().equalTo(root.widthAnchor(), tall ? 0.03 : 0.0270833, 0),
        moneyWayImageView->heightAnchor().equalTo(root.heightAnchor(), 0.0541667, 0),
        tall ? cardWayImageView->leadingAnchor().equalTo(chooseWaySwitch->trailingAnchor(), 3.5)
             : cardWayImageView->trailingAnchor().equalTo(payView->trailingAnchor(), -5),
        pointA->leadingAnchor().equalTo(card.leadingAnchor(), tall ? 70 : 50),
        pointA->topAnchor().equalTo(firstLineView->bottomAnchor(), tall ? 17.25 : 8),
        pointA->widthAnchor().equalTo(root.widthAnchor(), pointSide, 0),
        pointA->heightAnchor().equalTo(pointA->widthAnchor()),
        pointB->leadingAnchor().equalTo(pointA->leadingAnchor()),
        pointB->topAnchor().equalTo(pointA->bottomAnchor(), tall ? 45 : 23),
        pointB->widthAnchor().equalTo(pointA->widthAnchor()),
        pointB->heightAnchor().equalTo(pointA->widthAnchor()),
        tall ? secondLineView->topAnchor().equalTo(pointB->bottomAnchor(), 10)
             : secondLineView->topAnchor().equalTo(payView->bottomAnchor(), 16),
        secondLineView->centerXAnchor().equalTo(card.centerXAnchor()),
        secondLineView->widthAnchor().equalTo(root.widthAnchor(), 0.5018229, 0),
        secondLineView->heightAnchor().equalToConstant(1.5),
        yourAdressLabel->leadingAnchor().equalTo(pointA->trailingAnchor(), 13.5),
        yourAdressLabel->centerYAnchor().equalTo(pointA->centerYAnchor()),
        // Up to the payment box: the address reads at the size of the trip's caption below it.
        yourAdressLabel->trailingAnchor().equalTo(payView->leadingAnchor(), -8),
        ownAddressFloor_,
        orderAdressLabel->leadingAnchor().equalTo(yourAdressLabel->leadingAnchor()),
        orderAdressLabel->centerYAnchor().equalTo(pointB->centerYAnchor()),
        tripCaptionFloor_,
        orderAdressLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0239583, 0),
        changeAdressButton->leadingAnchor().greaterThanOrEqualTo(orderAdressLabel->trailingAnchor(), 4),
        changeAdressButton->trailingAnchor().lessThanOrEqualTo(payView->leadingAnchor(), -8),
        changeAdressButton->centerYAnchor().equalTo(orderAdressLabel->centerYAnchor()),
        changeAdressButton->heightAnchor().equalTo(root.heightAnchor(), tall ? 0.03 : 0.05, 0),
        lineBetwwenView->topAnchor().equalTo(pointA->bottomAnchor()),
        lineBetwwenView->bottomAnchor().equalTo(pointB->topAnchor()),
        lineBetwwenView->centerXAnchor().equalTo(pointA->centerXAnchor()),
        lineBetwwenView->widthAnchor().equalToConstant(2),
        orderButton->bottomAnchor().equalTo(card.bottomAnchor(), tall ? -45 : -25),
        orderButton->trailingAnchor().equalTo(card.trailingAnchor(), -45.5),
        orderButton->widthAnchor().equalTo(root.widthAnchor(), 0.1640625, 0),
        orderButton->heightAnchor().equalTo(root.heightAnchor(), 0.0572917, 0),
        commentTextField->leadingAnchor().equalTo(pointA->leadingAnchor()),
        commentTextField->trailingAnchor().equalTo(orderButton->leadingAnchor(), -8.5),
        commentTextField->centerYAnchor().equalTo(orderButton->centerYAnchor()),
        commentTextField->heightAnchor().equalTo(orderButton->heightAnchor()),
        comfortButton->centerXAnchor().equalTo(card.centerXAnchor()),
        comfortButton->bottomAnchor().equalTo(orderButton->topAnchor(), tall ? -30 : -13),
        comfortButton->widthAnchor().equalTo(root.widthAnchor(), 0.128125, 0),
        comfortButton->heightAnchor().equalTo(root.heightAnchor(), tall ? 0.075 : 0.1135417, 0),
        buisnessButton->leadingAnchor().equalTo(comfortButton->trailingAnchor(), 18),
        economButton->trailingAnchor().equalTo(comfortButton->leadingAnchor(), -18),
        thirdLineView->centerXAnchor().equalTo(card.centerXAnchor()),
        thirdLineView->bottomAnchor().equalTo(comfortButton->topAnchor(), tall ? -25 : -15),
        thirdLineView->widthAnchor().equalTo(root.widthAnchor(), 0.5018229, 0),
        thirdLineView->heightAnchor().equalToConstant(1.5),
        cityButton->centerXAnchor().equalTo(card.centerXAnchor()),
        cityButton->bottomAnchor().equalTo(thirdLineView->topAnchor(), compact ? -15 : tall ? -20.5 : -20),
        cityButton->widthAnchor().equalTo(comfortButton->widthAnchor()),
        cityButton->heightAnchor().equalTo(root.heightAnchor(), tall ? 0.1 : 0.09375, 0),
        yandexButton->trailingAnchor().equalTo(cityButton->leadingAnchor(), -18),
        gettButton->leadingAnchor().equalTo(cityButton->trailingAnchor(), 18),
    });
    // The list above fixes only the side that faces comfortButton. The vertical place and the size
    // are taken from it here, so resizing the middle button resizes all three.
    for (ClassButton* b : {economButton.get(), buisnessButton.get()})
        ui::LayoutConstraint::activate({b->centerYAnchor().equalTo(comfortButton->centerYAnchor()),
                                        b->widthAnchor().equalTo(comfortButton->widthAnchor()),
                                        b->heightAnchor().equalTo(comfortButton->heightAnchor())});
    for (ui::Button* b : {static_cast<ui::Button*>(yandexButton.get()), static_cast<ui::Button*>(gettButton.get())})
        ui::LayoutConstraint::activate({b->centerYAnchor().equalTo(cityButton->centerYAnchor()),
                                        b->widthAnchor().equalTo(cityButton->widthAnchor()),
                                        b->heightAnchor().equalTo(cityButton->heightAnchor())});
    // Replaces the constructor's larger title sizes. Wide is not included and keeps them: 15 for
    // the order and aggregator buttons and 10 for the address button.
    if (compact) {
        orderButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 10));
        changeAdressButton->titleLabel().setFont(ui::Font::named("Montserrat-Bold", SmallCaptionSize(root)));
        for (ui::Button* b : {static_cast<ui::Button*>(yandexButton.get()), static_cast<ui::Button*>(cityButton.get()),
                              static_cast<ui::Button*>(gettButton.get())})
            b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 10));
    }
    if (tall) {
        titleLabel->setFont(ui::Font::named("Montserrat-Bold", 17));
        for (ui::Button* b : {pointA.get(), pointB.get()})
            b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 20));
        orderButton->layer().setCornerRadius(20);
        commentTextField->layer().setCornerRadius(20);
        commentTextField->setAttributedPlaceholder(ui::AttributedString(
            "Ваш комментарий...", ui::TextAttributes(ui::Font::named("MullerRegular", 15), Color::rgb(160, 160, 160))));
        for (ui::Button* b : {static_cast<ui::Button*>(yandexButton.get()), static_cast<ui::Button*>(cityButton.get()),
                              static_cast<ui::Button*>(gettButton.get())})
            b->titleLabel().setFont(ui::Font::named("Montserrat-Bold", 20));
    }
    // The close button's and, on a phone, the address button's titles are small captions.
    formCaptions_ = {&closeButton->titleLabel()};
    if (compact)
        formCaptions_.push_back(&changeAdressButton->titleLabel());
    // The marker labels stand side by side: one font, a small caption on a phone.
    smallMarkers_ = !tall && view().traitCollection().horizontal == ui::SizeClass::Compact;
    // A tall window uses 13 points, a phone the small caption size, and the wide layout 10. Only
    // the phone's size is updated later, when the window's scale changes.
    setMarkerFont(ui::Font::named("MullerRegular", tall ? 13 : smallMarkers_ ? SmallCaptionSize(root) : 10));
}

// The font is part of each attributed text, so a new size means building both texts again. They
// reach the labels in viewDidLayoutSubviews, which is why calling this before a layout pass is
// enough.
void OrderTaxiViewController::setMarkerFont(const ui::Font& font)
{
    markerFont_ = font;
    markerLines_ = {{increasedDemandLabel.get(), ui::AttributedString("Повышенный спрос", ui::TextAttributes(markerFont_, Color::white()))},
                    {mostSpeedLabel.get(), ui::AttributedString("Самый быстрый", ui::TextAttributes(markerFont_, Color::white()))}};
}

// A marker under "Ya.Taxi" for aggregator 0, otherwise under "KESTREL.TAXI".
void OrderTaxiViewController::placeMarker(ui::Label& label, ui::ImageView& icon, int64_t aggregator)
{
    ui::View& root = view();
    // The comparison uses the button's tag, which is 0, so the marker follows the aggregator
    // number and not the place of the button on the screen.
    ui::Button& under = aggregator == yandexButton->tag() ? static_cast<ui::Button&>(*yandexButton)
                                                           : static_cast<ui::Button&>(*cityButton);
    // Here compact covers the Wide layout as well, unlike the variable of the same name in
    // layoutCard.
    const bool compact = layout != Layout::Tall;
    // The buttons stand 18 points apart and a caption reaches 8 points past its button on each
    // side, so two neighbouring captions keep 2 points between them. The icon is centred on the
    // button's upper trailing corner.
    ui::LayoutConstraint::activate({
        label.centerXAnchor().equalTo(under.centerXAnchor()),
        label.topAnchor().equalTo(under.bottomAnchor(), 2),
        // Into half the gap to the next button each side, so that it reads at 8 points.
        label.widthAnchor().equalTo(under.widthAnchor(), 1, 16),
        label.heightAnchor().equalTo(root.heightAnchor(), 0.0308333, 0),
        icon.centerXAnchor().equalTo(under.trailingAnchor()),
        icon.centerYAnchor().equalTo(under.topAnchor()),
        icon.heightAnchor().equalTo(root.heightAnchor(), 0.0427083, 0),
        icon.widthAnchor().equalTo(root.widthAnchor(), compact ? 0.0213542 : 0.03, 0),
    });
}

void OrderTaxiViewController::viewDidAppear(bool)
{
    // The corner radius is taken from the real bounds, so layout has to be finished first: a point
    // 32 wide needs 16 to become a circle, and bounds not yet laid out would give the wrong
    // radius.
    view().layoutIfNeeded();
    for (ui::Button* b : {pointA.get(), pointB.get()})
        b->layer().setCornerRadius(b->bounds().width() / 2);
    // The first aggregator and the first class become the choice whenever the screen appears,
    // replacing an earlier one. It relies on the price groups and the buttons list that
    // viewDidLoad fills.
    chooseAgregator(*yandexButton);
    chooseClass(*economButton);
}

void OrderTaxiViewController::viewWillLayoutSubviews()
{
    // The floors are created in layoutCard. A layout pass that comes before it has nothing to
    // adjust and would otherwise go through null pointers.
    if (!tripCaptionFloor_)
        return;
    // The small captions follow the window's scale, set only when it changes them.
    const double small = SmallCaptionSize(view());
    // Covers the form's captions and those of a card on show. The card's entries are plain
    // pointers to labels that go away with the card, so clearCard must empty that list when it
    // takes the card down.
    for (const std::vector<ui::Label*>* captions : {&formCaptions_, &cardCaptions_})
        for (ui::Label* l : *captions)
            if (l->font().size != small)
                l->setFont(l->font().withSize(small));
    // The marker font cannot be changed on the labels alone, because their texts are set from
    // markerLines_ after each pass. setMarkerFont therefore rebuilds those lines at the new size.
    if (smallMarkers_ && markerFont_.size != small)
        setMarkerFont(markerFont_.withSize(small));
    const double leastSize = ui::LeastReadableFontSize(view());
    const ui::Font least = kAddressFont.withSize(leastSize);
    // The width of the trip caption on one line at the least size, rounded up so that a lost
    // fraction of a point cannot cut its end. It becomes the width below which the row may not
    // squeeze the caption.
    const double width = std::ceil(ui::MeasureText(ui::AttributedString(orderAdressLabel->text()), least, 0, 1).width);
    if (tripCaptionFloor_->constant() != width)
        tripCaptionFloor_->setConstant(width);
    // The longer of the button's two titles, with a small margin each side.
    const ui::Font title = changeAdressButton->titleLabel().font();
    // Both titles are measured whichever is on show, so the button's least width stays the same
    // when refreshAddress changes the title.
    double titleWidth = 0;
    for (const char* t : {"Выбрать", "Изменить"})
        titleWidth = std::max(titleWidth, ui::MeasureText(ui::AttributedString(t), title, 0, 1).width);
    // If the wider title measures 47.3 points, the floor is 48 + 4 = 52, which is 2 points of
    // margin on each side.
    const double buttonWidth = std::ceil(titleWidth) + 4;
    if (changeButtonFloor_->constant() != buttonWidth)
        changeButtonFloor_->setConstant(buttonWidth);
    // A fixed two-line sample gives the height, so the floor depends on the font and the window's
    // scale but not on the real address. It uses the bold font, the one the address value is set
    // in.
    const double twoLines = std::ceil(
        ui::MeasureText(ui::AttributedString("Ваш\nадрес"), ui::Font::named("Montserrat-Bold", leastSize), 0, 2).height);
    if (ownAddressFloor_->constant() != twoLines)
        ownAddressFloor_->setConstant(twoLines);
}

// The car-found card's name, phone and car read at one size.
void OrderTaxiViewController::viewDidLayoutSubviews()
{
    // Fitting needs the labels' final widths, so it is done after the pass and not in
    // viewWillLayoutSubviews. The lists keep the full-size texts, so the lines can grow again when
    // the window does.
    ui::ShowAtOneSize(markerLines_, markerFont_);
    // The list is filled at the end of viewDidLoad; a pass before that must not read the front of
    // an empty list.
    if (!addressLines_.empty()) {
        // One line while the least size holds it there, else two.
        const double leastSize = ui::LeastReadableFontSize(view());
        const ui::AttributedString& own = addressLines_.front().text;
        ui::AttributedString atLeast;
        // The address mixes a plain caption with a bold value, so it is rebuilt run by run: each
        // run keeps its own font and only its size drops. A run without a font is measured in
        // kAddressFont.
        for (const ui::AttributedString::Run& r : own.runs())
            atLeast.append(own.string().substr(r.start, r.length),
                           ui::TextAttributes(r.attributes.font.value_or(kAddressFont).withSize(leastSize), Color::white()));
        // The text is measured without a width limit and compared with the label. If it takes 210
        // points at the least size and the label is 190 wide, it gets two lines; at 180 it stays
        // on one.
        const bool oneLine = ui::MeasureText(atLeast, kAddressFont.withSize(leastSize), 0, 1).width <=
                             yourAdressLabel->bounds().width();
        // The line count and the break mode change together: two lines wrap at words, while a
        // single line is cut at its tail. Both are settled before ShowAtOneSize handles the pair.
        yourAdressLabel->setNumberOfLines(oneLine ? 1 : 2);
        yourAdressLabel->setLineBreakMode(oneLine ? ui::LineBreakMode::TruncateTail : ui::LineBreakMode::WordWrap);
    }
    ui::ShowAtOneSize(addressLines_, kAddressFont);
    // The list is empty unless the car-found card is on show, since clearCard empties it with the
    // card.
    ui::ShowAtOneSize(foundLines_, kFoundCaptionFont);
}

// ---- 3. choices ----

void OrderTaxiViewController::chooseAgregator(ui::Button& sender)
{
    // The tag becomes the number sent to the server and picks the price group, so a button tagged
    // outside 0 to 2 changes nothing.
    const int tag = sender.tag();
    if (tag < 0 || tag > 2)
        return;
    ui::Button* all[3] = {yandexButton.get(), cityButton.get(), gettButton.get()};
    // The other two go back to the plain dark fill, so only one button at a time carries the
    // gradient.
    for (ui::Button* b : all) {
        if (b == &sender)
            continue;
        b->setBackgroundImage(nullptr);
        b->setBackgroundColor(kDarkFill);
    }
    sender.setBackgroundImage(TaxiArt("gradientButton"));
    sender.setAlpha(1);
    chosenAgregator = tag;
    // The group must be replaced before refreshPrices, which reads currentPrices. Choosing tag 1,
    // for example, puts the fourth to sixth prices of the server's list on the three class
    // buttons.
    currentPrices = tag == 0 ? pricesForFirst : tag == 1 ? pricesForSecond : pricesForThird;
    refreshPrices();
}

void OrderTaxiViewController::chooseClass(ui::Button& sender)
{
    // Only the border and the stored number change. The prices need no refresh, because all three
    // classes already show theirs for the current aggregator.
    const int tag = sender.tag();
    if (tag < 0 || tag > 2)
        return;
    for (ClassButton* b : {economButton.get(), comfortButton.get(), buisnessButton.get()}) {
        if (b == &sender) {
            b->layer().setBorderWidth(1);
            b->layer().setBorderColor(kRed);
        } else {
            b->layer().setBorderWidth(0);
        }
    }
    chosenClass = tag;
}

void OrderTaxiViewController::valueChangedWithTarget(ui::Switch& sender)
{
    // On means card and stores 0, off means cash and stores 1, the reverse of the switch's own
    // value. orderButtonTapped sends this number as "m" and compares the cost with money for 1 and
    // with moneyCard otherwise, so both places must agree.
    if (sender.isOn()) {
        moneyWayImageView->setImage(TaxiArt("unselectedMoneyView"));
        cardWayImageView->setImage(TaxiArt("selectedCardView"));
        currentWayPay = 0;
    } else {
        moneyWayImageView->setImage(TaxiArt("selectedMoneyView"));
        cardWayImageView->setImage(TaxiArt("unselectedCardView"));
        currentWayPay = 1;
    }
}

std::optional<int64_t> OrderTaxiViewController::tripCost(float d, int64_t price)
{
    // The product is computed in 32-bit floats: a distance of 2.5 at a price of 150 gives 375. A
    // float holds whole numbers exactly only up to 16,777,216, so larger prices may be rounded
    // before they are multiplied.
    const float product = d * static_cast<float>(price);
    // Whole roubles toward zero; a cost beyond what 64 bits hold is no cost.
    if (!std::isfinite(product) || std::fabs(product) >= 9.2e18f)
        return std::nullopt;
    // The check above keeps this conversion defined: 9.2e18 lies just under the 64-bit limit of
    // about 9.223e18, and converting a float beyond the limit has no defined result. The fraction
    // is dropped, so 199.9 becomes 199.
    return static_cast<int64_t>(product);
}

void OrderTaxiViewController::updateDistance()
{
    if (!orderCoords)
        return;
    // The straight line between the passenger and the destination, divided by 1000. Offsets of
    // 3000 and 4000 give 5000, so a distance of 5, and at a price of 120 the trip costs 600.
    const float dx = orderCoords->first - userX, dy = orderCoords->second - userY;
    distance = std::sqrt(dx * dx + dy * dy) / 1000.0f;
}

void OrderTaxiViewController::refreshPrices()
{
    // Prices and buttons are paired by index, so a group of another length is not used and the
    // buttons keep their earlier price and text.
    if (currentPrices.size() != buttons.size() || currentPrices.empty())
        return;
    for (size_t i = 0; i < buttons.size(); ++i) {
        // The button keeps the price per unit of distance and not the total. orderButtonTapped
        // passes it through tripCost again with the same distance, so the sum sent matches the one
        // on show. When tripCost gives no value, a dash stands in for the amount.
        buttons[i]->price = currentPrices[i];
        auto cost = tripCost(distance, currentPrices[i]);
        buttons[i]->priceLabel->setText(cost ? std::to_string(*cost) + " ₽" : "— ₽");
    }
}

void OrderTaxiViewController::didChoosePoint(float x, float y)
{
    // The point has to be stored before refreshAddress, which does nothing while there is no
    // destination. A destination sent by the server takes the same path.
    orderCoords = std::make_pair(x, y);
    refreshAddress();
}

void OrderTaxiViewController::refreshAddress()
{
    if (!orderCoords)
        return;
    // The distance comes first because refreshPrices multiplies by it; the other way round, the
    // buttons would show costs for the previous destination. The order button is enabled last,
    // with the costs already up to date.
    updateDistance();
    changeAdressButton->layer().setBorderWidth(1);
    changeAdressButton->layer().setBorderColor(kRed);
    changeAdressButton->setBackgroundColor(Color::clear());
    changeAdressButton->setTitle(std::string("Изменить"));
    refreshPrices();
    orderButton->setEnabled(true);
    orderButton->setAlpha(1);
}

// The Return key ends editing; the result is whether the field gave up its focus.
bool OrderTaxiViewController::textFieldShouldReturn(ui::TextField& field) { return field.resignFirstResponder(); }

namespace {
// The bytes of a UTF-8 sequence its first byte announces (1 for a stray byte).
size_t Utf8Length(unsigned char lead)
{
    // ASCII letters and continuation bytes both lie below 0xC0 and count as 1. For example, 0x41
    // gives 1, 0xD0 gives 2, 0xE2 gives 3 and 0xF0 gives 4. The result is at least 1, so the loops
    // that advance by it always end.
    return lead < 0xC0 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : lead < 0xF8 ? 4 : 1;
}

// The byte offset `units` UTF-16 units on from byte `from`.
size_t Utf16UnitsToBytes(const std::string& utf8, size_t from, size_t units)
{
    // A four-byte sequence counts as two UTF-16 units, a shorter one as one. In a text with a
    // one-byte letter, a two-byte letter and an emoji, 4 units from the start lead to byte 1 + 2 +
    // 4 = 7.
    size_t at = from;
    while (units > 0 && at < utf8.size()) {
        const size_t n = Utf8Length(static_cast<unsigned char>(utf8[at]));
        // The subtraction is capped because units is unsigned: one remaining unit in front of an
        // emoji would otherwise wrap round to a huge count. Such an offset lands after the whole
        // emoji, so a sequence is not split.
        units -= std::min(units, size_t(n == 4 ? 2 : 1));
        at += n;
    }
    // A sequence cut off at the end of the text announces more bytes than there are, so the offset
    // is held to the text's size.
    return std::min(at, utf8.size());
}
}  // namespace

std::string OrderTaxiViewController::sendableText(const std::string& utf8)
{
    std::string kept;
    size_t at = 0;
    while (at < utf8.size()) {
        const size_t n = Utf8Length(static_cast<unsigned char>(utf8[at]));
        // A longer sequence counts as whole only if all its bytes are present and each one after
        // the first is a continuation byte. For the bytes D0 41 the second fails the test, so D0
        // is tried alone and 41 is then read as a letter of its own.
        bool whole = n > 1 && at + n <= utf8.size();
        for (size_t i = 1; whole && i < n; ++i)
            whole = (static_cast<unsigned char>(utf8[at + i]) & 0xC0) == 0x80;
        const size_t taken = n == 1 || whole ? n : 1;  // a broken sequence loses its first byte
        const std::string_view one(utf8.data() + at, taken);
        // Characters are tested one at a time, so one that has no Windows-1251 form drops out by
        // itself and its neighbours stay: two Cyrillic letters followed by an emoji leave the two
        // letters.
        if (ui::cp1251::canEncode(one))
            kept += one;
        at += taken;
    }
    return kept;
}

bool OrderTaxiViewController::shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                                     const std::string& replacement)
{
    // Returning true lets the field make the edit itself. Below this point the answer is false:
    // either nothing in the input can be sent, or the edit has been made here by hand.
    if (ui::cp1251::canEncode(replacement))
        return true;
    // The field takes the part that can be sent in place of the whole.
    const std::string kept = sendableText(replacement);
    if (kept.empty())
        return false;
    std::string text = field.text();
    // The field gives the range in UTF-16 units, while the string is indexed in bytes. With two
    // Cyrillic letters in the field, location 1 and length 1 become byte 2 and, with the end at
    // byte 4, a length of 2.
    const size_t from = Utf16UnitsToBytes(text, 0, location);
    text.replace(from, Utf16UnitsToBytes(text, from, length) - from, kept);
    field.setText(std::move(text));
    // The new text is already in the field; true would make the field insert the unfiltered
    // replacement as well.
    return false;
}

void OrderTaxiViewController::receiveJSON(const std::string& json)
{
    // The number in "t" chooses the action: 0 is a car found, 1 opens the map and 2 brings a
    // destination. Other numbers are ignored, and each case reads the rest of its own message.
    auto t = T::decode(json);
    if (!t) {
        DebugLog("[Debug]: OrderTaxiViewController: a message without an integer \"t\"\n");
        return;
    }
    switch (t->t) {
    case 0:
        if (auto found = OrderAcceptedJSON::decode(json)) {
            // The search card and the car-found card share searchView, so the old content goes
            // before the new is built; in the reverse order clearCard would take the new card
            // down. closeView also sends -1 and makes the form react again.
            closeView();
            showCarFound(*found);
        }
        break;
    case 1: {
        auto map = std::make_shared<OrderTaxiMapViewController>();
        // shared_from_this gives a pointer to a base type, hence the cast. It works only while the
        // screen itself is held by a shared pointer.
        map->delegate = std::dynamic_pointer_cast<OrderTaxiViewController>(shared_from_this());
        ShowChildScreen(*this, map, false);
        this->map = map;
        break;
    }
    case 2:
        try {
            auto o = codable::Object::parse(json);
            float x = 0, y = 0;
            o.get("x", x);
            o.get("y", y);
            // An infinite or NaN coordinate would pass through updateDistance into every cost. The
            // break leaves the switch with the previous destination and its prices untouched.
            if (!std::isfinite(x) || !std::isfinite(y)) {
                DebugLog("[Debug]: OrderTaxiViewController: a destination out of range\n");
                break;
            }
            orderCoords = std::make_pair(x, y);
            refreshAddress();
        } catch (const codable::DecodingError& e) {
            DebugLog("[Debug]: OrderTaxiViewController: %s\n", e.what());
        }
        break;
    default:
        break;
    }
}

// ---- 4. ordering, searching, the car found, closing ----

bool OrderTaxiViewController::closing() const { return GUIManager::shared().isClosing(guiId); }

bool OrderTaxiViewController::send(const std::string& json)
{
    // Once the interface is closing nothing more is sent, and the false result tells
    // orderButtonTapped to leave the form as it is.
    if (closing())
        return false;
    return PostJsonToGame(guiId, json);
}

// For messages that carry nothing but the number: 1 cancels a search, -1 closes the found card, 2
// asks to change the address. The result is dropped, so the callers go on whether or not the
// message went out.
void OrderTaxiViewController::sendT(int64_t t) { send(T{t}.encode()); }

namespace {
// A 32-bit float as the platform's encoder writes it: its shortest decimal form.
double TaxiFloatForJson(float v)
{
    // Widening a float directly shows its binary error: 0.1f would be written as
    // 0.10000000149011612. The shortest text is "0.1", and reading that back gives the double that
    // prints as 0.1.
    char text[32];
    // to_chars adds no terminating zero, but strtod needs one, so it is written by hand at the end
    // of the text. The shortest form of a float is far below 32 characters, which leaves room for
    // it.
    auto r = std::to_chars(text, text + sizeof text, v);
    *r.ptr = '\0';
    return std::strtod(text, nullptr);
}
}  // namespace

void OrderTaxiViewController::orderButtonTapped()
{
    // Without a destination there is neither a point to send nor a distance for the cost. The
    // button is disabled in that state too, but this check does not rely on it.
    if (!orderCoords)
        return;
    if (chosenClass < 0 || chosenClass >= static_cast<int64_t>(buttons.size()))
        return;
    // The sum is worked out again from the distance and the chosen button's price, and not read
    // from its caption.
    auto cost = tripCost(distance, buttons[static_cast<size_t>(chosenClass)]->price);
    if (!cost) {
        DebugLog("[Debug]: OrderTaxiViewController: the trip cost is out of range; no order sent\n");
        return;
    }
    // "a" is the aggregator, "p" the class, "m" the way of paying and "ma" the whole cost. The
    // numbers come straight from the button tags and the switch, so renumbering any of those
    // changes what the server receives.
    codable::Writer w;
    w.set("t", 0)
        .set("x", TaxiFloatForJson(orderCoords->first))
        .set("y", TaxiFloatForJson(orderCoords->second))
        .set("a", chosenAgregator)
        .set("p", chosenClass)
        .set("m", currentWayPay)
        .set("ma", *cost)
        .set("co", commentTextField->text());
    // A comment without a Windows-1251 form (set in code: typing refuses such characters)
    // is not sent (one log line); the form stays.
    if (!send(w.str()))
        return;
    // The balance is looked at after the message has gone. With a cost of 600, cash chosen and 500
    // in money, the order is still sent, but the form stays open and no search card appears.
    const int64_t balance = currentWayPay == 1 ? money : moneyCard;
    if (balance >= *cost) {
        // The form stops reacting while the search card lies over it; closeSearchView and
        // closeView turn it on again.
        setFormEnabled(false);
        showSearchView();
    }
}

void OrderTaxiViewController::clearCard()
{
    blurView->removeFromSuperview();
    // A separate list is walked because removing a view changes searchView's own. It also keeps
    // the views alive until the function ends.
    const std::vector<std::shared_ptr<ui::View>> inside = searchView->subviews();
    for (const auto& v : inside)
        v->removeFromSuperview();
    searchView->removeFromSuperview();
    // Both lists hold plain pointers. The card's titles have no owner but the card once it is
    // built, so an entry left in cardCaptions_ would point to a destroyed label at the next layout
    // pass. The three driver labels are members and survive to be used again.
    foundLines_.clear();
    cardCaptions_.clear();
}

void OrderTaxiViewController::showSearchView()
{
    ui::View& root = view();
    // The same condition as the Compact layout. Only there do the card's captions follow the small
    // caption size; elsewhere they stay at 12.5.
    const bool small = view().traitCollection().vertical == ui::SizeClass::Compact &&
                       view().traitCollection().horizontal == ui::SizeClass::Compact;
    // searchView is one lasting container, filled anew for each card. It joins the root view
    // before the constraints below, which tie it to the root.
    root.addSubview(searchView);
    auto cancel = Named(IconButton("cancelSearchButton"), "cancelSearchButton");
    const double size = small ? SmallCaptionSize(root) : 12.5;
    auto first = Named(PlainLabel("Идет поиск такси...", small ? "Montserrat-Bold" : "MullerRegular", size),
                       "searchTitleLabel");
    first->setTextColor(Color::rgb(191, 191, 191));
    auto second = Named(BoldLabel("Пожалуйста, подождите", size, Color::white()), "searchWaitLabel");
    if (small)
        cardCaptions_ = {first.get(), second.get()};
    second->setTextAlignment(ui::TextAlignment::Center);
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{cancel, first, second})
        searchView->addSubview(v);
    ui::View& card = *searchView;
    ui::LayoutConstraint::activate({
        card.centerXAnchor().equalTo(root.centerXAnchor()),
        card.centerYAnchor().equalTo(root.centerYAnchor()),
        card.widthAnchor().equalTo(root.widthAnchor(), 0.2609375, 0),
        card.heightAnchor().equalTo(root.heightAnchor(), 0.2645833, 0),
        cancel->topAnchor().equalTo(card.topAnchor(), 11.5),
        cancel->trailingAnchor().equalTo(card.trailingAnchor(), -18.5),
        cancel->widthAnchor().equalTo(root.widthAnchor(), 0.0104167, 0),
        cancel->heightAnchor().equalTo(root.heightAnchor(), 0.0208333, 0),
        first->centerXAnchor().equalTo(card.centerXAnchor()),
        first->topAnchor().equalTo(card.topAnchor(), 32.5),
        // The two lines take the card's width within its margins.
        first->widthAnchor().equalTo(card.widthAnchor(), 1, -28),
        first->heightAnchor().equalTo(root.heightAnchor(), 0.0260417, 0),
        second->centerXAnchor().equalTo(card.centerXAnchor()),
        second->topAnchor().equalTo(first->topAnchor(), 22),
        second->widthAnchor().equalTo(card.widthAnchor(), 1, -28),
        second->heightAnchor().equalTo(root.heightAnchor(), 0.0260417, 0),
    });
    // Cancelling a search goes through closeSearchView, which sends 1. The cross on the car-found
    // card looks the same but calls closeView, which sends -1.
    cancel->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeSearchView(); });
}

void OrderTaxiViewController::closeSearchView()
{
    // Tells the server that the passenger gave up the search, then makes the form usable again.
    // The destination, class and aggregator stay chosen, so the order can be repeated at once.
    sendT(1);
    setFormEnabled(true);
    clearCard();
}

void OrderTaxiViewController::closeView()
{
    // Runs when the passenger closes the found card and also from receiveJSON just before that
    // card is built, so the -1 goes out in both cases.
    sendT(-1);
    setFormEnabled(true);
    clearCard();
}

void OrderTaxiViewController::showCarFound(const OrderAcceptedJSON& found)
{
    DebugLog("[Debug]: data taxi is a car found\n");
    // Builds one line with a plain caption and a bold value, both at the card's full size.
    // viewDidLayoutSubviews then fits the three lines together, so a long car name also makes the
    // name and phone smaller.
    auto line = [](const char* caption, const std::string& value) {
        ui::AttributedString s(caption, ui::TextAttributes(kFoundCaptionFont, Color::white()));
        s.append(value, ui::TextAttributes(ui::Font::named("Montserrat-Bold", kFoundCaptionFont.size), Color::white()));
        return s;
    };
    foundLines_ = {{nameDriverLabel.get(), line("Имя: ", found.n)},
                   {phoneDriverLabel.get(), line("Телефон: ", found.nu)},
                   {carDriverLabel.get(), line("Авто: ", found.a)}};
    for (const ui::OneSizeText& c : foundLines_)
        c.label->setAttributedText(c.text);
    ui::View& root = view();
    const bool small = root.traitCollection().vertical == ui::SizeClass::Compact &&
                       root.traitCollection().horizontal == ui::SizeClass::Compact;
    // blurView goes in first, so that it covers the form and lies under the card.
    root.addSubview(blurView);
    root.addSubview(searchView);
    auto title = Named(BoldLabel("Автомобиль найден", small ? SmallCaptionSize(root) : 12.5, Color::white()),
                       "foundTitleLabel");
    if (small)
        cardCaptions_ = {title.get()};
    title->setTextAlignment(ui::TextAlignment::Center);
    auto cancel = Named(IconButton("cancelSearchButton"), "cancelSearchButton");
    auto separator = Named(ui::make<ui::ImageView>(TaxiArt("line")), "foundLineView");
    for (const std::shared_ptr<ui::View>& v : std::initializer_list<std::shared_ptr<ui::View>>{
             title, cancel, separator, nameDriverLabel, phoneDriverLabel, carDriverLabel})
        searchView->addSubview(v);
    ui::View& card = *searchView;
    // The title keeps its width clear of the cancel cross, leaving the middle if it must.
    auto titleWidth = title->widthAnchor().equalTo(card.widthAnchor(), 1, -50);
    titleWidth->setPriority(750);
    titleWidth->setActive(true);
    // The width has priority 750 and the centring 700, so the title moves aside before it narrows.
    // In a window 640 wide the card is 167 and the title wants 117. Centred, it would end at 142,
    // but it must stop 8 points before the cross, at about 134, so it sits some 8 points left of
    // the middle at full width.
    auto titleMiddle = title->centerXAnchor().equalTo(card.centerXAnchor());
    titleMiddle->setPriority(700);
    titleMiddle->setActive(true);
    // blurView takes the size of padView, so it hides the form's panel and leaves the rest of the
    // window uncovered.
    ui::LayoutConstraint::activate({
        blurView->centerXAnchor().equalTo(root.centerXAnchor()),
        blurView->centerYAnchor().equalTo(root.centerYAnchor()),
        blurView->widthAnchor().equalTo(padView->widthAnchor()),
        blurView->heightAnchor().equalTo(padView->heightAnchor()),
        card.centerXAnchor().equalTo(root.centerXAnchor()),
        card.centerYAnchor().equalTo(root.centerYAnchor()),
        card.widthAnchor().equalTo(root.widthAnchor(), 0.2609375, 0),
        card.heightAnchor().equalTo(root.heightAnchor(), 0.2645833, 0),
        title->leadingAnchor().greaterThanOrEqualTo(card.leadingAnchor(), 12),
        title->topAnchor().equalTo(card.topAnchor(), small ? 12 : 17),
        title->trailingAnchor().lessThanOrEqualTo(cancel->leadingAnchor(), -8),
        title->heightAnchor().equalTo(root.heightAnchor(), 0.0260417, 0),
        cancel->topAnchor().equalTo(card.topAnchor(), 11.5),
        cancel->trailingAnchor().equalTo(card.trailingAnchor(), -18.5),
        cancel->widthAnchor().equalTo(root.widthAnchor(), 0.0104167, 0),
        cancel->heightAnchor().equalTo(root.heightAnchor(), 0.0208333, 0),
        separator->centerXAnchor().equalTo(card.centerXAnchor()),
        separator->topAnchor().equalTo(title->bottomAnchor(), 9.5),
        separator->widthAnchor().equalTo(root.widthAnchor(), 0.221875, 0),
        separator->heightAnchor().equalToConstant(1),
        nameDriverLabel->leadingAnchor().equalTo(card.leadingAnchor(), 28.5),
        nameDriverLabel->topAnchor().equalTo(separator->bottomAnchor(), 15),
        phoneDriverLabel->leadingAnchor().equalTo(nameDriverLabel->leadingAnchor()),
        phoneDriverLabel->topAnchor().equalTo(nameDriverLabel->bottomAnchor(), 6.5),
        carDriverLabel->leadingAnchor().equalTo(nameDriverLabel->leadingAnchor()),
        carDriverLabel->topAnchor().equalTo(phoneDriverLabel->bottomAnchor(), 6.5),
    });
    // The list above gives these labels only their positions. An equal width and height for the
    // three keeps the column even and gives the shared font size the same room in each.
    for (ui::Label* l : {nameDriverLabel.get(), phoneDriverLabel.get(), carDriverLabel.get()})
        ui::LayoutConstraint::activate({l->widthAnchor().equalTo(root.widthAnchor(), 0.1979167, 0),
                                        l->heightAnchor().equalTo(root.heightAnchor(), 0.0260417, 0)});
    cancel->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeView(); });
}

void OrderTaxiViewController::setFormEnabled(bool enabled)
{
    // Only interaction is switched, not the enabled state, so turning the form on again does not
    // unlock an order button that still has no destination. The close button and the comment field
    // are left out and keep working under a card.
    for (ui::View* v : std::initializer_list<ui::View*>{
             changeAdressButton.get(), orderButton.get(), economButton.get(), comfortButton.get(),
             buisnessButton.get(), yandexButton.get(), cityButton.get(), gettButton.get(), chooseWaySwitch.get()})
        v->setUserInteractionEnabled(enabled);
}

void OrderTaxiViewController::changeButtonTapped()
{
    // A second tap while the screen is closing would otherwise repeat the steps below.
    if (closing())
        return;
    changeAdressButton->layer().setBorderWidth(1);
    changeAdressButton->layer().setBorderColor(kRed);
    changeAdressButton->setBackgroundColor(Color::clear());
    changeAdressButton->setTitle(std::string("Изменить"));
    // The message must go out before closeInterface, because send refuses once the interface is
    // closing.
    sendT(2);
    GUIManager::shared().closeInterface(guiId);
}

// Closes the screen without a message of its own, unlike changeButtonTapped, which first tells the
// server why.
void OrderTaxiViewController::closeViewTaxi() { GUIManager::shared().closeInterface(guiId); }
