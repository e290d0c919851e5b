// 1. creation and views  2. the list  3. opening, the prize and the exit
#include "app/shell/ui/PressAnimation.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "app/screens/donate/OpenCaseViewController.h"

#include <algorithm>

#include "app/screens/donate/CustomTableViewCellForCase.h"
#include "app/screens/donate/OpenCardViewController.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Layer.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
const Color kGlowRed = Color::rgb(226, 49, 12);
const Color kDarkRed = Color::rgb(172, 0, 0);
constexpr int64_t kOpenCaseAction = 11;
// The open request awaits the prize; every request of this screen is the same one.
std::string CaseAnswerKey(const std::string&) { return "case/"; }

// Puts a gradient behind the view's content: bottom of the sublayers and z position -1. Start and
// end are shares of the frame, not points. Empty locations leave the layer's own spacing. The
// layer is returned so that the caller can name it, which is how addGlowLayers finds it again.
std::shared_ptr<ui::GradientLayer> Glow(ui::View& view, std::vector<Color> colours, std::vector<double> locations,
                                        ui::GradientType type, ui::Point start, ui::Point end, ui::Rect frame)
{
    auto g = std::make_shared<ui::GradientLayer>();
    g->setType(type);
    g->setColors(std::move(colours));
    if (!locations.empty())
        g->setLocations(std::move(locations));
    g->setStartPoint(start);
    g->setEndPoint(end);
    g->setFrame(frame);
    g->setZPosition(-1);
    view.layer().insertSublayer(g, 0);
    return g;
}
}  // namespace

// ---- 1. creation and views ----

const std::vector<std::string>& OpenCaseViewController::defaultDetails()
{
    // Built once, at the first call: five parts with four levels each, 20 names grouped by part.
    // Index 5, for example, is the second part's second level, "Тормоза SPORT".
    static const std::vector<std::string> names = [] {
        std::vector<std::string> out;
        for (const char* part : {"Дифференциалы", "Тормоза", "Турбонаддув", "Двигатель", "Нагнетатели"})
            for (const char* level : {"COMFORT", "SPORT", "DRIFT", "SPORT+"})
                out.push_back(std::string(part) + " " + level);
        return out;
    }();
    return names;
}

OpenCaseViewController::OpenCaseViewController() : details(defaultDetails()), requests_(CaseAnswerKey)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_TUNING;
    setNibName("OpenCaseViewController");
}

OpenCaseViewController::~OpenCaseViewController() { stopObserving(); }

bool OpenCaseViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"labelContentOfCase", &labelContentOfCase},
                                                                         {"costOfCase", &costOfCase}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"redLight", &redLight},
                                                                       {"borderForOpenButton", &borderForOpenButton}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"exitButton", &exitButton}};
    const std::pair<const char*, std::shared_ptr<ui::TableView>*> tables[] = {{"tableView", &tableView}};
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, buttons) || ConnectNamedOutlet(name, one, tables);
}

void OpenCaseViewController::viewDidLoad()
{
    // The rest of this method dereferences these views without a check, so a view newly used here
    // belongs in this list too.
    if (EnsureOutlets(labelContentOfCase, costOfCase, redLight, borderForOpenButton, exitButton, tableView))
        DebugLog("[Error]: OpenCaseViewController: the interface file did not give every view\n");
    CustomTableViewCellForCase::registerIn(*tableView);
    tableView->setDataSource(this);
    tableView->setTableDelegate(this);
    tableView->layer().setCornerRadius(12);
    // The handlers hold the screen weakly: the exit button belongs to the screen's own view, and a
    // strong reference there would keep the screen alive in a cycle.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    // Registered with this screen as the owner; stopObserving removes it by the same pointer.
    ui::NotificationCenter::defaultCenter().addObserver(
        kShowOpenCardNotification, nullptr,
        [weak](const ui::Notification& n) {
            // Held for the call: showing the card takes this screen's view away.
            if (auto self = std::dynamic_pointer_cast<OpenCaseViewController>(weak.lock()))
                self->showOpenCardWithNotification(n);
        },
        this);
    // The price is read only here, so cost has to be set before the view is first loaded, as
    // ShowCaseOpening does.
    if (cost)
        costOfCase->setText(std::to_string(*cost) + " P");
    exitButton->addAction(ui::kTouchUpInside, [weak](ui::Control& sender) {
        if (auto self = std::dynamic_pointer_cast<OpenCaseViewController>(weak.lock()))
            self->closeScreen(sender);
    });
}

