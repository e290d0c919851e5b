// The second advert editor's views: 1. creation and fixed look  2. the controls' actions
// 3. the two lists  4. the sections' layouts by size class.
// The screen's state and choices are SmiViewController.cpp.
#include "app/screens/news_editor/SmiViewController.h"

#include <algorithm>
#include <cmath>

#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMILook.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Layout.h"
#include "platform/ui/OneSize.h"

namespace newseditor {

using ui::Color;
using ui::Font;
using ui::TextAlignment;

namespace {

using namespace smieditor;

std::shared_ptr<ui::Button> MakeTextButton(const char* title, Color background)
{
    auto b = MakeTitledButton(title);
    b->setBackgroundColor(background);
    return b;
}

}  // namespace

// ---- 1. creation and fixed look ----

SmiViewController::SmiViewController(const std::string& json)
    : topView(Placed(std::make_shared<ui::View>())),
      countAdtLabel(MakeLabel("", "MullerBold", 17.5, TextAlignment::Center, true)),
      adtLabel(MakeLabel("в очереди", "MullerRegular", 15, TextAlignment::Center, true)),
      primaryLabel(MakeLabel("НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:", "MullerBold", 17.5, TextAlignment::Left, true)),
      lineBreakTopView(MakeDivider()),
      primaryTextLabel(Placed(std::make_shared<ui::Label>())),
      editedAdtButton(Placed(std::make_shared<ui::Button>())),
      handEditAdtTextField(Placed(std::make_shared<ui::TextField>())),
      sendButton(MakeTextButton("ОТПРАВИТЬ", kAccent)),
      cancelButton(MakeTextButton("ОТМЕНА", kSlate)),
      adtView(Placed(std::make_shared<ui::View>())),
      continueButton(MakeTextButton("ДАЛЕЕ", kAccent)),
      typeAdtLabel(MakeLabel("Тип объявления:", "MullerBold", 15, TextAlignment::Center, true)),
      typeGoodsLabel(MakeLabel("Тип имущества:", "MullerBold", 15, TextAlignment::Center, true)),
      someLabel(MakeLabel("", "MullerBold", 15, TextAlignment::Center, true)),
      costLabel(MakeLabel("Стоимость товара или услуги:", "MullerBold", 15, TextAlignment::Center, true)),
      firstLineView(MakeDivider()),
      secondLineView(MakeDivider()),
      thirdLineView(MakeDivider()),
      totalCostTextField(Placed(std::make_shared<ui::TextField>())),
      rublesLabel(MakeLabel("рублей", "MullerRegular", 15, TextAlignment::Natural, false, Color::rgb(147, 158, 189))),
      buyLabel(MakeLabel("Куплю", "MullerRegular", smieditor::kKindCaptionSize, TextAlignment::Natural, true)),
      sellLabel(MakeLabel("Продам", "MullerRegular", smieditor::kKindCaptionSize, TextAlignment::Natural, true)),
      tradeLabel(MakeLabel("Собеседования", "MullerRegular", smieditor::kKindCaptionSize, TextAlignment::Natural, true)),
      buySwitch(MakeTypeSwitch(0)),
      sellSwitch(MakeTypeSwitch(1)),
      tradeSwitch(MakeTypeSwitch(2)),
      firstTable(MakeList<smieditor::SMITableCell>()),
      secondTable(MakeList<smieditor::SMITableCell>()),
      backButton(Placed(std::make_shared<ui::Button>())),
      captionColumns_(smieditor::JoinCaptionColumns({buyLabel, sellLabel, tradeLabel}, {firstTable, secondTable}))
{
    // All the views exist by this point. captionColumns_ is declared after the labels and tables
    // in the class, and members are built in declaration order, so it was given finished objects;
    // moving its declaration above them would hand it empty pointers.
    dismissTouches = true;
    // send() passes this id along with each message, so it is set before anything can be sent.
    guiId = GUIManager::GUIID::DIALOG_SMI_EDITOR;
    std::string error;
    // A failed decode leaves `queue` at 0 and `startAd` empty, the defaults from the class, and
    // viewDidLoad shows those.
    data = SmiJSON::decode(json, &error);
    if (data) {
        queue = data->a;
        startAd = data->d;
    } else {
        // The form still opens, with an empty queue and nothing to check.
        DebugLog("[SMIEditor] opening message: %s\n", error.c_str());
    }

    countAdtLabel->setBackgroundColor(kAccent);
    countAdtLabel->layer().setCornerRadius(7.5);
    // The radius rounds the label's background; clipping keeps the content inside the rounded
    // shape as well. The same pair is used for the other rounded views here.
    countAdtLabel->setClipsToBounds(true);
    Wrapping(*primaryLabel);
    primaryTextLabel->setTextColor(Color::white());
    primaryTextLabel->setTextAlignment(TextAlignment::Left);
    Wrapping(*primaryTextLabel);
    // A long advert takes a smaller size, no smaller than readable, before it is cut; a
    // long queue count likewise.
    primaryTextLabel->setAdjustsFontSizeToFitWidth(true);
    editedAdtButton->setBackgroundColor(kSteel);
    editedAdtButton->setImage(ui::Image::named("next"));
    // The scale is put on the image view's layer, so the arrow shrinks while the button keeps its
    // full background and touch area. The compact layout replaces it with 0.45.
    editedAdtButton->imageView().layer().setAffineTransform(ui::AffineTransform::scale(0.6, 0.6));
    editedAdtButton->layer().setCornerRadius(7.5);
    editedAdtButton->setClipsToBounds(true);

    auto& manual = *handEditAdtTextField;
    manual.setBackgroundColor(kSlate);
    manual.setTextColor(Color{0.541, 0.573, 0.667, 1});
    manual.setTextAlignment(TextAlignment::Center);
    manual.layer().setCornerRadius(7.5);
    manual.setClipsToBounds(true);
    manual.setAttributedPlaceholder(
        PlaceholderText("Нажмите для ручного редактирования объявления", kPlaceholderInk, "MullerRegular", 15));
    // A narrow window's field: the placeholder shrinks to its width, an inner margin inside
    // its edges.
    manual.textInsets = {0, kFieldTextMargin, 0, kFieldTextMargin};
    manual.setAdjustsFontSizeToFitWidth(true);

    adtView->layer().setCornerRadius(7.5);
    adtView->setClipsToBounds(true);
    // The title reads bottom to top, along the button's height: no side margins.
    continueButton->setContentEdgeInsets({});
    continueButton->titleLabel().setAdjustsFontSizeToFitWidth(true);
    // Minus pi/2 is a quarter turn counterclockwise, which stands the title on its side so that it
    // can run along the tall, narrow tab.
    continueButton->titleLabel().layer().setAffineTransform(ui::AffineTransform::rotation(-M_PI / 2));
    continueButton->setContentVerticalAlignment(ui::ContentVerticalAlignment::Fill);
    // Only the two left corners are rounded, since the right side lies on the edge of the screen.
    continueButton->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    Wrapping(*costLabel, 2);

    auto& cost = *totalCostTextField;
    // The number pad only suggests digits: pasted text or a hardware keyboard can still bring
    // letters, and shouldChangeCharacters is what refuses them.
    cost.keyboardType = ui::KeyboardType::NumberPad;
    cost.setBackgroundColor(kAmber);
    cost.setTextColor(Color::black());
    cost.setTextAlignment(TextAlignment::Center);
    cost.layer().setCornerRadius(10);
    cost.setClipsToBounds(true);
    cost.setAttributedPlaceholder(PlaceholderText("Введите сумму", Color::black(), "MullerBold", 15));

    backButton->setBackgroundColor(Color::white(1.0 / 3));
    backButton->setImage(ui::Image::named("backButton"));
    backButton->layer().setCornerRadius(7.5);
    backButton->setClipsToBounds(true);
}

// ---- 2. the controls' actions ----

void SmiViewController::wireControls()
{
    // Actions hold the screen weakly: the views may outlive it.
    std::weak_ptr<void> self = weak_from_this();
    // The lambda captures a plain `this`, so the weak pointer given as the target is what ties the
    // action to the screen's life. It comes from weak_from_this(), which is still empty in a
    // constructor; that is why wiring waits for viewDidLoad.
    auto wire = [&](ui::Control& c, unsigned events, void (SmiViewController::*action)()) {
        c.addTarget(self, events, [this, action](ui::Control&) { (this->*action)(); });
    };
    wire(*editedAdtButton, ui::kTouchUpInside, &SmiViewController::showEditedAdt);
    wire(*sendButton, ui::kTouchUpInside, &SmiViewController::sendTouch);
    wire(*cancelButton, ui::kTouchUpInside, &SmiViewController::cancelAllTouch);
    wire(*continueButton, ui::kTouchUpInside, &SmiViewController::continueTouch);
    // The price enters the advert when the field is left, not with each digit typed.
    wire(*totalCostTextField, ui::kEditingDidEnd, &SmiViewController::addPrice);
    // The three kinds share one handler, which tells them apart by the tags 0, 1 and 2 given at
    // creation. The cast to Switch holds because this action is attached to switches alone.
    for (auto* s : {buySwitch.get(), sellSwitch.get(), tradeSwitch.get()})
        s->addTarget(self, ui::kValueChanged,
                     [this](ui::Control& c) { firstValueChangedWithTarget(static_cast<ui::Switch&>(c)); });
}

// ---- 3. the two lists ----

SmiViewController::Variant SmiViewController::VariantFor(const ui::TraitCollection& traits)
{
    // Height decides first. A regular height gives Regular whatever the width; with a compact
    // height, a compact width gives Compact and a regular width gives Wide.
    if (traits.vertical != ui::SizeClass::Compact)
        return Variant::Regular;
    return traits.horizontal == ui::SizeClass::Compact ? Variant::Compact : Variant::Wide;
}

int SmiViewController::numberOfRows(ui::TableView& table, int)
{
    // The first list reads the catalogue directly, while the second shows whatever `array` holds.
    // Code that changes accessSale or `array` has to reload the matching list, or the rows on
    // screen and the data behind them will differ.
    if (&table == firstTable.get()) {
        const auto* list = categories();
        return list ? static_cast<int>(list->size()) : 0;
    }
    return static_cast<int>(array.size());
}

std::shared_ptr<ui::TableViewCell> SmiViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    // A cell may come back from an earlier row, so its colours, font, text and switch are all set
    // again below. If the dequeue gives nothing of the expected type, a plain empty cell is
    // returned rather than null.
    auto cell = std::dynamic_pointer_cast<smieditor::SMITableCell>(
        table.dequeueReusableCell(smieditor::SMITableCell::kReuseIdentifier, indexPath));
    if (!cell)
        return std::make_shared<ui::TableViewCell>();
    const int r = indexPath.row;
    cell->setBackgroundColor(Color::clear());
    cell->textLabel().setTextColor(Color::white());
    cell->textLabel().setTextAlignment(TextAlignment::Natural);
    // A narrow column beside the switch: the list draws its captions at one size that fits.
    cell->textLabel().setFont(Font::named("MullerRegular", smieditor::ListCaptionSize(view().traitCollection())));

