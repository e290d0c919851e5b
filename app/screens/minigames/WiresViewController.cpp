// 1. making the views  2. arranging them  3. dealing and the countdown  4. taps and lines
// 5. the end
#include "app/screens/minigames/WiresViewController.h"

#include <algorithm>

#include "app/screens/minigames/MiniGameKit.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kWiresAccent = Color::rgb(226, 49, 21);
const Color kSelection = Color::rgb(226, 49, 12);

// Text too long for the label's width is shrunk to fit, so the size given here is an upper limit.
std::shared_ptr<ui::Label> TextLabel(const std::string& text, double size = 15.5)
{
    auto l = ui::make<ui::Label>();
    l->setText(text);
    l->setTextColor(Color::white());
    l->setTextAlignment(ui::TextAlignment::Center);
    l->setFont(ui::Font::named("Montserrat-Bold", size));
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}

std::shared_ptr<ui::Button> PanelButton(const std::string& title)
{
    auto b = ui::make<ui::Button>();
    b->setTitle(title);
    b->setTitleColor(Color::white());
    b->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 15));
    b->setClipsToBounds(true);
    b->layer().setCornerRadius(20);
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    return b;
}

// The three layouts: A when both width and height are compact, B when only the height is, C
// whenever the height is not compact, whatever the width.
enum class Variant { A, B, C };
Variant VariantOf(const ui::View& v)
{
    auto t = v.traitCollection();
    if (t.vertical != ui::SizeClass::Compact)
        return Variant::C;
    return t.horizontal == ui::SizeClass::Compact ? Variant::A : Variant::B;
}
}  // namespace

// ---- 1. making the views ----

WireViewController::WireViewController(const std::string& json)
{
    guiId = GUIManager::GUIID::DIALOG_WIRES;
    dismissTouches = true;
    mainView = ui::make<minigames::ArtView>("mainImage");
    leftView = ui::make<ui::View>();
    leftView->setBackgroundColor(Color{0.083, 0.083, 0.083, 0.3});
    secsLabel = TextLabel("секунд");
    secsCountLabel = TextLabel("", 50);
    leftTimeLabel = TextLabel("Осталось времени:");
    fixedWiresCountLabel = TextLabel("");
    fixedWiresCountLabel->setClipsToBounds(true);
    fixedWiresCountLabel->layer().setCornerRadius(15);
    fixedWiresCountLabel->layer().setBorderWidth(1);
    fixedWiresCountLabel->layer().setBorderColor(kWiresAccent);
    fixedWiresLabel = TextLabel("Исправлено проводки:");
    lineView = ui::make<ui::View>();
    helpButton = PanelButton("Помощь");
    helpButton->setBackgroundColor(kWiresAccent);
    // Hidden, but still part of the layout: the exit button hangs below it and copies its size,
    // and the information bar takes its height. Taking it out of the tree would leave those
    // without their measures.
    helpButton->setHidden(true);
    exitButton = PanelButton("Выйти");
    exitButton->layer().setBorderWidth(1);
    exitButton->layer().setBorderColor(kWiresAccent);
    exitButton->setName("exitButton");
    informationView = ui::make<ui::View>();
    informationView->setBackgroundColor(kWiresAccent);
    informationLabel = TextLabel("ИНФОРМАЦИЯ");
    helpLabel = TextLabel("Соедините соответствующие провода");
    helpView = ui::make<minigames::ArtView>("alert");
    // The two helper functions above have already done this for the labels and the panel buttons;
    // these views are made without them.
    for (auto* v : {mainView.get(), leftView.get(), lineView.get(), informationView.get(), helpView.get()})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
    secsCountLabel->setName("secsCountLabel");
    fixedWiresCountLabel->setName("fixedWiresCountLabel");

    // One entry for each pair of buttons. dealWires uses the position here as an index into both
    // columns, so there may be no more entries than buttons, and the colours must differ because
    // checkColor recognises a pair by colour alone.
    wires = {{"redWire", Color::rgb(255, 31, 31)},
             {"yellowWire", Color::rgb(255, 220, 74)},
             {"greenWire", Color::rgb(60, 188, 101)},
             {"blueWire", Color::rgb(63, 91, 188)},
             {"pinkWire", Color::rgb(202, 64, 255)}};

    auto o = codable::Object::tryParse(json);
    if (o) {
        try {
            // The limit is read into a local first, so a failed read leaves data unset, and
            // viewDidLoad then starts no countdown.
            int64_t limit = 0;
            o->get("i", limit);
            data = limit;
            timeLeft = limit;
        } catch (const codable::DecodingError&) {
        }
    }
    if (!data)
        DebugLog("[Error]: wires: the opening message has no time limit\n");
}