void OpenCaseViewController::viewDidLayoutSubviews()
{
    // Rows are a sixth of the table's height: laid again when the layout changes it.
    const double h = tableView->bounds().height();
    if (h > 0 && h != rowsLaidForHeight_) {
        // Noted before the reload, so a further layout pass at the same height does not reload
        // again. A table going from 300 to 360 high reloads once, and its rows go from 50 to 60.
        rowsLaidForHeight_ = h;
        tableView->reloadData();
    }
}

void OpenCaseViewController::viewDidAppear(bool)
{
    // A missing picture adds nothing: the button keeps its own.
    if (auto picture = ui::Image::named("exitTuning"); picture && !picture->isMissing()) {
        auto v = ui::make<ui::ImageView>(picture);
        v->setFrame(exitButton->bounds());
        v->setContentMode(ui::ContentMode::ScaleAspectFit);  // a pictogram: kept in shape
        exitButton->addSubview(v);
    }
    addGlowLayers();
    if (tapInstalled_)
        return;
    // Installed once: a recogniser added at every appearance would send once per recogniser.
    tapInstalled_ = true;
    onTap(*borderForOpenButton, *this, &OpenCaseViewController::openCase);
}

// The old glows are found by their name and removed first, otherwise each appearance would add
// another set. The loop walks a copy of the sublayers because removing a layer changes the list
// itself.
void OpenCaseViewController::addGlowLayers()
{
    // Drawn again at each appearance from the current sizes.
    for (ui::View* v : {borderForOpenButton.get(), redLight.get(), &view()})
        for (const auto& l : std::vector<std::shared_ptr<ui::Layer>>(v->layer().sublayers()))
            if (l->name() == "caseGlow")
                l->removeFromSuperlayer();
    Glow(*borderForOpenButton, {Color::white(), kDarkRed}, {}, ui::GradientType::Axial, {0.5, 0}, {0.5, 1},
         borderForOpenButton->bounds())
        ->setName("caseGlow");
    // Full red over the first fifth of the way from the centre, then fading to clear at the end
    // point.
    Glow(*redLight, {kGlowRed, Color::clear()}, {0.2, 1}, ui::GradientType::Radial, {0.5, 0.5}, {1, 1},
         redLight->bounds())
        ->setName("caseGlow");
    // Runs from corner (1, 1) to corner (0, 0) and is clear from the middle on. The fade begins at
    // -0.2, before the visible start, so the corner itself is already 0.2 / 0.7, about 29 %, of
    // the way to clear.
    Glow(view(), {kGlowRed, Color::clear()}, {-0.2, 0.5}, ui::GradientType::Axial, {1, 1}, {0, 0}, view().bounds())
        ->setName("caseGlow");
    // Keeps the list above the glows, which sit at -1.
    tableView->layer().setZPosition(1);
}

// ---- 2. the list ----

std::shared_ptr<ui::TableViewCell> OpenCaseViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = table.dequeueReusableCell(CustomTableViewCellForCase::kReuseIdentifier, indexPath);
    auto* row = dynamic_cast<CustomTableViewCellForCase*>(cell.get());
    const int r = indexPath.row;
    if (!row || r < 0 || r >= static_cast<int>(details.size()))
        return cell;
    if (auto label = row->detailName.lock())
        label->setText(details[static_cast<size_t>(r)]);
    // The end rows round their outer corners by the same 12 as the table, so their backgrounds
    // follow its outline.
    if (r == 0) {
        row->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMaxXMinY);
        row->layer().setCornerRadius(12);
    }
    if (r == static_cast<int>(details.size()) - 1) {
        row->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
        row->layer().setCornerRadius(12);
    }
    return cell;
}

double OpenCaseViewController::heightForRow(ui::TableView& table, ui::IndexPath)
{
    const double h = table.bounds().height() / 6;
    // The content is placed once, at the first row height asked for after the table has a real
    // size; heightOfCell marks that it is done.
    if (!heightOfCell && h > 0) {
        heightOfCell = h;
        placeContent(h);
    }
    // A table not laid out yet has height 0; its rows then get 1 instead of nothing.
    return std::max(1.0, h);
}