    // Every row gets a new switch; the earlier ones stay in `switches` for the exclusion.
    auto s = MakeTypeSwitch(r);
    // The cell places its accessory view by frame, not by constraints, so the switch has to accept
    // a frame here, unlike the type switches in the form.
    s->setTranslatesAutoresizingMaskIntoConstraints(true);
    std::weak_ptr<void> self = weak_from_this();
    // Each row switch gets two actions for the same event: this one keeps the other rows blocked
    // while it is on, and the one added below records the choice.
    s->addTarget(self, ui::kValueChanged, [this](ui::Control& c) { switchChanged(static_cast<ui::Switch&>(c)); });
    switches.push_back(s);
    std::string text;
    if (&table == firstTable.get()) {
        const auto* list = categories();
        // Row numbers are checked against the current data. A row the catalogue does not have gets
        // an empty caption instead of a read past the end.
        if (const auto* c = list && r >= 0 && static_cast<size_t>(r) < list->size() ? &(*list)[r] : nullptr)
            text = c->title;
        // The switch's tag is the row number, and it becomes secondBlockIndex. Row 3 of this list
        // is therefore kVehicles and row 5 kAccessories.
        s->addTarget(self, ui::kValueChanged,
                     [this](ui::Control& c) { secondValueChangedWithTarget(static_cast<ui::Switch&>(c)); });
    } else {
        if (r >= 0 && static_cast<size_t>(r) < array.size())
            text = array[r];
        // Here the tag is a position in the rows now on show, so its meaning depends on which list
        // `array` was filled from.
        s->addTarget(self, ui::kValueChanged,
                     [this](ui::Control& c) { thirdValueChangedWithTarget(static_cast<ui::Switch&>(c)); });
    }
    cell->textLabel().setText(text);
    cell->setAccessoryView(s);
    return cell;
}