WireViewController::~WireViewController()
{
    if (timer)
        timer->invalidate();
}

void WireViewController::viewDidLoad()
{
    // The tags carry the position: left buttons have 0 to 4, right buttons 5 to 9. Both vectors
    // stay in tag order, since the tap handlers turn a tag straight into an index.
    for (int k = 0; k < 5; ++k) {
        auto l = ui::make<LeftWireButton>();
        l->setTag(k);
        l->setName("left" + std::to_string(k));
        leftButtons.push_back(l);
        auto r = ui::make<RightWireButton>();
        r->setTag(k + 5);
        r->setName("right" + std::to_string(k));
        rightButtons.push_back(r);
        // The buttons belong to the screen, so a strong pointer in their actions would form a
        // cycle and keep the screen alive.
        std::weak_ptr<ui::ViewController> weak = shared_from_this();
        l->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<WireViewController>(weak.lock()))
                self->setColor(c.tag());
        });
        r->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<WireViewController>(weak.lock()))
                self->setColorForRight(c.tag());
        });
    }
    exitButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeWiresView(); });
    setupLayout();
    // A message without a limit cannot start a game: the screen offers only the exit.
    if (data)
        startTimer();
    // Needs the ten buttons made above. The layout calls after it lean on setupLayout, which has
    // put leftView and informationView into the tree they are tied to.
    dealWires();
    setupWireButtonsLayout();
    setupHelpLayout();
}

void WireViewController::viewDidAppear(bool)
{
    // The rule's gradient needs the laid-out width of lineView. A second appearance is harmless:
    // the gradient is made once and the dots merely get their radius again.
    addLineGradient();
    roundTheDots();
}

// A window of another size moves the wires: the dots, the rule and the lines go with them.
void WireViewController::viewDidLayoutSubviews()
{
    // The constraints size lineView but not a layer added to it by hand, so its frame is copied
    // here.
    if (lineGradient_)
        lineGradient_->setFrame({0, 0, lineView->bounds().width(), lineView->bounds().height()});
    roundTheDots();
    // lines and connections_ grow together in drawLine, so one index names a line and the two
    // buttons it joins. The path is worked out afresh from where those buttons now stand.
    for (size_t k = 0; k < lines.size(); ++k) {
        ui::BezierPath path = linePath(connections_[k]);
        const auto& was = lines[k]->path().elements();
        const auto& now = path.elements();
        // An unchanged line is not drawn again.
        if (!std::equal(was.begin(), was.end(), now.begin(), now.end(), [](const auto& a, const auto& b) {
                // linePath makes one move and one straight line, each with a single point, so
                // comparing the first point of each element is enough.
                return a.op == b.op && a.p[0] == b.p[0];
            }))
            lines[k]->setPath(std::move(path));
    }
}

void WireViewController::roundTheDots()
{
    // A dot's width is a share of its button's, so half of it changes with the window.
    for (auto& b : leftButtons)
        b->roundView->layer().setCornerRadius(b->roundView->bounds().width() / 2);
    for (auto& b : rightButtons)
        b->roundView->layer().setCornerRadius(b->roundView->bounds().width() / 2);
}