void OpenCaseViewController::placeContent(double rowHeight)
{
    // A short list sits in the middle of the screen under its heading.
    if (details.size() > 5)
        return;
    // Heading, a gap of 12 and four rows are centred as one block. With a view 400 high, rows of
    // 50 and a heading of 28, the block is 240: the heading goes to 80 and the table to 120.
    ui::Rect label = labelContentOfCase->frame();
    label.origin.y = (view().bounds().height() - (4 * rowHeight + label.height() + 12)) / 2;
    labelContentOfCase->setFrame(label);
    ui::Rect table = tableView->frame();
    table.origin.y = label.maxY() + 12;
    tableView->setFrame(table);
}

// ---- 3. opening, the prize and the exit ----

void OpenCaseViewController::openCase()
{
    // Without a case there is nothing to ask for, and the gate stays free.
    if (!caseID)
        return;
    const std::string json = tuning::Detail{kOpenCaseAction, *caseID}.encode();
    // One case per tap: a second tap while the prize is awaited would open a second case.
    if (!requests_.send(guiId, json))
        return;
    // Weak: the animation lives in the control's own layer.
    std::weak_ptr<ui::View> control = borderForOpenButton;
    // Reached only when the gate let the request through, so a refused tap shows no press. The
    // completion sets the identity again, so the button does not stay at 0.7 of its size.
    ui::View::animate(
        0.1, 0, ui::AnimationOptions{ui::TimingCurve::EaseInOut, true},
        [control] { if (auto b = control.lock()) b->setTransform(ui::AffineTransform::scale(0.7, 0.7)); },
        [control](bool) { if (auto b = control.lock()) b->setTransform(ui::AffineTransform::identity()); });
}

// Called when the prize is shown, when the exit is tapped and on destruction, whichever comes
// first.
void OpenCaseViewController::stopObserving() { ui::NotificationCenter::defaultCenter().removeObservers(this); }

// Swaps this screen for the prize card in the same host. A notification lacking either text
// changes nothing: the screen goes on observing and its request stays pending.
void OpenCaseViewController::showOpenCardWithNotification(const ui::Notification& n)
{
    const auto* name = n.get<std::string>("name");
    const auto* type = n.get<std::string>("type");
    if (!name || !type) {
        DebugLog("[Debug]: showOpenCard without a text \"name\" and \"type\": ignored\n");
        return;
    }
    // Done before the swap, so that a second notification cannot put up a second card.
    stopObserving();
    // CaseAnswerKey ignores its text, so an empty one frees the pending request as well.
    requests_.answered({});
    // The size is taken while the view is still in place; the card gets the same area.
    const ui::Rect frame = view().bounds();
    view().removeFromSuperview();
    auto card = std::make_shared<OpenCardViewController>();
    auto host = previousVC.lock();
    // The order of view controller containment: addChild, then the view into the host's view, then
    // didMoveToParent.
    if (host)
        host->addChild(card);
    card->view().setFrame(frame);
    if (host) {
        host->view().addSubview(card->viewRef());
        card->didMoveToParent(host.get());
    }
    card->configure(*name, *type);
}

void OpenCaseViewController::closeScreen(ui::View& sender)
{
    // Stops at the tap, not after the bounce, so a prize arriving during the animation no longer
    // opens a card.
    stopObserving();
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    BounceThen(sender, [weak] {
        if (auto self = std::dynamic_pointer_cast<OpenCaseViewController>(weak.lock()))
            self->removeFromParentScreen();
    });
}

// Shows the host's views again before leaving. If the host is gone, nothing is done.
void OpenCaseViewController::removeFromParentScreen()
{
    auto host = previousVC.lock();
    if (!host)
        return;
    for (const auto& v : host->view().subviews())
        v->setHidden(false);
    // Keeps the screen alive to the end of the method, whatever taking the view out releases.
    auto self = shared_from_this();
    view().removeFromSuperview();
}

std::shared_ptr<OpenCaseViewController> ShowCaseOpening(ui::ViewController& host, int64_t caseId, int64_t cost)
{
    auto screen = std::make_shared<OpenCaseViewController>();
    host.addChild(screen);
    // The host is held weakly; showing the prize and leaving both go through this link, so it is
    // set before the screen can be touched.
    screen->previousVC = host.weak_from_this();
    screen->caseID = caseId;
    screen->cost = cost;
    // The first call of view() loads the view and runs viewDidLoad, so the case and its price are
    // set above it.
    screen->view().setFrame(host.view().frame());
    host.view().addSubview(screen->viewRef());
    screen->didMoveToParent(&host);
    return screen;
}
