// The dance view.
//   1. the elements, each made on first access
//   2. setupLayout
#include "app/screens/minigames/DanceMainView.h"

#include "app/screens/minigames/DanceCell.h"
#include "platform/ui/Image.h"
#include "platform/ui/Layer.h"

using ui::Color;

namespace {

// Black at 60 per cent opacity, so whatever lies behind stays visible. The title plate, the
// counters, the strip and the circle share it, so a change here alters all of them.
const Color kDim{0, 0, 0, 0.6};
const Color kDanceOrange = Color::rgb(255, 99, 24);

// Made once and kept; every element is laid out by constraints.
template <class T, class Make>
T& Lazy(std::shared_ptr<T>& slot, const char* name, Make make)
{
    // The slot is a member passed by reference, so the first call fills it and later calls return
    // the same object. setupLayout depends on this: it calls an accessor many times, and each call
    // must name the view that was added. The name and the constraint flag are set only at
    // creation, so a later change by the owner is kept.
    if (!slot) {
        slot = make();
        slot->setName(name);
        // Without this the view would also get constraints derived from its empty starting frame,
        // and they would conflict with the ones setupLayout activates.
        slot->setTranslatesAutoresizingMaskIntoConstraints(false);
    }
    return *slot;
}

std::shared_ptr<MoveButton> MakeMove(MoveButton::MoveType type)
{
    auto b = ui::make<MoveButton>();
    b->setType(type);
    return b;
}

std::shared_ptr<ui::Button> MakeTitleButton(const char* title)
{
    auto b = ui::make<ui::Button>();
    // Raises the title above the counter that shares its box. The two heights add up to 1.03 of
    // the box, so they overlap slightly, and the counter, added later, would otherwise cover the
    // title's lower edge.
    b->layer().setZPosition(1);
    b->setTitleColor(Color::white());
    b->setTitle(std::string(title));
    b->titleLabel().setFont(ui::Font::named("Muller", 12));
    b->titleLabel().setAdjustsFontSizeToFitWidth(true);
    b->setBackgroundImage(minigames::GameImage("danceButtonGradient"));
    return b;
}

// The text is only a starting value until someone sets another through the accessor. The label
// sets no corners: the two boxes clip theirs, and bottomLabel rounds its own.
std::shared_ptr<ui::Label> MakeCounter(const char* text)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setFont(ui::Font::named("Muller", 14));
    l->setBackgroundColor(kDim);
    return l;
}

std::shared_ptr<ui::Button> MakeLine()
{
    auto b = ui::make<ui::Button>();
    b->setBackgroundColor(kDanceOrange);
    // Level 1 puts the line over the strip, which stays at 0, and under the circle, which is at 2
    // and overlaps both lines in the middle of the screen.
    b->layer().setZPosition(1);
    b->setBackgroundImage(minigames::GameImage("danceLineGradient"));
    return b;
}

// From orange on the left to a red deeper than the standard range allows (shown as red).
void AddLineGradient(ui::Button& line)
{
    // Needs a line that has already been laid out, because the size is copied once from its frame;
    // before layout the gradient would be empty. It does not follow a later resize, and a second
    // call on the same line would stack another gradient on it.
    auto g = std::make_shared<ui::GradientLayer>();
    g->setFrame({0, 0, line.frame().width(), line.frame().height()});
    g->setColors({kDanceOrange, Color{2.25, 0, 0, 1}});
    g->setLocations({0, 1});
    // Both points have the same y, so the colour changes only from left to right, and the value 5
    // itself has no effect on the result.
    g->setStartPoint({0, 5});
    g->setEndPoint({1, 5});
    // Together with index 0 this keeps the gradient behind the line's other sublayers.
    g->setZPosition(-1);
    line.layer().insertSublayer(g, 0);
}

}  // namespace

// Creates no elements. The view stays empty until an accessor is called or setupLayout builds
// everything.
DanceView::DanceView(ui::Rect frame) : ui::View(frame) {}

// ---- 1. the elements ----