// A screen removed from outside stops its countdown.
void WireViewController::willMoveToParent(ui::ViewController* parent)
{
    if (!parent) {
        // With the flag set, sendResult returns at once: a screen taken out from outside reports
        // nothing. Taps and a tick still on its way are ignored too.
        finished_ = true;
        if (timer)
            timer->invalidate();
    }
}

// ---- 2. arranging the views ----

void WireViewController::setupLayout()
{
    ui::View& root = view();
    // The order is also the stacking: the background picture comes first, then the column's panel,
    // then what stands on them.
    for (ui::View* v : std::initializer_list<ui::View*>{
             mainView.get(), leftView.get(), secsLabel.get(), secsCountLabel.get(), leftTimeLabel.get(),
             fixedWiresCountLabel.get(), fixedWiresLabel.get(), lineView.get(), helpButton.get(), exitButton.get(),
             informationView.get(), informationLabel.get()})
        root.addSubview(v->shared_from_this());
    // Read once, while the view loads. The radii and fonts chosen from it stay as they are if the
    // window later changes its size class.
    Variant variant = VariantOf(root);
    double buttonRadius = variant == Variant::A ? 15 : variant == Variant::B ? 20 : 35;
    fixedWiresCountLabel->layer().setCornerRadius(variant == Variant::A ? 12.5 : variant == Variant::B ? 15 : 30);
    helpButton->layer().setCornerRadius(buttonRadius);
    exitButton->layer().setCornerRadius(buttonRadius);
    if (variant == Variant::C) {
        for (auto* l : {informationLabel.get(), fixedWiresCountLabel.get(), helpLabel.get()})
            l->setFont(ui::Font::named("Montserrat-Bold", 25));
        helpButton->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 20));
        exitButton->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 20));
    }
    auto W = root.widthAnchor();
    auto H = root.heightAnchor();
    // Width and height as shares of the root: on a root of 960 by 480 the help button comes out at
    // about 140 by 47.
    auto size = [&](ui::View& v, double w, double h) {
        return std::vector<ui::ConstraintRef>{v.widthAnchor().equalTo(W, w, 0), v.heightAnchor().equalTo(H, h, 0)};
    };
    // A caption that a narrow screen widens to the room its text needs at the least readable
    // size (the column is wider).
    auto sizeAtLeast = [&](ui::View& v, double w, double h, double least) {
        auto share = v.widthAnchor().equalTo(W, w, 0);
        // One below the required priority, so the least width wins when the two disagree. For the
        // 36-point caption, a root 640 wide gives a share of 35 and the label gets 36; at 960 the
        // share of 52.5 holds.
        share->setPriority(999);
        return std::vector<ui::ConstraintRef>{share, v.widthAnchor().greaterThanOrEqualToConstant(least),
                                              v.heightAnchor().equalTo(H, h, 0)};
    };
    // The column is one vertical chain hung on secsLabel, which sits at the panel's middle. The
    // figure, its caption and the wire count stack upwards from it with negative offsets; the rule
    // and the two buttons follow downwards. Moving one link moves all that lie beyond it.
    std::vector<ui::ConstraintRef> c = {
        mainView->leadingAnchor().equalTo(root.leadingAnchor()),
        mainView->trailingAnchor().equalTo(root.trailingAnchor()),
        mainView->topAnchor().equalTo(root.topAnchor()),
        mainView->bottomAnchor().equalTo(root.bottomAnchor()),
        leftView->leadingAnchor().equalTo(root.leadingAnchor()),
        leftView->topAnchor().equalTo(root.topAnchor()),
        leftView->bottomAnchor().equalTo(root.bottomAnchor()),
        leftView->widthAnchor().equalTo(W, 0.227604, 0),
        secsLabel->centerYAnchor().equalTo(leftView->centerYAnchor()),
        // Apart: the figure's frame ran 4 points over the word's, its digits onto the word.
        secsCountLabel->bottomAnchor().equalTo(secsLabel->topAnchor(), -4),
        leftTimeLabel->bottomAnchor().equalTo(secsCountLabel->topAnchor(), -5),
        fixedWiresCountLabel->bottomAnchor().equalTo(leftTimeLabel->topAnchor(), -17.5),
        fixedWiresLabel->bottomAnchor().equalTo(fixedWiresCountLabel->topAnchor(), -8.5),
        lineView->topAnchor().equalTo(secsLabel->bottomAnchor(), 22.5),
        helpButton->topAnchor().equalTo(lineView->bottomAnchor(), 39.5),
        exitButton->topAnchor().equalTo(helpButton->bottomAnchor(), 18),
        exitButton->widthAnchor().equalTo(helpButton->widthAnchor()),
        exitButton->heightAnchor().equalTo(helpButton->heightAnchor()),
        informationView->leadingAnchor().equalTo(root.leadingAnchor()),
        informationView->topAnchor().equalTo(root.topAnchor()),
        informationView->trailingAnchor().equalTo(leftView->trailingAnchor()),
        informationView->heightAnchor().equalTo(helpButton->heightAnchor()),
        informationLabel->centerXAnchor().equalTo(informationView->centerXAnchor()),
        informationLabel->centerYAnchor().equalTo(informationView->centerYAnchor()),
    };
    // The chain fixes only the vertical places; this centres its members across the panel. The
    // information label is centred in its own bar instead.
    for (ui::View* v : std::initializer_list<ui::View*>{secsLabel.get(), secsCountLabel.get(), leftTimeLabel.get(),
                                                         fixedWiresCountLabel.get(), fixedWiresLabel.get(),
                                                         lineView.get(), helpButton.get(), exitButton.get()})
        c.push_back(v->centerXAnchor().equalTo(leftView->centerXAnchor()));
    // The clock is as wide as the count under it: a ten-digit limit still reads.
    for (auto& s : {sizeAtLeast(*secsLabel, 0.0546875, 0.03229167, 36), size(*secsCountLabel, 0.18020833, 0.10416667),
                    sizeAtLeast(*leftTimeLabel, 0.1484375, 0.03229167, 92), size(*fixedWiresCountLabel, 0.18020833, 0.07395833),
                    size(*fixedWiresLabel, 0.1796875, 0.03229167), size(*lineView, 0.184375, 0.01),
                    size(*helpButton, 0.1458333, 0.09791667), size(*informationLabel, 0.12604167, 0.03229167)})
        c.insert(c.end(), s.begin(), s.end());
    ui::LayoutConstraint::activate(c);
}

