// 1. pipes and the solution  2. making and arranging the views  3. set-up and look
// 4. choosing, laying, turning, removing  5. the check and the water  6. the end
#include "app/screens/minigames/PipesViewController.h"

#include <cmath>

#include "app/screens/minigames/MiniGameKit.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Control.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Label.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kPipesAccent{0.933, 0.275, 0.067, 1};
const Color kGrey{0.392, 0.392, 0.392, 1};
// Seconds for one half of a bounce; shrinking and growing back take twice this.
constexpr double kBounce = 0.06;

// Field positions of every cell number (row, column); the solution's cells are fixed,
// the rest are decoys.
constexpr int kCellPlaces[28][2] = {
    {0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}, {2, 5}, {1, 3}, {1, 2}, {2, 2},
    {2, 1}, {1, 1}, {2, 3}, {2, 4}, {1, 4}, {1, 5}, {1, 6}, {2, 6}, {0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {0, 6},
};

// Describes a wanted orientation. The side is set directly and counter stays 0, which does no harm
// because sameAs ignores counter; calling updateSides on such a pipe would overwrite the side with
// leftTop.
Pipe Corner(SideForCornerPipe side)
{
    Pipe p = Pipe::make(PipeType::corner);
    p.sideForCornerPipe = side;
    return p;
}

Pipe Line(SideForLinePipe side)
{
    Pipe p = Pipe::make(PipeType::line);
    p.sideForLinePipe = side;
    return p;
}

// Shrinks the view to 0.8 and back, then runs the completion.
void Bounce(ui::View& v, std::function<void()> done)
{
    // A weak reference, so a pending bounce does not keep the view alive. If the view is gone by
    // the halfway point, the completion never runs.
    std::weak_ptr<ui::View> weak = v.shared_from_this();
    ui::View::animate(
        kBounce, [&v] { v.setTransform(ui::AffineTransform::scale(0.8, 0.8)); },
        [weak, done](bool) {
            auto view = weak.lock();
            if (!view)
                return;
            ui::View::animate(
                kBounce, [view] { view->setTransform(ui::AffineTransform::identity()); },
                [done](bool) {
                    if (done)
                        done();
                });
        });
}

// The grey border is also the resting state that highlightChoice puts back on a tile.
void FrameStyle(ui::View& v, double radius)
{
    v.layer().setCornerRadius(radius);
    v.layer().setBorderWidth(1);
    v.layer().setBorderColor(kGrey);
}
}  // namespace

// ---- 1. pipes and the solution ----

Pipe Pipe::make(PipeType type)
{
    Pipe p;
    p.type = type;
    p.counter = 0;
    // Gives a new pipe its sides at counter 0, horizontal or leftTop, matching the unturned
    // pictures that drawPipe paints.
    p.updateSides();
    return p;
}

// The corner table runs clockwise, one entry per quarter turn, while a line looks the same after
// two. Counter 3 therefore means leftBottom for a corner and vertical for a line. The side of the
// other kind is emptied so that sameAs compares like with like.
void Pipe::updateSides()
{
    static const SideForCornerPipe corners[4] = {SideForCornerPipe::leftTop, SideForCornerPipe::rightTop,
                                                 SideForCornerPipe::rightBottom, SideForCornerPipe::leftBottom};
    if (type == PipeType::line) {
        sideForLinePipe = counter % 2 == 0 ? SideForLinePipe::horizontal : SideForLinePipe::vertical;
        sideForCornerPipe.reset();
    } else {
        sideForCornerPipe = corners[counter % 4];
        sideForLinePipe.reset();
    }
}

// A line turned twice equals an unturned one, since both are horizontal, though their counters are
// 2 and 0.
bool Pipe::sameAs(const Pipe& o) const
{
    return type == o.type && sideForLinePipe == o.sideForLinePipe && sideForCornerPipe == o.sideForCornerPipe;
}