ui::View& DanceView::topTittle()
{
    return Lazy(topTittle_, "topTittle", [] {
        // The radius rounds only the plate's own background; nothing is clipped here, unlike in
        // the two counter boxes.
        auto v = ui::make<ui::View>();
        v->setBackgroundColor(kDim);
        v->layer().setCornerRadius(7.5);
        return v;
    });
}

ui::Label& DanceView::topLabel()
{
    return Lazy(topLabel_, "topLabel", [] {
        auto l = ui::make<ui::Label>();
        l->setText("Нажимайте на соответствующие кнопки в нужное время");
        l->setFont(ui::Font::named("Muller", 20));
        l->setTextColor(Color::white());
        l->setTextAlignment(ui::TextAlignment::Center);
        l->setAdjustsFontSizeToFitWidth(true);
        l->sizeToFit();
        return l;
    });
}

minigames::ArtView& DanceView::topImage()
{
    return Lazy(topImage_, "topImage", [] { return ui::make<minigames::ArtView>("alertDance"); });
}

MoveButton& DanceView::handLeft()
{
    return Lazy(handLeft_, "handLeft", [] { return MakeMove(MoveButton::MoveType::handLeft); });
}
MoveButton& DanceView::legLeft()
{
    return Lazy(legLeft_, "legLeft", [] { return MakeMove(MoveButton::MoveType::legLeft); });
}
MoveButton& DanceView::handRight()
{
    return Lazy(handRight_, "handRight", [] { return MakeMove(MoveButton::MoveType::handRight); });
}
MoveButton& DanceView::legRight()
{
    return Lazy(legRight_, "legRight", [] { return MakeMove(MoveButton::MoveType::legRight); });
}

ui::View& DanceView::errorView()
{
    return Lazy(errorView_, "errorView", [] {
        auto v = ui::make<ui::View>();
        v->layer().setCornerRadius(7.5);
        // Clips the title and the counter, which reach the box's edges, to its rounded corners.
        // The box has no background of its own, so without clipping the corners would look square.
        v->layer().setMasksToBounds(true);
        return v;
    });
}
ui::Button& DanceView::errorTopLabel()
{
    return Lazy(errorTopLabel_, "errorTopLabel", [] { return MakeTitleButton("Ошибок:"); });
}
ui::Label& DanceView::errorBotLabel()
{
    return Lazy(errorBotLabel_, "errorBotLabel", [] { return MakeCounter("0"); });
}

ui::View& DanceView::bankView()
{
    return Lazy(bankView_, "bankView", [] {
        auto v = ui::make<ui::View>();
        v->layer().setCornerRadius(7.5);
        v->layer().setMasksToBounds(true);
        return v;
    });
}
ui::Button& DanceView::bankTopLabel()
{
    return Lazy(bankTopLabel_, "bankTopLabel", [] { return MakeTitleButton("В банке:"); });
}
ui::Label& DanceView::bankBotLabel()
{
    return Lazy(bankBotLabel_, "bankBotLabel", [] { return MakeCounter("0 P"); });
}

ui::Label& DanceView::bottomLabel()
{
    return Lazy(bottomLabel_, "bottomLabel", [] {
        auto l = MakeCounter("Осталось: 0");
        // Replaces the 14-point font MakeCounter has just set. The text shrinks if it outgrows the
        // label's fixed share of the screen width.
        l->setFont(ui::Font::named("Muller", 20));
        l->setAdjustsFontSizeToFitWidth(true);
        l->layer().setCornerRadius(15);
        l->layer().setMasksToBounds(true);
        return l;
    });
}

ui::Button& DanceView::closeButton()
{
    return Lazy(closeButton_, "closeButton", [] {
        auto b = ui::make<ui::Button>();
        b->setTitle(std::string("Закрыть"));
        b->setTitleColor(Color::white());
        b->titleLabel().setFont(ui::Font::named("Muller", 14));
        b->titleLabel().setAdjustsFontSizeToFitWidth(true);
        b->layer().setCornerRadius(10);
        b->layer().setMasksToBounds(true);
        b->setBackgroundImage(minigames::GameImage("danceButtonGradient"));
        b->setBackgroundColor(Color::rgb(226, 49, 12));
        return b;
    });
}