// Places both columns from the middle left button: the other left buttons are stacked above and
// below it, and each right button takes its top from the left one in the same row. A pair in one
// row therefore stays level at any size.
void WireViewController::setupWireButtonsLayout()
{
    ui::View& root = view();
    auto& L = leftButtons;
    auto& R = rightButtons;
    // Added third, eighth, second, first, fourth, fifth, then the other right buttons.
    for (ui::View* v : std::initializer_list<ui::View*>{L[2].get(), R[2].get(), L[1].get(), L[0].get(), L[3].get(),
                                                         L[4].get(), R[0].get(), R[1].get(), R[3].get(), R[4].get()}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(v->shared_from_this());
    }
    Variant variant = VariantOf(root);
    // The same gap separates the left column from the panel and the right column from the screen's
    // edge.
    double g4 = variant == Variant::A ? 80 : 102;
    std::vector<ui::ConstraintRef> c = {
        L[2]->centerYAnchor().equalTo(root.centerYAnchor()),
        L[2]->leadingAnchor().equalTo(leftView->trailingAnchor(), g4),
        R[2]->topAnchor().equalTo(L[2]->topAnchor()),
        R[2]->trailingAnchor().equalTo(root.trailingAnchor(), -g4),
        L[1]->bottomAnchor().equalTo(L[2]->topAnchor(), -8.5),
        L[0]->bottomAnchor().equalTo(L[1]->topAnchor(), -8.5),
        L[3]->topAnchor().equalTo(L[2]->bottomAnchor(), 8.5),
        L[4]->topAnchor().equalTo(L[3]->bottomAnchor(), 8.5),
    };
    for (int k : {0, 1, 3, 4}) {
        c.push_back(L[k]->leadingAnchor().equalTo(L[2]->leadingAnchor()));
        c.push_back(R[k]->topAnchor().equalTo(L[k]->topAnchor()));
        c.push_back(R[k]->trailingAnchor().equalTo(R[2]->trailingAnchor()));
    }
    for (int k = 0; k < 5; ++k)
        for (ui::View* v : std::initializer_list<ui::View*>{L[k].get(), R[k].get()}) {
            // The five rows and their gaps must fit the height: on a root 400 high each button is
            // 62.5, so five of them and four gaps of 8.5 take 346.5.
            c.push_back(v->widthAnchor().equalTo(root.widthAnchor(), 0.165625, 0));
            c.push_back(v->heightAnchor().equalTo(root.heightAnchor(), 0.15625, 0));
        }
    ui::LayoutConstraint::activate(c);
}