const std::vector<PipesViewController::Step>& PipesViewController::solution()
{
    using C = SideForCornerPipe;
    using L = SideForLinePipe;
    // The path depends on kCellPlaces: from the start marker down column 0 to row 3, right to cell
    // 5, up to cell 13, right to cell 17, up to cell 18, right to cell 20, then down to cell 21
    // and out to the end marker. Changing a place or an entry must keep each pipe's openings
    // facing its neighbours.
    static const std::vector<Step> steps = {
        {0, Corner(C::leftBottom), "pipeCornerWithWater"}, {1, Line(L::vertical), "pipeLineWithWater"},
        {2, Line(L::vertical), "pipeLineWithWater"},       {3, Corner(C::rightTop), "pipeCornerWithWater"},
        {4, Line(L::horizontal), "pipeLineWithWater"},     {5, Corner(C::leftTop), "pipeCornerWithWater"},
        {13, Corner(C::rightBottom), "pipeCornerWithWater"}, {16, Line(L::horizontal), "pipeLineWithWater"},
        {17, Corner(C::leftTop), "pipeCornerWithWater"},   {18, Corner(C::rightBottom), "pipeCornerWithWater"},
        {19, Line(L::horizontal), "pipeLineWithWater"},    {20, Corner(C::leftBottom), "pipeCornerWithWater"},
        {21, Corner(C::rightTop), "pipeCornerWithWater"},
    };
    return steps;
}

// ---- 2. making and arranging the views ----

PipesViewController::PipesViewController()
{
    dismissTouches = true;
    // The id under which send posts the result and closes the screen.
    guiId = GUIManager::GUIID::DIALOG_PIPES;
}

PipesViewController::~PipesViewController()
{
    // The timer's callback holds only a weak reference, so it does not keep the controller alive;
    // a repeating timer still has to be stopped here.
    if (timer)
        timer->invalidate();
}

void PipesViewController::viewDidLoad()
{
    ui::View& root = view();
    auto backdrop = ui::make<minigames::ArtView>("mainImage");
    backdrop->setName("backdrop");
    // Has to be the first subview: viewDidLayoutSubviews finds the backdrop as the front of the
    // list, and the other views lie above it.
    root.addSubview(backdrop);

    leftMenu = ui::make<ui::View>();
    leftMenu->setName("leftMenu");
    leftMenu->setBackgroundColor(Color{0.06, 0.06, 0.08, 0.85});
    root.addSubview(leftMenu);

    help = ui::make<ui::Label>();
    help->setName("help");
    help->setText("Выберите трубу");
    help->setNumberOfLines(0);
    help->setFont(ui::Font::named("Montserrat-Bold", 12));
    help->setTextColor(Color::white());
    help->setTextAlignment(ui::TextAlignment::Center);
    leftMenu->addSubview(help);

    for (int kind = 0; kind < 2; ++kind) {
        auto v = ui::make<ui::View>();
        v->setName(kind == 0 ? "choiceLine" : "choiceCorner");
        // The tag is the pipe kind, 0 for a line and 1 for a corner. highlightChoice copies it
        // into activePipe and placePipe reads it from there; it also equals the index in
        // pipeChoice.
        v->setTag(kind);
        v->setBackgroundColor(Color{0, 0, 0, 0.4});
        auto art = ui::make<minigames::ArtView>(kind == 0 ? "pipeLine" : "pipeCorner");
        art->setUserInteractionEnabled(false);
        art->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        v->addSubview(art);
        leftMenu->addSubview(v);
        pipeChoice.push_back(v);
    }

    auto exit = ui::make<ui::Button>();
    exit->setName("exitButton");
    exit->setTitle("Выйти");
    exit->setTitleColor(Color::white());
    exit->titleLabel().setFont(ui::Font::named("Montserrat-Regular", 15));
    leftMenu->addSubview(exit);
    exitButton = exit;

    for (int n = 0; n < kRows * kColumns; ++n) {
        auto v = ui::make<ui::View>();
        v->setName("cell" + std::to_string(n));
        // The tag, the index in both vectors and the key in data are the same cell number, which
        // is how a tap on a view finds its picture and its pipe.
        v->setTag(n);
        v->setBackgroundColor(Color{0, 0, 0, 0.35});
        // The picture is a view of its own inside the cell, so a pipe can be turned while the
        // cell's frame stays upright and the bounce scales the cell alone.
        auto image = ui::make<minigames::ArtView>();
        image->setUserInteractionEnabled(false);
        v->addSubview(image);
        root.addSubview(v);
        fieldForPipes.push_back(v);
        imagesForField.push_back(image);
    }
    // Where the water enters (left of cell 0) and leaves (right of cell 21).
    for (const char* name : {"start", "end"}) {
        auto marker = ui::make<ui::View>();
        marker->setName(name);
        marker->setBackgroundColor(Color{0.16, 0.5, 0.92, 0.45});
        root.addSubview(marker);
        // The order matters: layout places element 0 at the entry and element 1 at the exit.
        startAndEndFields.push_back(marker);
    }
}