// ---- 4. the sections' layouts ----

void SmiViewController::layoutTopBlock()
{
    ui::View& root = view();
    const Variant v = variant();
    const bool compact = v == Variant::Compact;
    // T is the top bar's share of the screen's height, F the manual field's, and B the field's
    // distance from the bottom, negative because it is measured upwards. On a screen 400 points
    // high, 0.18125 gives a bar of 72.5 points and 0.11145833 a field of about 44.6.
    const double T = v == Variant::Regular ? 0.15 : 0.18125;
    const double F = v == Variant::Regular ? 0.08 : 0.11145833;
    const double B = v == Variant::Regular ? -20 : -25;
    // Views are added before the constraints that name them are activated. topView goes first so
    // that it lies behind the badge, the labels and the button standing on it.
    for (auto* x : std::initializer_list<ui::View*>{topView.get(), countAdtLabel.get(), adtLabel.get(), primaryLabel.get(),
                                                    lineBreakTopView.get(), editedAdtButton.get(), primaryTextLabel.get(),
                                                    handEditAdtTextField.get(), sendButton.get(), cancelButton.get()})
        root.addSubview(x->shared_from_this());
    // Sizes are mostly shares of the root view, with fixed gaps between them. On a width of 800
    // the badge runs from 29.5 to about 90.3, the heading from 133.3 to 333.3, and the divider
    // stands at 358.8. Moving any of these also moves the second divider of the panel below,
    // except in the wide layout, because it is centred on this one.
    std::vector<ui::ConstraintRef> c = {
        topView->leadingAnchor().equalTo(root.leadingAnchor()),
        topView->trailingAnchor().equalTo(root.trailingAnchor()),
        topView->topAnchor().equalTo(root.topAnchor()),
        topView->heightAnchor().equalTo(root.heightAnchor(), T, 0),
        countAdtLabel->leadingAnchor().equalTo(root.leadingAnchor(), 29.5),
        countAdtLabel->topAnchor().equalTo(root.topAnchor(), compact ? 15 : 20.5),
        countAdtLabel->widthAnchor().equalTo(root.widthAnchor(), 0.07604167, 0),
        countAdtLabel->heightAnchor().equalTo(root.heightAnchor(), 0.07145833, 0),
        adtLabel->leadingAnchor().equalTo(countAdtLabel->leadingAnchor()),
        adtLabel->topAnchor().equalTo(countAdtLabel->bottomAnchor(), 3),
        adtLabel->widthAnchor().equalTo(countAdtLabel->widthAnchor()),
        adtLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0),
        primaryLabel->leadingAnchor().equalTo(countAdtLabel->trailingAnchor(), 43),
        primaryLabel->topAnchor().equalTo(root.topAnchor(), compact ? 15 : 23),
        primaryLabel->widthAnchor().equalTo(root.widthAnchor(), 0.25, 0),
        primaryLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0958333, 0),
        lineBreakTopView->leadingAnchor().equalTo(primaryLabel->trailingAnchor(), 25.5),
        lineBreakTopView->centerYAnchor().equalTo(topView->centerYAnchor()),
        lineBreakTopView->widthAnchor().equalToConstant(1),
        lineBreakTopView->heightAnchor().equalTo(root.heightAnchor(), 0.1333333333, 0),
        editedAdtButton->trailingAnchor().equalTo(root.trailingAnchor(), compact ? -10 : -25),
        editedAdtButton->centerYAnchor().equalTo(topView->centerYAnchor()),
        editedAdtButton->widthAnchor().equalTo(root.widthAnchor(), 0.06197917, 0),
        editedAdtButton->heightAnchor().equalTo(root.heightAnchor(), 0.08854167, 0),
        primaryTextLabel->leadingAnchor().equalTo(lineBreakTopView->trailingAnchor(), compact ? 10 : 19.5),
        primaryTextLabel->centerYAnchor().equalTo(topView->centerYAnchor()),
        primaryTextLabel->heightAnchor().equalTo(root.heightAnchor(), 0.10875, 0),
        handEditAdtTextField->leadingAnchor().equalTo(root.leadingAnchor(), 29.5),
        handEditAdtTextField->bottomAnchor().equalTo(root.bottomAnchor(), B),
        handEditAdtTextField->widthAnchor().equalTo(root.widthAnchor(), 0.51666667, 0),
        handEditAdtTextField->heightAnchor().equalTo(root.heightAnchor(), F, 0),
        sendButton->leadingAnchor().equalTo(handEditAdtTextField->trailingAnchor(), 17.5),
        sendButton->centerYAnchor().equalTo(handEditAdtTextField->centerYAnchor()),
        sendButton->heightAnchor().equalTo(handEditAdtTextField->heightAnchor()),
        cancelButton->trailingAnchor().equalTo(root.trailingAnchor(), -25),
        cancelButton->centerYAnchor().equalTo(sendButton->centerYAnchor()),
        cancelButton->widthAnchor().equalTo(sendButton->widthAnchor()),
        cancelButton->heightAnchor().equalTo(sendButton->heightAnchor()),
    };
    if (compact) {
        primaryLabel->setFont(Font::named("MullerBold", 14));
        editedAdtButton->imageView().layer().setAffineTransform(ui::AffineTransform::scale(0.45, 0.45));
        // In the compact layout the advert takes all the room between the divider and the edit
        // button, instead of a fixed share of the width.
        c.push_back(primaryTextLabel->trailingAnchor().equalTo(editedAdtButton->leadingAnchor(), -10));
        primaryTextLabel->setFont(Font::named("MullerRegular", 11));
        handEditAdtTextField->setAttributedPlaceholder(
            PlaceholderText("Нажмите для ручного редактирования объявления", kPlaceholderInk, "MullerRegular", 11));
        // The two buttons split what the manual field leaves, as the list above makes them equally
        // wide. On a width of 667 the send button starts at about 391.6 and the cancel button ends
        // at 642; less the gap of 20, each gets about 115 points.
        c.push_back(sendButton->trailingAnchor().equalTo(cancelButton->leadingAnchor(), -20));
        sendButton->titleLabel().setFont(Font::named("MullerBold", 13));
        cancelButton->titleLabel().setFont(Font::named("MullerBold", 13));
    } else {
        // With more room the widths are fixed shares, and the gap between the buttons is what
        // remains. On a width of 1024 the send button is about 198 points wide and ends near 774,
        // and the cancel button starts near 801.
        c.push_back(primaryTextLabel->widthAnchor().equalTo(root.widthAnchor(), 0.4390625, 0));
        c.push_back(sendButton->widthAnchor().equalTo(root.widthAnchor(), 0.19322917, 0));
    }
    ui::LayoutConstraint::activate(c);
}