void WireViewController::setupHelpLayout()
{
    ui::View& root = view();
    root.addSubview(helpLabel);
    root.addSubview(helpView);
    Variant variant = VariantOf(root);
    // g1 is the text's distance from the top and g2 its distance from the information bar. The
    // picture is placed leftwards from the text by g3, so g2 has to leave room for it.
    double g1 = variant == Variant::A ? 10 : 20;
    double g2 = variant == Variant::A ? 170 : 247;
    double g3 = variant == Variant::A ? 3 : 10;
    ui::LayoutConstraint::activate({
        helpLabel->topAnchor().equalTo(root.topAnchor(), g1),
        helpLabel->leadingAnchor().equalTo(informationView->trailingAnchor(), g2),
        helpLabel->widthAnchor().equalTo(root.widthAnchor(), 0.2984375, 0),
        helpLabel->heightAnchor().equalTo(root.heightAnchor(), 0.03229167, 0),
        helpView->trailingAnchor().equalTo(helpLabel->leadingAnchor(), -g3),
        helpView->centerYAnchor().equalTo(helpLabel->centerYAnchor()),
        helpView->widthAnchor().equalTo(root.widthAnchor(), 0.02655625, 0),
        variant == Variant::C ? helpView->heightAnchor().equalTo(root.widthAnchor(), 0.02655625, 0)
                              : helpView->heightAnchor().equalTo(root.heightAnchor(), 0.053125, 0),
    });
}

void WireViewController::addLineGradient()
{
    // One gradient is enough for the screen's life; it is kept in lineGradient_ so that later
    // layouts can resize it.
    if (lineGradient_)
        return;
    auto g = std::make_shared<ui::GradientLayer>();
    g->setFrame({0, 0, lineView->bounds().width(), lineView->bounds().height()});
    // The accent colour is full in the middle and fades out towards both ends of the rule.
    g->setColors({Color::clear(), kWiresAccent, Color::clear()});
    g->setLocations({0, 0.5, 1});
    g->setStartPoint({0, 0.5});
    g->setEndPoint({1, 0.5});
    lineView->layer().insertSublayer(g, 0);
    lineGradient_ = g;
}

// ---- 3. dealing and the countdown ----

void WireViewController::dealWires()
{
    // Three separate shuffles: wire k goes to the k-th button of each shuffled column, so every
    // colour lands once on each side in unrelated rows. Blue may fall to left button 2 and right
    // button 4, for instance, which makes tags 2 and 9 a pair. Copies are shuffled because the
    // original vectors must keep their tag order.
    auto lefts = minigames::shuffledCopy(leftButtons);
    auto rights = minigames::shuffledCopy(rightButtons);
    auto dealt = minigames::shuffledCopy(wires);
    for (size_t k = 0; k < dealt.size(); ++k) {
        lefts[k]->wireView->setArt(dealt[k].viewColor);
        lefts[k]->lineColor = dealt[k].lineColor;
        rights[k]->wireView->setArt(dealt[k].viewColor);
        // One picture serves both columns; the right one shows it mirrored.
        rights[k]->wireView->setMirrored(true);
        rights[k]->lineColor = dealt[k].lineColor;
    }
}