// Frames by the screen's size: the panel on the left, the 4 x 7 field to its right.
void PipesViewController::viewDidLayoutSubviews()
{
    ui::Rect b = view().bounds();
    double W = b.width(), H = b.height();
    if (W <= 0 || H <= 0)
        return;
    view().subviews().front()->setFrame(b);
    double menuW = W * 0.26;
    leftMenu->setFrame({0, 0, menuW, H});
    help->setFrame({12, H * 0.12, menuW - 24, H * 0.2});
    // Limited by both width and height, so the two tiles fit side by side in the panel and stay
    // square.
    double choice = std::min(menuW * 0.34, H * 0.18);
    for (int kind = 0; kind < 2; ++kind) {
        pipeChoice[kind]->setBounds({0, 0, choice, choice});
        // Each centre is half a tile plus 6 from the panel's middle, which leaves a gap of 12
        // between the tiles.
        pipeChoice[kind]->setCenter({menuW / 2 + (kind == 0 ? -1 : 1) * (choice / 2 + 6), H * 0.36 + choice / 2});
        pipeChoice[kind]->subviews().front()->setFrame({0, 0, choice, choice});
    }
    exitButton->setFrame({menuW * 0.18, H * 0.74, menuW * 0.64, 44});

    // The markers take a column on each side of the field.
    double areaX = menuW + W * 0.03, areaW = W - areaX - W * 0.03;
    // Two extra columns are reserved for the markers. On an 800 x 400 screen the panel is 208
    // wide, the area starts at 232 and is 544 wide, so the cell is the smaller of 544 / 9 and 320
    // / 4, rounded down to 60.
    double cell = std::floor(std::min(areaW / (kColumns + 2), H * 0.8 / kRows));
    // Centres the nine columns in the area, then skips the start marker's column. For 800 x 400
    // this gives x = 232 + 2 + 60 = 294 and y = 80, so cell 0 is centred at 324, 110.
    double fieldX = areaX + (areaW - cell * (kColumns + 2)) / 2 + cell, fieldY = (H - cell * kRows) / 2;
    auto place = [&](ui::View& v, int row, int column) {
        // Bounds and centre: a cell may be mid-bounce (scaled) when layout runs.
        v.setBounds({0, 0, cell - 4, cell - 4});
        v.setCenter({fieldX + column * cell + cell / 2, fieldY + row * cell + cell / 2});
    };
    for (int n = 0; n < kRows * kColumns; ++n) {
        place(*fieldForPipes[n], kCellPlaces[n][0], kCellPlaces[n][1]);
        // The picture may carry a quarter-turn rotation, so it too is placed by bounds and centre.
        imagesForField[n]->setBounds({0, 0, cell - 4, cell - 4});
        imagesForField[n]->setCenter({(cell - 4) / 2, (cell - 4) / 2});
    }
    // Column -1 is the reserved column beside cell 0, and kColumns is the one beyond cell 21 in
    // row 2.
    place(*startAndEndFields[0], 0, -1);
    place(*startAndEndFields[1], 2, kColumns);
}

// ---- 3. set-up and look ----