void SmiViewController::layoutAdvertFrame()
{
    ui::View& root = view();
    const Variant v = variant();
    const bool wide = v == Variant::Wide;
    // C is the tab's share of the width, and L the distance from the panel's left edge to the
    // first divider. That distance is also the room for the type column, so the compact layout
    // narrows it from 174.5 to 120 points.
    const double C = v == Variant::Compact ? 0.06 : 0.04947917;
    const double L = v == Variant::Compact ? 120 : 174.5;
    for (auto* x : std::initializer_list<ui::View*>{adtView.get(), continueButton.get(), firstLineView.get(),
                                                    secondLineView.get(), thirdLineView.get()})
        root.addSubview(x->shared_from_this());
    // The three dividers are more than decoration: both lists and several headings are anchored to
    // them, so moving a divider resizes the columns beside it. The wide layout centres the second
    // one on the screen, while the other two line it up with the divider in the top bar.
    std::vector<ui::ConstraintRef> c = {
        adtView->leadingAnchor().equalTo(root.leadingAnchor(), 29.5),
        adtView->trailingAnchor().equalTo(root.trailingAnchor(), -25),
        adtView->topAnchor().equalTo(topView->bottomAnchor(), 26.5),
        // In the phone layouts the panel ends where the manual field begins (as the first
        // editor's does): a wide phone is as low as a phone, and its property list shows as
        // many rows.
        v != Variant::Regular ? adtView->bottomAnchor().equalTo(handEditAdtTextField->topAnchor())
                              : adtView->bottomAnchor().equalTo(root.bottomAnchor(), -150),
        // The tab hangs off the right edge: its 6 points past it are left out and its right
        // corners square, so that all of it stands on the screen and it looks the same.
        continueButton->trailingAnchor().equalTo(root.trailingAnchor()),
        continueButton->centerYAnchor().equalTo(root.centerYAnchor()),
        // At least wide enough for its turned title at the least readable size.
        continueButton->widthAnchor().greaterThanOrEqualToConstant(36),
        continueButton->heightAnchor().equalTo(root.heightAnchor(), 0.283333333, 0),
        firstLineView->leadingAnchor().equalTo(adtView->leadingAnchor(), L),
        wide ? secondLineView->centerXAnchor().equalTo(root.centerXAnchor())
             : secondLineView->centerXAnchor().equalTo(lineBreakTopView->centerXAnchor()),
        wide ? thirdLineView->trailingAnchor().equalTo(adtView->trailingAnchor(), -178.5)
             : thirdLineView->trailingAnchor().equalTo(sendButton->trailingAnchor()),
    };
    auto tabWidth = continueButton->widthAnchor().equalTo(root.widthAnchor(), C, -6);
    // One step below required, so the minimum of 36 points can win without a conflict. On a width
    // of 667 the compact share gives 0.06 * 667 - 6, about 34, and the tab becomes 36; on 1024 the
    // regular share gives about 44.7 and stands.
    tabWidth->setPriority(999);
    c.push_back(tabWidth);
    // The dividers share their top and height. The height is a share of the root view and not of
    // the panel, so a change to the panel's bottom edge does not stretch them.
    for (auto* line : {firstLineView.get(), secondLineView.get(), thirdLineView.get()})
        c.insert(c.end(), {line->topAnchor().equalTo(adtView->topAnchor(), 16.5), line->widthAnchor().equalToConstant(1),
                           line->heightAnchor().equalTo(root.heightAnchor(), 0.46041667, 0)});
    ui::LayoutConstraint::activate(c);
}