void WireViewController::startTimer()
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Shows the starting figures without waiting a second for the first tick. The block reads the
    // members when it runs, not when it is queued.
    ui::MainQueue::async([weak] {
        if (auto self = std::static_pointer_cast<WireViewController>(weak.lock())) {
            self->secsCountLabel->setText(std::to_string(self->timeLeft));
            self->fixedWiresCountLabel->setText(std::to_string(self->fixedWires) + "/5");
        }
    });
    timer = ui::Timer::scheduledTimer(1.0, true, [weak](ui::Timer&) {
        if (auto self = std::static_pointer_cast<WireViewController>(weak.lock()))
            self->updateTimer();
    });
}

void WireViewController::updateTimer()
{
    if (finished_)
        return;
    // Tested before the count goes down, so zero stays on the screen for a full second: a limit of
    // 10 shows 0 on the tenth tick and ends on the eleventh. A limit of zero or less ends on the
    // first tick.
    if (timeLeft < 1) {
        timer->invalidate();
        sendResult(0, fixedWires);
        return;
    }
    --timeLeft;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::MainQueue::async([weak] {
        if (auto self = std::static_pointer_cast<WireViewController>(weak.lock()))
            self->secsCountLabel->setText(std::to_string(self->timeLeft));
    });
    // A full set is noticed here rather than in checkColor, so the fifth line can be seen for up
    // to a second before the screen closes.
    if (fixedWires == 5) {
        timer->invalidate();
        sendResult(0, fixedWires);
    }
}

// ---- 4. taps and lines ----

namespace {
// Outlines the button at the given position and clears the outline of the rest, so a column shows
// at most one pick. The position is an index into this column, not a tag.
template <class Button>
void Select(std::vector<std::shared_ptr<Button>>& buttons, int position)
{
    for (int p = 0; p < static_cast<int>(buttons.size()); ++p) {
        auto& b = buttons[p];
        if (p != position) {
            b->layer().setBorderWidth(0);
            continue;
        }
        ui::AnimationOptions linear;
        linear.curve = ui::TimingCurve::Linear;
        std::weak_ptr<ui::View> weak = b;
        // The button shrinks to 0.7 of its size within a tenth of a second and springs back when
        // the animation ends. checkColor runs while this is still going on, which is why linePath
        // cannot rely on the button's frame.
        ui::View::animate(0.1, 0, linear, [b] { b->setTransform(ui::AffineTransform::scale(0.7, 0.7)); },
                          [weak](bool) {
                              if (auto v = weak.lock())
                                  v->setTransform(ui::AffineTransform::identity());
                          });
        b->layer().setBorderWidth(1);
        b->layer().setBorderColor(kSelection);
    }
}
}  // namespace

void WireViewController::setColor(int tag)
{
    // The tag becomes an index into leftButtons, so anything outside 0 to 4 is turned away.
    if (finished_ || tag < 0 || tag > 4)
        return;
    Select(leftButtons, tag);
    actuallyLeftButtonTappedIndex = tag;
    // Tells checkColor which side was tapped last; that decides which end of the line leaves its
    // dot uncovered.
    checkColor(true);
}

void WireViewController::setColorForRight(int tag)
{
    if (finished_ || tag < 5 || tag > 9)
        return;
    Select(rightButtons, tag - 5);
    // Kept as the tag, 5 to 9; checkColor takes the 5 off again when it needs the position.
    actuallyRightButtonTappedIndex = tag;
    checkColor(false);
}