ui::CollectionView& DanceView::danceCollection()
{
    return Lazy(danceCollection_, "danceCollection", [] {
        ui::FlowLayout fl;
        fl.scrollDirection = ui::ScrollDirection::Horizontal;
        // With no delegate supplying sizes the items would stay at zero and nothing would show.
        fl.itemSize = {0, 0};  // the owner's delegate sizes the items
        fl.rightToLeft = true;
        auto c = ui::make<ui::CollectionView>(fl);
        // The owner has to dequeue cells with this same identifier.
        c->registerCell<DanceCell>("DanceCell");
        c->setBackgroundColor(kDim);
        c->setBounces(false);
        return c;
    });
}

ui::Button& DanceView::topLineCollection()
{
    return Lazy(topLineCollection_, "topLineCollection", [] { return MakeLine(); });
}
ui::Button& DanceView::bottomLineCollection()
{
    return Lazy(bottomLineCollection_, "bottomLineCollection", [] {
        auto b = MakeLine();
        b->titleLabel().setAdjustsFontSizeToFitWidth(true);
        return b;
    });
}

MoveButton& DanceView::circle()
{
    return Lazy(circle_, "circle", [] {
        // No move type is set here. The corner radius is missing too, because it depends on the
        // laid-out width; setupLayout sets it after its first layout pass.
        auto b = ui::make<MoveButton>();
        b->setBackgroundColor(kDim);
        b->layer().setBorderColor(Color::white());
        b->layer().setBorderWidth(3);
        // Keeps the circle above the strip, which is added after it, and above the lines at level
        // 1. Its translucent fill lets the moves behind it show through.
        b->layer().setZPosition(2);
        return b;
    });
}

// ---- 2. setupLayout ----