void SmiViewController::layoutTypeBlock()
{
    ui::View& root = view();
    const Variant v = variant();
    const bool compact = v == Variant::Compact, regular = v == Variant::Regular;
    // Only the compact layout fills these two again. In the others kindSwitch_ stays empty, which
    // is how viewWillLayoutSubviews knows it has nothing to adjust.
    kindRoom_.clear();
    kindSwitch_.reset();
    for (auto* x : std::initializer_list<ui::View*>{typeAdtLabel.get(), buyLabel.get(), sellLabel.get(), tradeLabel.get(),
                                                    buySwitch.get(), sellSwitch.get(), tradeSwitch.get()})
        root.addSubview(x->shared_from_this());
    std::vector<ui::ConstraintRef> c = {
        typeAdtLabel->topAnchor().equalTo(adtView->topAnchor(), 25),
        typeAdtLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0),
    };
    // In the compact layout the heading spans the whole column with 10 points free on each side;
    // elsewhere it has a fixed indent and a share of the width.
    if (compact) {
        c.push_back(typeAdtLabel->leadingAnchor().equalTo(adtView->leadingAnchor(), 10));
        c.push_back(typeAdtLabel->trailingAnchor().equalTo(firstLineView->leadingAnchor(), -10));
    } else {
        c.push_back(typeAdtLabel->leadingAnchor().equalTo(adtView->leadingAnchor(), regular ? 18 : 28.5));
        c.push_back(typeAdtLabel->widthAnchor().equalTo(root.widthAnchor(), 0.145, 0));
    }
    // Least widths for the three captions as shares of the screen, in the same order as the labels
    // and switches below; the loop pairs the three arrays by index.
    const double widths[] = {0.05947917, 0.06989583, 0.08447917};
    ui::Label* labels[] = {buyLabel.get(), sellLabel.get(), tradeLabel.get()};
    ui::Switch* kinds[] = {buySwitch.get(), sellSwitch.get(), tradeSwitch.get()};
    for (int i = 0; i < 3; ++i) {
        ui::Label& label = *labels[i];
        c.push_back(label.leadingAnchor().equalTo(adtView->leadingAnchor(), compact ? 8 : 28.5));
        // The first caption hangs from the heading and each later one from the caption above it.
        // With a height of 400 a caption is 15 points high, so the rows follow each other every
        // 30.5 points.
        c.push_back(i == 0 ? label.topAnchor().equalTo(typeAdtLabel->bottomAnchor(), 24.5)
                           : label.topAnchor().equalTo(labels[i - 1]->bottomAnchor(), 15.5));
        // The caption takes the room up to its switch (its share where that is wider), so that
        // the three stay readable at one size.
        auto room = label.trailingAnchor().equalTo(kinds[i]->leadingAnchor(), -6);
        // Below required priority, because the least widths that follow are required. If they need
        // more room than the switch leaves, the caption keeps its width and this gap gives way.
        room->setPriority(999);
        c.push_back(room);
        c.push_back(label.widthAnchor().greaterThanOrEqualTo(root.widthAnchor(), widths[i], 0));
        // Outside the compact layout the constant is 0 and has no effect. In the compact one it
        // starts at 70, which fits the switch's offset of 76 less the gap of 6.
        c.push_back(label.widthAnchor().greaterThanOrEqualToConstant(compact ? 70 : 0));
        // back() is the constraint pushed just above, so nothing may be pushed between the two. It
        // is kept so that its constant can grow later.
        if (compact)
            kindRoom_.push_back(c.back());
        c.push_back(label.heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0));
        ui::Switch& s = *kinds[i];
        // Only the first switch is placed against a caption; the other two follow the first.
        // Changing that one constraint, kept as kindSwitch_, therefore moves the whole column of
        // switches.
        c.push_back(i == 0 ? s.leadingAnchor().equalTo(buyLabel->leadingAnchor(), compact ? 76 : 90)
                           : s.leadingAnchor().equalTo(buySwitch->leadingAnchor()));
        if (compact && i == 0)
            kindSwitch_ = c.back();
        // On the low screens the switch is raised 6 points above the caption's centre; on the
        // regular layout the centres meet.
        c.push_back(s.centerYAnchor().equalTo(label.centerYAnchor(), regular ? 0 : -6));
        // Drawn at the size of the lists' row switches beside them.
        c.push_back(s.widthAnchor().equalToConstant(smieditor::kTypeSwitchWidth));
        c.push_back(s.heightAnchor().equalToConstant(smieditor::kTypeSwitchHeight));
    }
    ui::LayoutConstraint::activate(c);
}