void WireViewController::checkColor(bool afterLeft)
{
    // A pair needs one pick on each side; the first tap only records its own.
    if (!actuallyLeftButtonTappedIndex || !actuallyRightButtonTappedIndex)
        return;
    auto& l = leftButtons[*actuallyLeftButtonTappedIndex];
    auto& r = rightButtons[*actuallyRightButtonTappedIndex - 5];
    // Both picks stay after a mismatch, so the player need change only one side. With left 0 red
    // and right 7 blue, a tap on a red right 5 completes the pair without another tap on the left.
    if (l->lineColor != r->lineColor)
        return;
    ++fixedWires;
    fixedWiresCountLabel->setText(std::to_string(fixedWires) + "/5");
    drawLine(*actuallyRightButtonTappedIndex - 5, *actuallyLeftButtonTappedIndex, afterLeft);
    // Cleared only after drawLine has used them. If they stayed, the next tap would be compared
    // with a button that is already joined.
    actuallyLeftButtonTappedIndex.reset();
    actuallyRightButtonTappedIndex.reset();
}

void WireViewController::drawLine(int right, int left, bool afterLeft)
{
    auto& r = *rightButtons[right];
    auto& l = *leftButtons[left];
    // The outline marks an open pick, and this one is settled.
    r.layer().setBorderWidth(0);
    l.layer().setBorderWidth(0);
    // Recorded before the path is made, because linePath works from this entry and
    // viewDidLayoutSubviews will use it again after a resize.
    connections_.push_back({left, right, afterLeft});
    auto shape = std::make_shared<ui::ShapeLayer>();
    shape->setPath(linePath(connections_.back()));
    // Either end would do, as checkColor has just found the two colours equal.
    shape->setStrokeColor(r.lineColor);
    shape->setFillColor(std::nullopt);
    shape->setLineWidth(5);
    // Added to the root's layer rather than to a button, because the line crosses the space
    // between the columns.
    view().layer().addSublayer(shape);
    lines.push_back(shape);
    // Joined buttons take no more taps, so a pair cannot be counted twice and fixedWires stops at
    // 5.
    r.setUserInteractionEnabled(false);
    l.setUserInteractionEnabled(false);
}

// From the left wire to the right one: from the centre of one end's dot to the outer edge of
// the other's, the dot of the end tapped last left uncovered. The dots sit centred on the
// buttons' facing edges, so an edge is half a dot out.
ui::BezierPath WireViewController::linePath(const Connection& c) const
{
    const LeftWireButton& l = *leftButtons[c.left];
    const RightWireButton& r = *rightButtons[c.right];
    // The buttons' resting frames: the one just tapped is still shrunk by its bounce.
    auto resting = [](const ui::View& v) {
        // A transform changes a view's frame but not its bounds or centre. A button 100 wide at
        // scale 0.7 would report a right edge 15 points too far in, and the line would start
        // there.
        ui::Size size = v.bounds().size;
        return ui::Rect{v.center().x - size.width / 2, v.center().y - size.height / 2, size.width, size.height};
    };
    ui::Rect lf = resting(l);
    ui::Rect rf = resting(r);
    ui::BezierPath path;
    // With the left button's edge at 300, the right one's at 500 and dots 20 wide, a left pick
    // made last gives a line from 310 to 500; a right pick made last gives one from 300 to 490.
    if (c.afterLeft) {
        path.moveTo({lf.maxX() + l.roundView->bounds().width() / 2, lf.midY()});
        path.lineTo({rf.minX(), rf.midY()});
    } else {
        path.moveTo({lf.maxX(), lf.midY()});
        path.lineTo({rf.minX() - r.roundView->bounds().width() / 2, rf.midY()});
    }
    return path;
}

void WireViewController::closeWiresView()
{
    // There is no timer when the opening message had no limit.
    if (timer)
        timer->invalidate();
    // Leaving early reports the pairs joined so far, in the same form as when the time runs out.
    sendResult(0, fixedWires);
}

// ---- 5. the end ----

void WireViewController::sendResult(int t, int64_t a)
{
    // The exit button and the countdown both end here, and the first to arrive wins; the flag is
    // set before the sending, so one screen gives at most one result.
    if (finished_)
        return;
    finished_ = true;
    codable::Writer w;
    w.set("t", t).set("a", a);
    minigames::SendResultAndClose(guiId, w.str());
}