void PipesViewController::viewDidAppear(bool)
{
    // The gestures and look are set once; later appearances change nothing.
    if (styled_)
        return;
    styled_ = true;
    // The sizes read here come from the laid-out views, so this set-up belongs after layout and
    // not in viewDidLoad, where the frames have not been set yet.
    double H = view().bounds().height();
    ui::Rect menu = leftMenu->bounds();

    auto top = std::make_shared<ui::GradientLayer>();
    top->setFrame({0, 0, menu.width(), menu.height() * 0.09});
    top->setColors({Color{1.0, 0.388, 0.094, 1}, Color{0.776, 0, 0, 1}});
    top->setLocations({0, 1});
    top->setStartPoint({0, 0});
    top->setEndPoint({1, 1});
    top->setZPosition(-1);
    leftMenu->layer().addSublayer(top);
    auto bar = std::make_shared<ui::GradientLayer>();
    bar->setFrame({0, H * 0.6, menu.width(), 4.5});
    bar->setColors({Color::clear(), kPipesAccent, Color::clear()});
    bar->setStartPoint({0, 0});
    bar->setEndPoint({1, 0});
    bar->setZPosition(-1);
    leftMenu->layer().addSublayer(bar);

    exitButton->layer().setCornerRadius(exitButton->bounds().height() / 2);
    exitButton->layer().setBorderWidth(1);
    exitButton->layer().setBorderColor(kPipesAccent);
    // The recognisers hang on views that this controller owns. A strong reference in their
    // callbacks would form a cycle and keep the screen alive after it closes.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto self = [weak] { return std::static_pointer_cast<PipesViewController>(weak.lock()); };
    exitButton->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer&) {
        if (auto s = self())
            s->exitAction();
    }));
    double radius = H * 0.02;
    for (auto& v : pipeChoice) {
        v->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self())
                s->pipeChoiceAction(*g.view());
        }));
        FrameStyle(*v, radius);
    }
    for (auto& v : fieldForPipes) {
        v->addGestureRecognizer(std::make_shared<ui::TapGestureRecognizer>([self](ui::GestureRecognizer& g) {
            if (auto s = self())
                s->setPipeOnField(g.view()->tag());
        }));
        v->addGestureRecognizer(std::make_shared<ui::LongPressGestureRecognizer>([self](ui::GestureRecognizer& g) {
            auto s = self();
            if (!s)
                return;
            // A long press arrives as two calls: the start shrinks the cell and the end restores
            // it. Other gesture states are ignored.
            if (g.state() == ui::GestureState::Began)
                s->removePipe(g.view()->tag(), true);
            else if (g.state() == ui::GestureState::Ended)
                s->removePipe(g.view()->tag(), false);
        }));
        FrameStyle(*v, radius);
    }
    for (auto& v : startAndEndFields)
        FrameStyle(*v, radius);
}

// Closed from outside: the water stops and nothing more is sent.
void PipesViewController::willMoveToParent(ui::ViewController* parent)
{
    if (!parent) {
        // Setting the flag also blocks send, so neither a late tick nor the exit button can post
        // after the screen has left its parent.
        sent_ = true;
        if (timer)
            timer->invalidate();
    }
}

// ---- 4. choosing, laying, turning, removing ----

void PipesViewController::highlightChoice(ui::View* choice)
{
    // activeCell points at the chosen tile in the menu, not at a field cell. It must still hold
    // the previous tile here, so callers update it only after this call.
    if (activeCell)
        activeCell->layer().setBorderColor(kGrey);
    if (!choice) {
        activePipe.reset();
        return;
    }
    choice->layer().setBorderColor(kPipesAccent);
    int tag = choice->tag();
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The kind becomes active only when the bounce ends. A field tap before that still acts on the
    // earlier state. The isFinish test keeps a late bounce from selecting a pipe after the puzzle
    // is solved.
    Bounce(*choice, [weak, tag] {
        if (auto s = std::static_pointer_cast<PipesViewController>(weak.lock()))
            if (!s->isFinish)
                s->activePipe = tag;
    });
}

void PipesViewController::pipeChoiceAction(ui::View& choice)
{
    if (isFinish)
        return;
    help->setText("Выберите ячейку, в которую желаете поставить трубу");
    highlightChoice(&choice);
    activeCell = &choice;
}

// A tap has two meanings: with a kind chosen it lays that pipe, replacing what is there; with none
// chosen it turns the pipe already in the cell, and an empty cell does nothing.
void PipesViewController::setPipeOnField(int cell)
{
    if (isFinish || cell < 0 || cell >= static_cast<int>(fieldForPipes.size()))
        return;
    if (!activePipe) {
        // The test matters because rotatePipe indexes data directly, which would create a pipe in
        // an empty cell.
        if (data.count(cell))
            rotatePipe(cell);
        return;
    }
    // Copied now, because activePipe can change before the bounce completes.
    int kind = *activePipe;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    Bounce(*fieldForPipes[cell], [weak, kind, cell] {
        if (auto s = std::static_pointer_cast<PipesViewController>(weak.lock()))
            if (!s->isFinish)
                s->placePipe(kind, cell);
    });
}

void PipesViewController::rotatePipe(int cell)
{
    auto& image = *imagesForField[cell];
    // The picture's rotation and the pipe's counter must advance together, as the check looks only
    // at data. A new line tapped once is drawn upright and has counter 1, which means vertical.
    image.setTransform(image.transform().concat(ui::AffineTransform::rotation(M_PI / 2)));
    Pipe& pipe = data[cell];
    pipe.counter = (pipe.counter + 1) % 4;
    pipe.updateSides();
    checkPipes();
}