// Called once while the view loads and again whenever a kind is switched on, since switching it
// off takes these two views down. It needs the dividers, the panel and the buy switch to be in
// place.
void SmiViewController::layoutGoodsBlock()
{
    ui::View& root = view();
    root.addSubview(typeGoodsLabel);
    root.addSubview(firstTable);
    // The list fills the column between the first two dividers. Its top is tied to the buy switch,
    // so its rows begin level with the first kind rather than under its own heading.
    std::vector<ui::ConstraintRef> c = {
        typeGoodsLabel->topAnchor().equalTo(adtView->topAnchor(), 25),
        typeGoodsLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0),
        firstTable->leadingAnchor().equalTo(firstLineView->leadingAnchor()),
        firstTable->trailingAnchor().equalTo(secondLineView->leadingAnchor()),
        firstTable->topAnchor().equalTo(buySwitch->topAnchor()),
        firstTable->bottomAnchor().equalTo(adtView->bottomAnchor(), -10),
    };
    if (variant() == Variant::Compact) {
        // Clear of the dividers on either side.
        c.push_back(typeGoodsLabel->leadingAnchor().equalTo(firstLineView->trailingAnchor(), kHeadingInset));
        c.push_back(typeGoodsLabel->trailingAnchor().equalTo(secondLineView->leadingAnchor(), -kHeadingInset));
    } else {
        // Here the heading has a fixed indent and width, as the column is wide enough for both.
        c.push_back(typeGoodsLabel->leadingAnchor().equalTo(firstLineView->trailingAnchor(), 64));
        c.push_back(typeGoodsLabel->widthAnchor().equalTo(root.widthAnchor(), 0.125, 0));
    }
    ui::LayoutConstraint::activate(c);
}

