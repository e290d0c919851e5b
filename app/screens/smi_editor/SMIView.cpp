/*
 * Builds the advert editor's view: a top strip with the queue count and the source text, a panel
 * of columns split by dividers, and a bottom row with the manual field and its buttons. The
 * constructor styles the controls, then layoutForSizeClass() places the base set and the goods
 * section; the third column, the back button and the cost block join through their own stage
 * methods. Those stages anchor to dividers, switches and headings placed earlier, so they come
 * after the base one. Each layout pass then adjusts the room of the kinds' captions, evens out the
 * text sizes and refits the gradients.
 */
#include "app/screens/smi_editor/SMIView.h"

// 1. Controls and their fixed look
// 2. Layout choice by size class
// 3. Stages: initial layout, goods section, third column, back button, cost block

#include <algorithm>
#include <cmath>

#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMILook.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Layout.h"
#include "platform/ui/OneSize.h"

namespace smieditor {

using ui::Color;
using ui::Font;
using ui::LayoutConstraint;
using ui::TextAlignment;

namespace {

// Fills the manual edit field.
const Color kPanelSwitchThumb{0.302, 0.345, 0.467, 1};

std::shared_ptr<ui::Button> MakeTextButton(const char* title, const char* background)
{
    auto b = MakeTitledButton(title);
    b->setBackgroundImage(ui::Image::named(background));
    return b;
}

}  // namespace

// ---- 1. Controls ----

SMIView::SMIView()
    : topView(Placed(std::make_shared<ui::View>())),
      indicatorLastTable(std::make_shared<CustomScrollIndicator>()),
      indicatorSecondTable(std::make_shared<CustomScrollIndicator>()),
      countAdtLabel(MakeLabel("100", "MullerBold", 17.5, TextAlignment::Center, true)),
      adtLabel(MakeLabel("в очереди", "MullerRegular", 15, TextAlignment::Center, true)),
      primaryLabel(MakeLabel("НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:", "MullerBold", 17.5, TextAlignment::Left, true)),
      primaryTextLabel(Placed(std::make_shared<ui::Label>())),
      lineBreakTopView(MakeDivider()),
      editedAdtButton(Placed(std::make_shared<ui::Button>())),
      handEditAdtTextField(Placed(std::make_shared<NoPasteTextField>())),
      sendButton(MakeTextButton("ОТПРАВИТЬ", "littleRedButtonBackground")),
      cancelButton(MakeTextButton("ОТМЕНА", "littleGrayButtonBackground")),
      continueButton(MakeTextButton("ДАЛЕЕ", "littleRedButtonBackground")),
      adtView(Placed(std::make_shared<ui::View>())),
      typeAdtLabel(MakeLabel("Тип объявления:", "MullerBold", 15, TextAlignment::Center, true)),
      typeGoodsLabel(MakeLabel("Тип имущества:", "MullerBold", 15, TextAlignment::Center, true)),
      someLabel(MakeLabel("", "MullerBold", 15, TextAlignment::Center, true)),
      costLabel(MakeLabel("Стоимость товара \nили услуги:", "MullerBold", 15, TextAlignment::Center, false)),
      firstLineView(MakeDivider()),
      secondLineView(MakeDivider()),
      thirdLineView(MakeDivider()),
      totalCostTextField(Placed(std::make_shared<ui::TextField>())),
      rublesLabel(MakeLabel("рублей", "MullerRegular", 15, TextAlignment::Natural, false, Color::rgb(147, 158, 189))),
      buyLabel(MakeLabel("Куплю", "MullerRegular", kKindCaptionSize, TextAlignment::Natural, true)),
      sellLabel(MakeLabel("Продам", "MullerRegular", kKindCaptionSize, TextAlignment::Natural, true)),
      tradeLabel(MakeLabel("Собеседования", "MullerRegular", kKindCaptionSize, TextAlignment::Natural, true)),
      buySwitch(MakeTypeSwitch(0)),
      sellSwitch(MakeTypeSwitch(1)),
      tradeSwitch(MakeTypeSwitch(2)),
      firstTable(MakeList<SMICell>()),
      secondTable(MakeList<SMICell>()),
      lastTable(MakeList<SMICell>()),
      backButton(Placed(std::make_shared<ui::Button>())),
      captionColumns_(JoinCaptionColumns({buyLabel, sellLabel, tradeLabel}, {firstTable, secondTable, lastTable}))
{
    countAdtLabel->setBackgroundColor(Color::rgb(226, 49, 12));
    countAdtLabel->layer().setCornerRadius(7.5);
    // Clipping cuts the filled background to the rounded corners.
    countAdtLabel->setClipsToBounds(true);
    Wrapping(*primaryLabel);
    primaryTextLabel->setTextColor(Color::white());
    primaryTextLabel->setTextAlignment(TextAlignment::Left);
    Wrapping(*primaryTextLabel);
    // A long advert takes a smaller size, no smaller than readable, before it is cut; a
    // long queue count likewise.
    primaryTextLabel->setAdjustsFontSizeToFitWidth(true);
    primaryTextLabel->setText("Ищем военнослужащего из г.Иваново.\nОсобые качества: оптимизатор 3D текстов, SQL-запросов.");
    editedAdtButton->setImage(ui::Image::named("getReadyAd"));
    editedAdtButton->setBackgroundColor(Color::rgb(77, 88, 119));
    editedAdtButton->layer().setCornerRadius(7.5);
    editedAdtButton->setClipsToBounds(true);

    auto& field = *handEditAdtTextField;
    field.keyboardType = ui::KeyboardType::NumbersAndPunctuation;
    field.setBackgroundColor(kPanelSwitchThumb);
    field.setTextColor(Color{0.541, 0.573, 0.667, 1});
    field.setTextAlignment(TextAlignment::Center);
    field.setAttributedPlaceholder(
        PlaceholderText("Нажмите для ручного редактирования объявления", kPlaceholderInk, "MullerRegular", 15));
    // A narrow window's field: the placeholder shrinks to its width, an inner margin inside
    // its edges.
    field.textInsets = {0, kFieldTextMargin, 0, kFieldTextMargin};
    field.setAdjustsFontSizeToFitWidth(true);
    field.layer().setCornerRadius(7.5);
    field.setClipsToBounds(true);

    adtView->layer().setCornerRadius(7.5);
    adtView->setClipsToBounds(true);
    // The heading has a line break in its text, so the limit on the number of lines is lifted.
    Wrapping(*costLabel);

    auto& cost = *totalCostTextField;
    cost.keyboardType = ui::KeyboardType::NumberPad;
    cost.setBackgroundColor(Color::rgb(255, 186, 8));
    cost.setTextColor(Color::black());
    cost.setTextAlignment(TextAlignment::Center);
    cost.setAttributedPlaceholder(PlaceholderText("Введите сумму", Color::black(), "MullerBold", 15));
    cost.layer().setCornerRadius(10);
    cost.setClipsToBounds(true);

    // The last table takes the same frame as the second one, so it starts hidden and does not
    // cover it.
    lastTable->setHidden(true);
    backButton->setImage(ui::Image::named("backAd"));

    // Stays after the styling above: the compact layout replaces some of it, such as the manual
    // field's 15-point placeholder, which becomes an 11-point one.
    layoutForSizeClass();
}

// ---- 2. Layout choice ----

SMIView::Layout SMIView::LayoutFor(const ui::TraitCollection& traits)
{
    // Height decides first: anything but a compact height is Tall, whatever the width. Under a
    // compact height the width splits Compact from Wide, so a compact height with a regular width
    // gives Wide.
    if (traits.vertical != ui::SizeClass::Compact)
        return Layout::Tall;
    return traits.horizontal == ui::SizeClass::Compact ? Layout::Compact : Layout::Wide;
}

SMIView::Layout SMIView::StateLayoutFor(const ui::TraitCollection& traits)
{
    // Differs from LayoutFor() for a height that is neither compact nor regular: that one is Wide
    // here and Tall there.
    if (traits.vertical == ui::SizeClass::Regular)
        return Layout::Tall;
    if (traits.vertical == ui::SizeClass::Compact && traits.horizontal == ui::SizeClass::Compact)
        return Layout::Compact;
    return Layout::Wide;
}

// ---- 3. Stages ----

void SMIView::layoutForSizeClass()
{
    // The base constraints are gathered in one list, activated together and kept so that the next
    // run can take them back. Many sizes are shares of the view's own, written as a multiplier and
    // then a constant: in a view 480 points high, a share of 0.0375 makes a heading 18 points
    // high.
    const Layout l = layout();
    const bool compact = l == Layout::Compact, tall = l == Layout::Tall;
    // Run again (the screen runs it once more when it loads), it replaces its own constraints:
    // a copy left behind would hold the kinds' room at the constants of the first run.
    LayoutConstraint::deactivate(sizeClassConstraints_);
    // Both refer to constraints of the previous run. The compact branches below fill them again;
    // in the other layouts they stay empty, and layoutSubviews() takes an empty kindSwitch_ to
    // mean that there is no room to adjust.
    kindRoom_.clear();
    kindSwitch_.reset();
    // The views must share a tree before constraints between them are activated. They are all
    // siblings, so this order is also the drawing order: topView and adtView come before the
    // controls that lie on them, and moving either later would cover those controls.
    for (auto* v : std::initializer_list<ui::View*>{topView.get(), countAdtLabel.get(), adtLabel.get(), primaryLabel.get(),
                                                    lineBreakTopView.get(), editedAdtButton.get(), primaryTextLabel.get(),
                                                    handEditAdtTextField.get(), sendButton.get(), cancelButton.get(),
                                                    adtView.get(), continueButton.get(), firstLineView.get(),
                                                    secondLineView.get(), thirdLineView.get(), typeAdtLabel.get(),
                                                    buyLabel.get(), sellLabel.get(), tradeLabel.get(), buySwitch.get(),
                                                    sellSwitch.get(), tradeSwitch.get()})
        addSubview(v->shared_from_this());

    // Top strip and bottom row.
    std::vector<ui::ConstraintRef> c = {
        topView->leadingAnchor().equalTo(leadingAnchor()),
        topView->topAnchor().equalTo(topAnchor()),
        topView->trailingAnchor().equalTo(trailingAnchor()),
        topView->heightAnchor().equalTo(heightAnchor(), tall ? 0.15 : 0.18125, 0),
        countAdtLabel->leadingAnchor().equalTo(leadingAnchor(), 29.5),
        countAdtLabel->topAnchor().equalTo(topAnchor(), compact ? 15 : 20.5),
        countAdtLabel->widthAnchor().equalTo(widthAnchor(), 0.07604167, 0),
        countAdtLabel->heightAnchor().equalTo(heightAnchor(), 0.07145833, 0),
        adtLabel->leadingAnchor().equalTo(countAdtLabel->leadingAnchor()),
        adtLabel->topAnchor().equalTo(countAdtLabel->bottomAnchor(), 3),
        adtLabel->widthAnchor().equalTo(countAdtLabel->widthAnchor()),
        adtLabel->heightAnchor().equalTo(heightAnchor(), 0.0375, 0),
        primaryLabel->leadingAnchor().equalTo(countAdtLabel->trailingAnchor(), 43),
        primaryLabel->topAnchor().equalTo(topAnchor(), compact ? 15 : 23),
        primaryLabel->widthAnchor().equalTo(widthAnchor(), 0.25, 0),
        primaryLabel->heightAnchor().equalTo(heightAnchor(), 0.0958333, 0),
        lineBreakTopView->leadingAnchor().equalTo(primaryLabel->trailingAnchor(), 25.5),
        lineBreakTopView->centerYAnchor().equalTo(topView->centerYAnchor()),
        lineBreakTopView->widthAnchor().equalToConstant(1),
        lineBreakTopView->heightAnchor().equalTo(heightAnchor(), 0.1333333333, 0),
        editedAdtButton->centerYAnchor().equalTo(topView->centerYAnchor()),
        editedAdtButton->trailingAnchor().equalTo(trailingAnchor(), compact ? -10 : -25),
        editedAdtButton->widthAnchor().equalTo(widthAnchor(), 0.06197917, 0),
        editedAdtButton->heightAnchor().equalTo(heightAnchor(), 0.08854167, 0),
        primaryTextLabel->leadingAnchor().equalTo(lineBreakTopView->trailingAnchor(), compact ? 10 : 19.5),
        primaryTextLabel->centerYAnchor().equalTo(topView->centerYAnchor()),
        primaryTextLabel->heightAnchor().equalTo(heightAnchor(), 0.10875, 0),
        handEditAdtTextField->leadingAnchor().equalTo(leadingAnchor(), 29.5),
        handEditAdtTextField->widthAnchor().equalTo(widthAnchor(), 0.51666667, 0),
        handEditAdtTextField->heightAnchor().equalTo(heightAnchor(), tall ? 0.08 : 0.11145833, 0),
        handEditAdtTextField->bottomAnchor().equalTo(bottomAnchor(), tall ? -20 : -25),
        sendButton->leadingAnchor().equalTo(handEditAdtTextField->trailingAnchor(), 17.5),
        sendButton->centerYAnchor().equalTo(handEditAdtTextField->centerYAnchor()),
        sendButton->heightAnchor().equalTo(handEditAdtTextField->heightAnchor()),
        cancelButton->trailingAnchor().equalTo(trailingAnchor(), tall ? -45 : -35),
        cancelButton->centerYAnchor().equalTo(sendButton->centerYAnchor()),
        cancelButton->heightAnchor().equalTo(sendButton->heightAnchor()),
        cancelButton->widthAnchor().equalTo(sendButton->widthAnchor(), 0.9, 0),
    };
    // In the compact layout the source text runs from its divider to the edit button, and the send
    // button stretches towards the cancel button. The other layouts give both a fixed share of the
    // view's width instead.
    if (compact) {
        primaryLabel->setFont(Font::named("MullerBold", 14));
        // Shrinks the picture alone; the button keeps the frame its constraints give it.
        editedAdtButton->imageView().layer().setAffineTransform(ui::AffineTransform::scale(0.45, 0.45));
        c.push_back(primaryTextLabel->trailingAnchor().equalTo(editedAdtButton->leadingAnchor(), -10));
        primaryTextLabel->setFont(Font::named("MullerRegular", 11));
        // The font is part of the attributed text, so a smaller size means setting the whole
        // placeholder again.
        handEditAdtTextField->setAttributedPlaceholder(
            PlaceholderText("Нажмите для ручного редактирования объявления", kPlaceholderInk, "MullerRegular", 11));
        sendButton->titleLabel().setFont(Font::named("MullerBold", 13));
        // The cancel button is 0.9 of this one's width, so the two divide what the manual field
        // leaves. In a view 600 points wide the send button starts at 357 and the cancel button
        // ends at 565; less the gap of 20 that leaves 188 points, split into about 99 and 89.
        c.push_back(sendButton->trailingAnchor().equalTo(cancelButton->leadingAnchor(), -20));
        cancelButton->titleLabel().setFont(Font::named("MullerBold", 13));
    } else {
        c.push_back(primaryTextLabel->widthAnchor().equalTo(widthAnchor(), 0.4390625, 0));
        c.push_back(sendButton->widthAnchor().equalTo(widthAnchor(), 0.19322917, 0));
    }

    // Panel, dividers and the continue button. In the phone layout the panel ends where the
    // manual field begins (68 points over the bottom in a 16:9 window): in a taller window
    // that gap would run into the field and its buttons.
    c.insert(c.end(), {
        adtView->leadingAnchor().equalTo(leadingAnchor(), 29.5),
        adtView->topAnchor().equalTo(topView->bottomAnchor(), 26.5),
        adtView->trailingAnchor().equalTo(trailingAnchor(), -25),
        compact ? adtView->bottomAnchor().equalTo(handEditAdtTextField->topAnchor())
                : adtView->bottomAnchor().equalTo(bottomAnchor(), tall ? -150 : -98),
        continueButton->trailingAnchor().equalTo(cancelButton->trailingAnchor()),
        continueButton->bottomAnchor().equalTo(cancelButton->topAnchor(), -8),
        continueButton->widthAnchor().equalTo(cancelButton->widthAnchor()),
        continueButton->heightAnchor().equalTo(cancelButton->heightAnchor()),
        firstLineView->leadingAnchor().equalTo(adtView->leadingAnchor(), compact ? 120 : 174.5),
        l == Layout::Wide ? secondLineView->centerXAnchor().equalTo(centerXAnchor())
                          : secondLineView->centerXAnchor().equalTo(lineBreakTopView->centerXAnchor()),
        l == Layout::Wide ? thirdLineView->trailingAnchor().equalTo(adtView->trailingAnchor(), -178.5)
                          : thirdLineView->trailingAnchor().equalTo(sendButton->trailingAnchor()),
    });
    // The columns hang on these lines, so moving one resizes its neighbours: the first table runs
    // from the first line to the second, and the third column's lists start at the second line and
    // end by the third.
    for (auto* line : {firstLineView.get(), secondLineView.get(), thirdLineView.get()})
        c.insert(c.end(), {line->topAnchor().equalTo(adtView->topAnchor(), 16.5), line->widthAnchor().equalToConstant(1),
                           line->heightAnchor().equalTo(heightAnchor(), 0.46041667, 0)});

    // Advert-type column.
    c.push_back(typeAdtLabel->topAnchor().equalTo(adtView->topAnchor(), 25));
    c.push_back(typeAdtLabel->heightAnchor().equalTo(heightAnchor(), 0.0375, 0));
    if (compact) {
        // With the first divider 120 points into the panel, margins of 10 on both sides leave the
        // heading 100 points.
        c.push_back(typeAdtLabel->leadingAnchor().equalTo(adtView->leadingAnchor(), 10));
        c.push_back(typeAdtLabel->trailingAnchor().equalTo(firstLineView->leadingAnchor(), -10));
    } else {
        c.push_back(typeAdtLabel->leadingAnchor().equalTo(adtView->leadingAnchor(), tall ? 18 : 28.5));
        c.push_back(typeAdtLabel->widthAnchor().equalTo(widthAnchor(), 0.145, 0));
    }
    // Least widths of the captions as shares of the view's width. The three arrays run in step, in
    // the order of the tags given to the switches in the constructor.
    const double labelWidths[] = {0.05947917, 0.06989583, 0.08447917};
    ui::Label* labels[] = {buyLabel.get(), sellLabel.get(), tradeLabel.get()};
    ui::Switch* switches[] = {buySwitch.get(), sellSwitch.get(), tradeSwitch.get()};
    for (int i = 0; i < 3; ++i) {
        ui::Label& label = *labels[i];
        c.push_back(label.leadingAnchor().equalTo(adtView->leadingAnchor(), compact ? 8 : 28.5));
        c.push_back(label.heightAnchor().equalTo(heightAnchor(), 0.0375, 0));
        // The caption takes the room up to its switch (its share where that is wider), so that
        // the three stay readable at one size.
        auto room = label.trailingAnchor().equalTo(switches[i]->leadingAnchor(), -6);
        // Just below required, so this gives way to the minimum widths that follow. Where a
        // minimum is wider than the room, the caption runs into the 6-point gap and the
        // constraints can still be satisfied.
        room->setPriority(999);
        c.push_back(room);
        c.push_back(label.widthAnchor().greaterThanOrEqualTo(widthAnchor(), labelWidths[i], 0));
        // A floor of 0 has no effect outside the compact layout. The compact floor starts at 70,
        // and layoutSubviews() raises it when a caption needs more.
        c.push_back(label.widthAnchor().greaterThanOrEqualToConstant(compact ? 70 : 0));
        // c.back() has to be the floor added just above, so no other constraint may be pushed in
        // between.
        if (compact)
            kindRoom_.push_back(c.back());
        // Each caption hangs from the one before it, so a change to one moves those below. In a
        // view 480 points high the captions are 18 points high and their tops lie 18 + 15.5 = 33.5
        // points apart.
        c.push_back(i == 0 ? label.topAnchor().equalTo(typeAdtLabel->bottomAnchor(), 24.5)
                           : label.topAnchor().equalTo(labels[i - 1]->bottomAnchor(), 15.5));
        ui::Switch& s = *switches[i];
        // The second and third switches line up with the first, so this one constant moves all
        // three. The compact 76 is the 70-point caption floor plus the 6-point gap, a relation
        // that layoutSubviews() keeps when it changes either.
        c.push_back(i == 0 ? s.leadingAnchor().equalTo(buyLabel->leadingAnchor(), compact ? 76 : 90)
                           : s.leadingAnchor().equalTo(buySwitch->leadingAnchor()));
        // Here too c.back() must still be the constraint just pushed, the first switch's leading
        // edge.
        if (compact && i == 0)
            kindSwitch_ = c.back();
        // The lists take their top from the first switch, so this offset shifts their rows as
        // well.
        c.push_back(s.centerYAnchor().equalTo(label.centerYAnchor(), tall ? 0 : -6));
        // Drawn at the size of the lists' row switches beside them.
        c.push_back(s.widthAnchor().equalToConstant(kTypeSwitchWidth));
        c.push_back(s.heightAnchor().equalToConstant(kTypeSwitchHeight));
    }
    LayoutConstraint::activate(c);
    // kindRoom_ and kindSwitch_ hold their own references to some of these constraints, so moving
    // the list does not disturb them.
    sizeClassConstraints_ = std::move(c);

    // Comes after the activation above because the goods section is anchored to the dividers, the
    // panel and the first switch. In the compact layout its heading spans the column.
    placeGoodsSection(compact);
}

void SMIView::placeGoodsSection(bool spanColumn)
{
    // The table fills the space between the first two dividers, from the top of the first switch
    // to 10 points above the panel's bottom, so that its rows begin level with the kinds beside
    // it. The parameter affects the heading alone.
    addSubview(typeGoodsLabel);
    addSubview(firstTable);
    std::vector<ui::ConstraintRef> c = {
        typeGoodsLabel->topAnchor().equalTo(adtView->topAnchor(), 25),
        typeGoodsLabel->heightAnchor().equalTo(heightAnchor(), 0.0375, 0),
        firstTable->leadingAnchor().equalTo(firstLineView->leadingAnchor()),
        firstTable->trailingAnchor().equalTo(secondLineView->leadingAnchor()),
        firstTable->topAnchor().equalTo(buySwitch->topAnchor()),
        firstTable->bottomAnchor().equalTo(adtView->bottomAnchor(), -10),
    };
    if (spanColumn) {
        // Clear of the dividers on either side.
        c.push_back(typeGoodsLabel->leadingAnchor().equalTo(firstLineView->trailingAnchor(), kHeadingInset));
        c.push_back(typeGoodsLabel->trailingAnchor().equalTo(secondLineView->leadingAnchor(), -kHeadingInset));
    } else {
        // Here the heading has a set offset and a share of the view's width, so it does not follow
        // the second divider: in a view 800 points wide it is 100 points wide.
        c.push_back(typeGoodsLabel->leadingAnchor().equalTo(firstLineView->trailingAnchor(), 64));
        c.push_back(typeGoodsLabel->widthAnchor().equalTo(widthAnchor(), 0.125, 0));
    }
    LayoutConstraint::activate(c);
}

// This and the two methods below differ in the heading's placement alone. None of them looks at
// the size class, so the choice rests with the caller.
void SMIView::layoutGoodsSection() { placeGoodsSection(true); }
void SMIView::relayout() { placeGoodsSection(false); }
void SMIView::relayoutB() { placeGoodsSection(false); }

void SMIView::layoutSecondTable()
{
    std::vector<ui::ConstraintRef> c;
    // Both lists get the same frame, so the column shows one at a time by hiding the other. They
    // run 10 points past the third divider, and their tops match the first switch like the first
    // table's.
    for (auto* list : {secondTable.get(), lastTable.get()}) {
        addSubview(list->shared_from_this());
        c.insert(c.end(), {list->leadingAnchor().equalTo(secondLineView->trailingAnchor()),
                           list->trailingAnchor().equalTo(thirdLineView->leadingAnchor(), 10),
                           list->topAnchor().equalTo(buySwitch->topAnchor()),
                           list->bottomAnchor().equalTo(adtView->bottomAnchor(), -10)});
    }
    addSubview(someLabel);
    // The heading is centred on the second table and therefore on the last table too, whichever of
    // them is on show.
    c.insert(c.end(), {someLabel->centerXAnchor().equalTo(secondTable->centerXAnchor()),
                       someLabel->topAnchor().equalTo(adtView->topAnchor(), 25),
                       someLabel->widthAnchor().equalTo(widthAnchor(), 0.145, 0),
                       someLabel->heightAnchor().equalTo(heightAnchor(), 0.0375, 0)});
    LayoutConstraint::activate(c);
    indicatorLastTable->attachHidden(*lastTable);
}

void SMIView::layoutBackButton()
{
    // The button takes its top and height from someLabel, so layoutSecondTable() must have put
    // that heading in the view before this runs.
    addSubview(backButton);
    LayoutConstraint::activate({
        backButton->leadingAnchor().equalTo(secondLineView->trailingAnchor(), 5),
        backButton->topAnchor().equalTo(someLabel->topAnchor()),
        backButton->widthAnchor().equalTo(widthAnchor(), 0.025, 0),
        backButton->heightAnchor().equalTo(someLabel->heightAnchor()),
    });
}

void SMIView::layoutForState()
{
    const Layout l = StateLayoutFor(traitCollection());
    const bool compact = l == Layout::Compact;
    // The block is a chain: the heading is set by the middle of typeGoodsLabel, the field lies 42
    // points under the heading and the currency word 5.5 points under the field. It needs the base
    // stage and the goods section in place first. In a view 480 points high it takes 40.6 + 42 +
    // 31.5 + 5.5 + 18 = 137.6 points.
    addSubview(costLabel);
    addSubview(totalCostTextField);
    addSubview(rublesLabel);
    std::vector<ui::ConstraintRef> c = {
        costLabel->centerYAnchor().equalTo(typeGoodsLabel->centerYAnchor(), l == Layout::Wide ? 0 : 6),
        costLabel->heightAnchor().equalTo(heightAnchor(), 0.084583333, 0),
        totalCostTextField->topAnchor().equalTo(costLabel->bottomAnchor(), 42),
        totalCostTextField->centerXAnchor().equalTo(costLabel->centerXAnchor()),
        totalCostTextField->widthAnchor().equalTo(widthAnchor(), 0.146875, 0),
        totalCostTextField->heightAnchor().equalTo(heightAnchor(), 0.065625, 0),
        rublesLabel->topAnchor().equalTo(totalCostTextField->bottomAnchor(), 5.5),
        rublesLabel->centerXAnchor().equalTo(totalCostTextField->centerXAnchor()),
        rublesLabel->widthAnchor().equalTo(widthAnchor(), 0.06416667, 0),
        rublesLabel->heightAnchor().equalTo(heightAnchor(), 0.0375, 0),
    };
    // The heading's horizontal place is settled here, and the field and the currency word follow
    // it because they are centred on it in turn.
    if (compact) {
        // The column from its divider to the panel's edge, clear of both: the heading wraps
        // and shrinks within it, the placeholder shrinks to the field.
        c.push_back(costLabel->leadingAnchor().equalTo(thirdLineView->trailingAnchor(), kHeadingInset));
        c.push_back(costLabel->trailingAnchor().equalTo(adtView->trailingAnchor(), -kHeadingInset));
        costLabel->setFont(Font::named("MullerBold", 12));
        costLabel->setAdjustsFontSizeToFitWidth(true);
        totalCostTextField->setAttributedPlaceholder(PlaceholderText("Введите сумму", Color::black(), "MullerBold", 11));
        totalCostTextField->setAdjustsFontSizeToFitWidth(true);
        rublesLabel->setAdjustsFontSizeToFitWidth(true);
    } else {
        // Centring on the continue button ties the whole block to the bottom row's right-hand
        // side, not to the third divider.
        c.push_back(costLabel->centerXAnchor().equalTo(continueButton->centerXAnchor()));
        c.push_back(costLabel->widthAnchor().equalTo(widthAnchor(), 0.18, 0));
        // A wide phone's panel is as low as a phone's: the two lines shrink to its height.
        costLabel->setAdjustsFontSizeToFitWidth(true);
    }
    LayoutConstraint::activate(c);
    indicatorLastTable->attachHidden(*lastTable);
    // Comes after attachHidden() so that this call has the last word and the indicator is on show
    // once the cost block is placed.
    indicatorLastTable->setHidden(false);
}

void SMIView::layoutSubviews()
{
    // Done before the base layout call so that changed constants take effect in this same pass.
    if (kindSwitch_) {
        // Each kind's caption whole at the least readable size, 70 points at the least.
        const double least = ui::LeastReadableFontSize(*this);
        // The widest caption sets the room for all three, since their switches share one left
        // edge. If it measures 81.3 points, the room becomes 82 and the switches start 82 + 6 = 88
        // points from the captions' leading edge. If all three measure under 70, the room stays 70
        // and the switches stay at 76.
        double room = 70;
        for (ui::Label* l : {buyLabel.get(), sellLabel.get(), tradeLabel.get()})
            room = std::max(room, std::ceil(ui::MeasureText(ui::AttributedString(l->text()),
                                                            l->font().withSize(least), 0, 1)
                                                .width));
        // A constant is written just when it differs. Changing a constraint asks for another
        // layout, so writing on every pass from inside the layout would keep asking for more.
        for (const ui::ConstraintRef& r : kindRoom_)
            if (r->constant() != room)
                r->setConstant(room);
        if (kindSwitch_->constant() != room + 6)
            kindSwitch_->setConstant(room + 6);
    }
    // The steps below work on the frames this call settles, so it has to run before them.
    ui::View::layoutSubviews();
    WrapOnlyPastOneLine(*countAdtLabel, 2);
    // A joined list refreshes the common size from its own layout; this call covers the passes in
    // which the kinds' labels changed and no list laid out.
    captionColumns_->show();
    // someLabel starts empty and is not in the view until layoutSecondTable() runs. It is left out
    // in either case, so it can be listed here from the start.
    ShowHeadingsAtOneSize({typeAdtLabel.get(), typeGoodsLabel.get(), someLabel.get()});
    // Constraints do not reach the gradient layers, so they are given the new bounds here, after
    // the views have theirs. A view without a gradient is left as it is.
    fitGradients(*topView);
    fitGradients(*adtView);
}

}  // namespace smieditor