void PipesViewController::placePipe(int kind, int cell)
{
    if (kind == 0 || kind == 1) {
        // Overwrites any earlier pipe and starts again at counter 0, so the picture's rotation is
        // reset below to match.
        data[cell] = Pipe::make(kind == 1 ? PipeType::corner : PipeType::line);
        auto& image = *imagesForField[cell];
        image.setTransform(ui::AffineTransform::identity());
        image.setArt(kind == 1 ? "pipeCorner" : "pipeLine");
        checkPipes();
    }
    // The check may just have solved the puzzle. startWater has then cleared the choice already,
    // and the hint about turning pipes no longer applies.
    if (isFinish)
        return;
    help->setText("Вы можете повернуть трубу, для этого кликните по ней");
    // Laying a pipe uses up the choice, so the next tap on the field turns a pipe instead of
    // laying another. The order of these two calls lets the tile's border return to grey first.
    highlightChoice(nullptr);
    activeCell = nullptr;
}

// Both halves of a long press come through here, and either one clears the cell when its animation
// ends. The pipe thus goes after the 0.1 second shrink, while the finger may still be down; the
// second clearing finds nothing left and changes nothing.
void PipesViewController::removePipe(int cell, bool began)
{
    if (isFinish || cell < 0 || cell >= static_cast<int>(fieldForPipes.size()))
        return;
    auto& v = fieldForPipes[cell];
    ui::AnimationOptions linear;
    linear.curve = ui::TimingCurve::Linear;
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::View::animate(
        0.1, 0, linear,
        [v, began] { v->setTransform(began ? ui::AffineTransform::scale(0.8, 0.8) : ui::AffineTransform::identity()); },
        [weak, cell](bool) {
            auto s = std::static_pointer_cast<PipesViewController>(weak.lock());
            if (!s || s->isFinish)
                return;
            s->imagesForField[cell]->setArt("");
            s->data.erase(cell);
            s->checkPipes();
        });
}

// ---- 5. the check and the water ----

void PipesViewController::checkPipes()
{
    // Only the thirteen solution cells are examined, so pipes lying on decoy cells do not prevent
    // a win. One empty solution cell ends the check at once.
    int right = 0;
    for (const auto& step : solution()) {
        auto it = data.find(step.cell);
        if (it == data.end())
            return;
        if (it->second.sameAs(step.pipe))
            ++right;
    }
    if (right == static_cast<int>(solution().size())) {
        // Set before the water starts, so bounces and removals still under way see it and leave
        // the field alone.
        isFinish = true;
        startWater();
    }
}

void PipesViewController::startWater()
{
    highlightChoice(nullptr);
    activeCell = nullptr;
    // Tiles and cells stop taking touches. The exit button is left enabled, but exitAction ignores
    // it once isFinish is set.
    for (auto& v : pipeChoice)
        v->setUserInteractionEnabled(false);
    for (auto& v : fieldForPipes)
        v->setUserInteractionEnabled(false);
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // Each tick fills one pipe. Thirteen ticks show the whole path and the fourteenth sends the
    // result, about 7 seconds after the last pipe was right.
    timer = ui::Timer::scheduledTimer(0.5, true, [weak](ui::Timer&) {
        if (auto s = std::static_pointer_cast<PipesViewController>(weak.lock()))
            s->setPipeWithWater();
    });
}

void PipesViewController::setPipeWithWater()
{
    if (sent_)
        return;
    const auto& steps = solution();
    if (seconds < static_cast<int>(steps.size())) {
        // Only the art name changes. The view keeps the rotation the player gave it, so a single
        // water picture per kind serves every orientation. Despite its name, seconds counts ticks
        // of half a second.
        imagesForField[steps[seconds].cell]->setArt(steps[seconds].waterImage);
    } else {
        // Stops the repeating timer before the screen is asked to close.
        timer->invalidate();
        send(1);
    }
    ++seconds;
}

// ---- 6. the end ----

void PipesViewController::exitAction()
{
    // Once solved, the result is already decided as 1, so leaving during the water cannot turn it
    // into 0.
    if (!isFinish)
        send(0);
}

void PipesViewController::send(int r)
{
    if (sent_)
        return;
    // Raised before the post and the close, so anything that calls send again while the screen is
    // closing finds it set and returns.
    sent_ = true;
    minigames::SendResultAndClose(guiId, R{r}.encode());
}