// Brings in the third column when a category is chosen. Like the first list it starts level with
// the buy switch and stops 10 points above the panel's bottom.
void SmiViewController::layoutListBlock()
{
    ui::View& root = view();
    root.addSubview(secondTable);
    root.addSubview(someLabel);
    // The list runs 10 points past the third divider on the right, and the heading is centred on
    // the list, so it shifts with that overlap: by 5 points from the middle of the column.
    ui::LayoutConstraint::activate({
        secondTable->leadingAnchor().equalTo(secondLineView->trailingAnchor()),
        secondTable->trailingAnchor().equalTo(thirdLineView->leadingAnchor(), 10),
        secondTable->topAnchor().equalTo(buySwitch->topAnchor()),
        secondTable->bottomAnchor().equalTo(adtView->bottomAnchor(), -10),
        someLabel->centerXAnchor().equalTo(secondTable->centerXAnchor()),
        someLabel->topAnchor().equalTo(adtView->topAnchor(), 25),
        someLabel->widthAnchor().equalTo(root.widthAnchor(), 0.145, 0),
        someLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0),
    });
}

// Shows the price column after an item is chosen. Its heading is centred on typeGoodsLabel, so the
// goods section has to be on screen already; the handler that calls this belongs to a list reached
// through that section.
void SmiViewController::layoutCostBlock()
{
    ui::View& root = view();
    const bool compact = variant() == Variant::Compact;
    root.addSubview(costLabel);
    root.addSubview(totalCostTextField);
    root.addSubview(rublesLabel);
    // The column is built downwards from its heading: the field 42 points below it, the currency
    // caption 5.5 below the field. The field's right end follows the tab, 4 points before it, so a
    // wider tab pushes the field and the caption to the left.
    std::vector<ui::ConstraintRef> c = {
        costLabel->centerYAnchor().equalTo(typeGoodsLabel->centerYAnchor()),
        costLabel->heightAnchor().equalTo(root.heightAnchor(), 0.084583333, 0),
        totalCostTextField->widthAnchor().equalTo(root.widthAnchor(), 0.146875, 0),
        totalCostTextField->topAnchor().equalTo(costLabel->bottomAnchor(), 42),
        totalCostTextField->trailingAnchor().equalTo(continueButton->leadingAnchor(), -4),
        totalCostTextField->heightAnchor().equalTo(root.heightAnchor(), 0.065625, 0),
        rublesLabel->topAnchor().equalTo(totalCostTextField->bottomAnchor(), 5.5),
        rublesLabel->centerXAnchor().equalTo(totalCostTextField->centerXAnchor()),
        rublesLabel->widthAnchor().equalTo(root.widthAnchor(), 0.06416667, 0),
        rublesLabel->heightAnchor().equalTo(root.heightAnchor(), 0.0375, 0),
    };
    if (compact) {
        // The column from its divider to the panel's edge, clear of both; the placeholder
        // shrinks to the field.
        c.push_back(costLabel->leadingAnchor().equalTo(thirdLineView->trailingAnchor(), smieditor::kHeadingInset));
        c.push_back(costLabel->trailingAnchor().equalTo(adtView->trailingAnchor(), -smieditor::kHeadingInset));
        // Smaller type for the narrow column; the field and the currency caption may also shrink
        // their text to fit, since their widths are only shares of a small screen.
        costLabel->setFont(Font::named("MullerBold", 12));
        totalCostTextField->setAttributedPlaceholder(PlaceholderText("Введите сумму", Color::black(), "MullerBold", 11));
        totalCostTextField->setAdjustsFontSizeToFitWidth(true);
        rublesLabel->setAdjustsFontSizeToFitWidth(true);
    } else {
        // Here the heading is placed from the panel's right edge and has its own share of the
        // width, independent of the third divider.
        c.push_back(costLabel->trailingAnchor().equalTo(adtView->trailingAnchor(), -38.5));
        c.push_back(costLabel->widthAnchor().equalTo(root.widthAnchor(), 0.14, 0));
    }
    ui::LayoutConstraint::activate(c);
}