void DanceView::setupLayout()
{
    // Give the view its frame first and call this once. Sizes given as multipliers follow later
    // resizes, but offsets computed from W and H do not: at a height of 400 the top buttons start
    // at 72, and if the view grows to 500 they still start there while their side goes from 64 to
    // 80. A second call would add the constraints and gradients again.
    const double W = frame().width(), H = frame().height();
    // Takes shared ownership from a plain reference, which works because the slots already hold
    // the children in shared pointers. Each child is added before its constraints are activated,
    // since constraints between views need a common ancestor.
    auto add = [](ui::View& parent, ui::View& child) { parent.addSubview(child.shared_from_this()); };
    ui::View& self = *this;
    ui::LayoutGuide& safe = safeAreaLayoutGuide();

    add(self, topTittle());
    // The plate starts 18 points above the view, which hides its upper rounded corners. At a
    // height of 400 it is 60 tall and runs from -18 to 42, so the visible part is centred at 21
    // while the plate's own centre is at 12. The 8-point shift of the picture and the label brings
    // them to 20.
    ui::LayoutConstraint::activate({
        topTittle().centerXAnchor().equalTo(centerXAnchor()),
        topTittle().topAnchor().equalTo(topAnchor(), -18),
        topTittle().widthAnchor().equalTo(widthAnchor(), 0.666, 0),
        topTittle().heightAnchor().equalTo(heightAnchor(), 0.15, 0),
    });
    add(topTittle(), topImage());
    add(topTittle(), topLabel());
    ui::LayoutConstraint::activate({
        topImage().widthAnchor().equalTo(topTittle().heightAnchor(), 0.607, 0),
        topImage().heightAnchor().equalTo(topTittle().heightAnchor(), 0.607, 0),
        topImage().leftAnchor().equalTo(topTittle().leftAnchor(), H * 0.05),
        topImage().centerYAnchor().equalTo(topTittle().centerYAnchor(), 8),
        topLabel().leftAnchor().equalTo(topImage().rightAnchor(), W * 0.02),
        topLabel().centerYAnchor().equalTo(topTittle().centerYAnchor(), 8),
        topLabel().widthAnchor().equalTo(topTittle().widthAnchor(), 0.707, 0),
        topLabel().heightAnchor().equalTo(heightAnchor(), 0.04, 0),
    });

    // The casts give the list a single element type; MoveButton and View pointers could not be
    // deduced together.
    for (ui::View* v : {static_cast<ui::View*>(&handLeft()), &errorView(), static_cast<ui::View*>(&legLeft())})
        add(self, *v);
    // A chain running downwards: each item hangs from the bottom of the one above. In shares of
    // the height, the hand button covers 0.18 to 0.34, the box 0.364 to 0.449 and the leg button
    // 0.473 to 0.633, which ends above the strip's top at 0.68. Making any item taller pushes
    // those below it towards the strip.
    ui::LayoutConstraint::activate({
        handLeft().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        handLeft().heightAnchor().equalTo(heightAnchor(), 0.16, 0),
        handLeft().leftAnchor().equalTo(leftAnchor(), W * 0.04),
        handLeft().topAnchor().equalTo(topAnchor(), H * 0.18),
        errorView().heightAnchor().equalTo(heightAnchor(), 0.085, 0),
        errorView().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        errorView().leftAnchor().equalTo(handLeft().leftAnchor()),
        errorView().topAnchor().equalTo(handLeft().bottomAnchor(), H * 0.024),
        legLeft().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        legLeft().heightAnchor().equalTo(heightAnchor(), 0.16, 0),
        legLeft().leftAnchor().equalTo(handLeft().leftAnchor()),
        legLeft().topAnchor().equalTo(errorView().bottomAnchor(), H * 0.024),
    });

    for (ui::View* v : {static_cast<ui::View*>(&handRight()), &bankView(), static_cast<ui::View*>(&legRight())})
        add(self, *v);
    // Mirrors the left column with the same heights and gaps, so the rows line up; change both
    // together. Offsets from the right edge are negative to point inwards.
    ui::LayoutConstraint::activate({
        handRight().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        handRight().heightAnchor().equalTo(heightAnchor(), 0.16, 0),
        handRight().rightAnchor().equalTo(rightAnchor(), -W * 0.04),
        handRight().topAnchor().equalTo(topAnchor(), H * 0.18),
        bankView().heightAnchor().equalTo(heightAnchor(), 0.085, 0),
        bankView().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        bankView().centerXAnchor().equalTo(handRight().centerXAnchor()),
        bankView().topAnchor().equalTo(handRight().bottomAnchor(), H * 0.024),
        legRight().widthAnchor().equalTo(heightAnchor(), 0.16, 0),
        legRight().heightAnchor().equalTo(heightAnchor(), 0.16, 0),
        legRight().rightAnchor().equalTo(rightAnchor(), -W * 0.04),
        legRight().topAnchor().equalTo(bankView().bottomAnchor(), H * 0.024),
    });

    add(errorView(), errorTopLabel());
    add(errorView(), errorBotLabel());
    // The title is pinned to the top and the counter to the bottom, at 0.42 and 0.61 of the
    // height, so they overlap by 0.03 and leave no gap between them.
    ui::LayoutConstraint::activate({
        errorTopLabel().widthAnchor().equalTo(errorView().widthAnchor()),
        errorTopLabel().centerXAnchor().equalTo(errorView().centerXAnchor()),
        errorTopLabel().heightAnchor().equalTo(errorView().heightAnchor(), 0.42, 0),
        errorTopLabel().topAnchor().equalTo(errorView().topAnchor()),
        errorBotLabel().widthAnchor().equalTo(errorView().widthAnchor()),
        errorBotLabel().centerXAnchor().equalTo(errorView().centerXAnchor()),
        errorBotLabel().heightAnchor().equalTo(errorView().heightAnchor(), 0.61, 0),
        errorBotLabel().bottomAnchor().equalTo(errorView().bottomAnchor()),
    });

    add(bankView(), bankTopLabel());
    add(bankView(), bankBotLabel());
    ui::LayoutConstraint::activate({
        bankTopLabel().widthAnchor().equalTo(bankView().widthAnchor()),
        bankTopLabel().leftAnchor().equalTo(bankView().leftAnchor()),
        bankTopLabel().heightAnchor().equalTo(bankView().heightAnchor(), 0.42, 0),
        bankTopLabel().topAnchor().equalTo(bankView().topAnchor()),
        bankBotLabel().widthAnchor().equalTo(bankView().widthAnchor()),
        bankBotLabel().leftAnchor().equalTo(bankView().leftAnchor()),
        bankBotLabel().heightAnchor().equalTo(bankView().heightAnchor(), 0.61, 0),
        bankBotLabel().bottomAnchor().equalTo(bankView().bottomAnchor()),
    });

    add(self, closeButton());
    // 8 points past the safe area's right edge where the screen reaches that far (a phone's
    // rounded corners); never past the screen's own edge, from which it keeps the gap it
    // keeps from the top.
    auto pastSafeArea = closeButton().rightAnchor().equalTo(safe.rightAnchor(), 8);
    // One below required, so this constraint gives way when it conflicts with the limit at the
    // screen's edge. At a height of 400 that limit is 9.6 points inside the edge. With a safe-area
    // inset of 44 the button ends 36 points inside and both hold; with no inset it would end 8
    // points outside, so the limit wins.
    pastSafeArea->setPriority(999);
    ui::LayoutConstraint::activate({
        closeButton().topAnchor().equalTo(safe.topAnchor(), H * 0.024),
        pastSafeArea,
        closeButton().rightAnchor().lessThanOrEqualTo(rightAnchor(), -H * 0.024),
        closeButton().heightAnchor().equalTo(heightAnchor(), 0.053, 0),
        closeButton().widthAnchor().equalTo(widthAnchor(), 0.1, 0),
    });

    add(self, circle());
    ui::LayoutConstraint::activate({
        circle().centerXAnchor().equalTo(centerXAnchor()),
        circle().widthAnchor().equalTo(heightAnchor(), 0.28, 0),
        circle().heightAnchor().equalTo(heightAnchor(), 0.28, 0),
        circle().bottomAnchor().equalTo(bottomAnchor(), -H * 0.1),
    });
    // Rounded only when the circle gets a width from the frame the view has now.
    layoutIfNeeded();
    // Half the side makes a full circle, as width and height are both 0.28 of the view's height:
    // at 400 the side is 112 and the radius 56. The radius stays fixed if the view is resized
    // later.
    circle().layer().setCornerRadius(circle().frame().width() / 2);

    add(self, danceCollection());
    // The strip takes its vertical centre from the circle, so moving the circle moves the strip
    // and both lines with it.
    ui::LayoutConstraint::activate({
        danceCollection().heightAnchor().equalTo(heightAnchor(), 0.16, 0),
        danceCollection().widthAnchor().equalTo(widthAnchor(), 0.92, 0),
        danceCollection().centerXAnchor().equalTo(centerXAnchor()),
        danceCollection().centerYAnchor().equalTo(circle().centerYAnchor()),
    });

    add(self, bottomLabel());
    ui::LayoutConstraint::activate({
        bottomLabel().centerXAnchor().equalTo(centerXAnchor()),
        bottomLabel().bottomAnchor().equalTo(safe.bottomAnchor()),
        bottomLabel().heightAnchor().equalTo(heightAnchor(), 0.073, 0),
        bottomLabel().widthAnchor().equalTo(widthAnchor(), 0.174, 0),
    });

    add(self, topLineCollection());
    add(self, bottomLineCollection());
    // Each line is centred 5 points outside the strip and is 3 thick, which leaves a gap of 3.5
    // points.
    ui::LayoutConstraint::activate({
        topLineCollection().widthAnchor().equalTo(danceCollection().widthAnchor()),
        topLineCollection().heightAnchor().equalToConstant(3),
        topLineCollection().centerXAnchor().equalTo(danceCollection().centerXAnchor()),
        topLineCollection().centerYAnchor().equalTo(danceCollection().topAnchor(), -5),
        bottomLineCollection().widthAnchor().equalTo(danceCollection().widthAnchor()),
        bottomLineCollection().heightAnchor().equalToConstant(3),
        bottomLineCollection().centerXAnchor().equalTo(danceCollection().centerXAnchor()),
        bottomLineCollection().centerYAnchor().equalTo(danceCollection().bottomAnchor(), 5),
    });

    // The lines were added after the earlier pass, so they have no size until this one runs. The
    // gradients read their frames straight afterwards.
    layoutIfNeeded();
    AddLineGradient(topLineCollection());
    AddLineGradient(bottomLineCollection());
}