void SmiViewController::viewWillLayoutSubviews()
{
    // Empty before the type column is laid out and in the layouts other than compact; there the
    // constants set at creation stand.
    if (!kindSwitch_)
        return;
    // Each kind's caption whole at the least readable size, 70 points at the least.
    const double least = ui::LeastReadableFontSize(view());
    // The widest caption decides for all three, so the switches stay in one column. If the
    // captions measure 48, 55.2 and 82.3 points, the room becomes 83 after rounding up; if all are
    // under 70, it stays 70.
    double room = 70;
    for (ui::Label* l : {buyLabel.get(), sellLabel.get(), tradeLabel.get()})
        room = std::max(room,
                        std::ceil(ui::MeasureText(ui::AttributedString(l->text()), l->font().withSize(least), 0, 1).width));
    // A constant is written only when it differs, so a pass in which the room has not changed
    // leaves the constraints alone and gives no cause for another layout.
    for (const ui::ConstraintRef& r : kindRoom_)
        if (r->constant() != room)
            r->setConstant(room);
    // The extra 6 points are the gap between a caption and its switch set in layoutTypeBlock. Both
    // numbers have to change together, or the caption would lose part of the room measured for it.
    if (kindSwitch_->constant() != room + 6)
        kindSwitch_->setConstant(room + 6);
}

void SmiViewController::viewDidLayoutSubviews()
{
    ui::ViewController::viewDidLayoutSubviews();
    // These steps need the final sizes of the views, so they run after layout and are repeated on
    // each pass. That also covers a new queue count, as showQueue() asks for a pass.
    WrapOnlyPastOneLine(*countAdtLabel, 2);
    captionColumns_->show();
    // The three headings are sized together so that one long title does not leave them looking
    // uneven. someLabel's text changes with the chosen category and list, so the common size can
    // change too.
    smieditor::ShowHeadingsAtOneSize({typeAdtLabel.get(), typeGoodsLabel.get(), someLabel.get()});
    // Gradient layers do not follow constraints, so they are fitted to the bar and the panel after
    // each layout.
    smieditor::fitGradients(*topView);
    smieditor::fitGradients(*adtView);
}

}  // namespace newseditor
