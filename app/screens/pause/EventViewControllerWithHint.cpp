// The tutorial and event goals screen. Sections:
//   1. the opening message
//   2. the row cell
//   3. creation and set-up
//   4. the goals table
//   5. later messages: hint over the goals, progress, close

#include "app/screens/pause/EventViewControllerWithHint.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>

#include "app/screens/pause/PauseLook.h"
#include "app/shell/GUIHelper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RunLoop.h"
#include "src/core/DebugLog.h"

namespace {

using nlohmann::json;

// Shows a table of one main goal and a list of additional ones with their progress, and keeps it
// up to date from JSON messages. The opening message is decoded whole into the model or refused;
// the table callbacks read only that model and cope with its absence. Later messages are told
// apart by "t": they lay a hint screen over the goals, replace progress numbers in the model and
// ask for a reload, or close the dialog. The model is therefore changed first and the table told
// afterwards, on the next turn of the main queue.
bool ReadEventInt(const json& o, const char* key, int64_t& out)
{
    auto it = o.find(key);
    if (it == o.end() || !it->is_number_integer())
        return false;
    // The parser keeps non-negative integers as unsigned 64-bit values. One above INT64_MAX would
    // turn negative in the conversion, 9223372036854775808 into the lowest int64_t, so it is
    // refused instead.
    if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX))
        return false;
    out = it->get<int64_t>();
    return true;
}

// The length is checked before anything is copied. A bad element in the middle returns false with
// the earlier ones already in the output, so a caller must drop the list on failure, as decode and
// receiveJSON do.
bool ReadEventInts(const json& o, const char* key, std::vector<int64_t>& out)
{
    auto it = o.find(key);
    if (it == o.end() || !it->is_array() || it->size() > ModelEventhint::kMaxAdditionalGoals)
        return false;
    out.clear();
    for (const auto& v : *it) {
        if (!v.is_number_integer() || (v.is_number_unsigned() && v.get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)))
            return false;
        out.push_back(v.get<int64_t>());
    }
    return true;
}

// "current из target" and the bar's share; a target of 0 shows an empty or full bar.
std::string EventProgressText(int64_t current, int64_t target)
{
    return std::to_string(current) + " из " + std::to_string(target);
}

double EventProgressShare(int64_t current, int64_t target)
{
    // Dividing as doubles keeps the fraction, 3 of 4 giving 0.75, and makes a target of 0 harmless
    // to compute: 0 of 0 is not a number and becomes 0, while 3 of 0 is infinite and becomes 1.
    double share = static_cast<double>(current) / static_cast<double>(target);
    if (!std::isfinite(share))
        return current > 0 ? 1 : 0;
    return share;
}

}  // namespace

// ---- 1. the opening message ----

std::optional<ModelEventhint> ModelEventhint::decode(const std::string& text, std::string* error)
{
    // Each refusal goes through here, so a caller gets either a full model or none, with the
    // reason if it passed a place for it.
    auto fail = [error](const char* why) -> std::optional<ModelEventhint> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    // With exceptions turned off, broken text gives a discarded value, which is not an object
    // either, so one test covers both cases.
    json o = json::parse(text, nullptr, false);
    if (!o.is_object())
        return fail("the message is not a JSON object");
    ModelEventhint m;
    if (!ReadEventInts(o, "aa", m.aa) || !ReadEventInts(o, "at", m.at))
        return fail("\"aa\" or \"at\" is not a short array of integers");
    auto aq = o.find("aq");
    if (aq == o.end() || !aq->is_array() || aq->size() > kMaxAdditionalGoals)
        return fail("\"aq\" is not a short array of texts");
    for (const auto& v : *aq) {
        if (!v.is_string())
            return fail("\"aq\" holds a value that is not text");
        // The number of goals is limited above and the length of each text here, so the size of
        // the model stays bounded whatever the message holds. The lists "aq", "at" and "aa" may
        // differ in length; cellForRow allows for that.
        m.aq.push_back(
            CutServerText(v.get<std::string>(), kMaxGoalBytes, "[Debug]: EventViewControllerWithHint: a goal"));
    }
    auto mq = o.find("mq");
    if (mq == o.end() || !mq->is_string())
        return fail("\"mq\" is missing or not text");
    m.mq = CutServerText(mq->get<std::string>(), kMaxGoalBytes,
                         "[Debug]: EventViewControllerWithHint: the main goal");
    if (!ReadEventInt(o, "m", m.m) || !ReadEventInt(o, "mt", m.mt) || !ReadEventInt(o, "ma", m.ma) ||
        !ReadEventInt(o, "t", m.t))
        return fail("\"m\", \"mt\", \"ma\" or \"t\" is missing or not an integer");
    return m;
}

// ---- 2. the row cell ----

EventTableViewCell::EventTableViewCell(const std::string& reuseIdentifier) : ui::TableViewCell(reuseIdentifier) {}

// Takes the first object of the right class from the interface file. If there is none, a bare cell
// is returned, never null; its labels and bar are unset, which is why cellForRow tests each of
// them before use.
std::shared_ptr<EventTableViewCell> EventTableViewCell::fromInterfaceFile()
{
    for (auto& object : ui::InterfaceFile::load("EventTableViewCell"))
        if (auto cell = std::dynamic_pointer_cast<EventTableViewCell>(object))
            return cell;
    DebugLog("[Error]: EventTableViewCell: its interface file gave no row\n");
    return std::make_shared<EventTableViewCell>();
}

bool EventTableViewCell::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    // A known name counts as handled even if the view has another class: the cast then leaves the
    // outlet empty and the result is still true. Users of the outlets have to lock and test them.
    if (name == "titleCell")
        titleCell = std::dynamic_pointer_cast<ui::Label>(views.front());
    else if (name == "progressLabel")
        progressLabel = std::dynamic_pointer_cast<ui::Label>(views.front());
    else if (name == "progressBarCell")
        progressBarCell = std::dynamic_pointer_cast<ui::ProgressView>(views.front());
    else
        return false;
    return true;
}

void EventTableViewCell::setListTitles(std::shared_ptr<const std::vector<std::string>> titles)
{
    titleSize_.setList(std::move(titles));
    // A reused cell may keep its size, and then nothing else would ask for a new layout; this
    // makes layoutSubviews run and apply the new list to the title.
    setNeedsLayout();
}

void EventTableViewCell::layoutSubviews()
{
    // The base class lays out the row first, so that the title is sized within its settled frame.
    ui::TableViewCell::layoutSubviews();
    if (auto title = titleCell.lock())
        titleSize_.layOut(*title);
}

// ---- 3. creation and set-up ----

EventViewControllerWithHint::EventViewControllerWithHint(const std::string& json)
{
    dismissTouches = false;
    guiId = GUIManager::GUIID::DIALOG_TUTORIAL;
    std::string error;
    // A message that can't be decoded does not stop the screen: the model stays empty, the reason
    // is logged and the table shows its headers without goals.
    model = ModelEventhint::decode(json, &error);
    if (model) {
        // The main goal comes first, then the additional ones, so three additional goals give four
        // titles. The rows share this one list, and it needs no renewal later because the later
        // messages change only progress numbers.
        auto titles = std::make_shared<std::vector<std::string>>(1, model->mq);
        titles->insert(titles->end(), model->aq.begin(), model->aq.end());
        goalTitles_ = std::move(titles);
    } else {
        DebugLog("[Debug]: EventViewControllerWithHint: %s\n", error.c_str());
    }
    setNibName("EventViewControllerWithHint");
}

bool EventViewControllerWithHint::setOutlet(const std::string& name,
                                            const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "tableView")
        tableView = std::dynamic_pointer_cast<ui::TableView>(views.front());
    else if (name == "personImageView")
        personImageView = std::dynamic_pointer_cast<ui::ImageView>(views.front());
    else
        return false;
    return true;
}

void EventViewControllerWithHint::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().setBackgroundColor(ui::Color::white());
    auto table = tableView.lock();
    if (!table) {
        DebugLog("[Error]: EventViewControllerWithHint: its interface file gave no table\n");
        // The outlet is a weak pointer, so the table made here lives on through its parent view
        // after this method ends.
        auto made = ui::make<ui::TableView>();
        made->setFrame({16, 16, 420, 100});
        view().addSubview(made);
        tableView = made;
        table = made;
    }
    table->setDataSource(this);
    table->setTableDelegate(this);
    table->layer().setCornerRadius(8);
    // The cell maker has to be registered before the table asks for rows, since cellForRow obtains
    // its cells by this identifier.
    table->registerCell(EventTableViewCell::kReuseIdentifier,
                        [](const std::string&) -> std::shared_ptr<ui::TableViewCell> {
                            return EventTableViewCell::fromInterfaceFile();
                        });
    table->setBackgroundColor(ui::Color{0.12941177, 0.13725491, 0.2, 0.81});
    // The starting height is just the table's present one; viewDidLayoutSubviews sets the real one
    // as soon as the width is known.
    heightForTableViewConstraint = table->heightAnchor().equalToConstant(table->frame().height());
    heightForTableViewConstraint->setActive(true);
    if (model) {
        if (auto person = personImageView.lock()) {
            // Only 5 and 4 alter the picture, hiding or replacing it; with other values it stays
            // as the interface file has it.
            if (model->m == 5)
                person->setHidden(true);
            else if (model->m == 4)
                person->setImage(PauseArt("mes_icon"));
        }
    }
}

void EventViewControllerWithHint::viewDidLayoutSubviews()
{
    if (!model || !heightForTableViewConstraint)
        return;
    // Counts headers and rows: header and main goal make 2, and additional goals add their own
    // header plus one row each. With a width of 900 a line takes 900 / 30 + 4 = 34 points, so
    // three additional goals give 6 lines and 204 points, none gives 68.
    const double lines = model->aq.empty() ? 2 : static_cast<double>(model->aq.size()) + 3;
    const double height = (width() / 30 + 4) * lines;
    // Setting the constant asks for another layout, which leads back here. The same inputs give
    // the same number, so the exact comparison ends the round.
    if (heightForTableViewConstraint->constant() != height)
        heightForTableViewConstraint->setConstant(height);
}

// ---- 4. the goals table ----

int EventViewControllerWithHint::numberOfSections(ui::TableView&)
{
    // The second section goes only when a model is there and has no additional goals. Without a
    // model both headers are shown.
    return model && model->aq.empty() ? 1 : 2;
}

int EventViewControllerWithHint::numberOfRows(ui::TableView&, int section)
{
    if (section == 0)
        return 1;
    // Without a model the additional goals' header stands over no rows.
    return model ? static_cast<int>(model->aq.size()) : 0;
}

// Rows and headers share this height, and viewDidLayoutSubviews counts on it when it works out the
// table's height, so change the three together.
double EventViewControllerWithHint::heightForRow(ui::TableView&, ui::IndexPath) { return width() / 30; }

double EventViewControllerWithHint::heightForHeader(ui::TableView&, int) { return width() / 30; }

std::shared_ptr<ui::View> EventViewControllerWithHint::viewForHeader(ui::TableView& table, int section)
{
    // The header fills its row (W / 30) and its title fits that row: a font of W / 33
    // stands taller than the row, so it is held to what the row can show uncut.
    const double w = table.bounds().width(), h = width() / 30;
    auto header = ui::make<ui::View>();
    header->setFrame({0, 0, w, h});
    if (section == 1) {
        auto line = ui::make<ui::View>();
        line->setFrame({0, 0, w, 3});
        line->setClipsToBounds(true);
        line->setBackgroundColor(ui::Color{0.24564347, 0.27120686, 0.30603564, 1.0});
        header->addSubview(line);
    }
    auto label = ui::make<ui::Label>();
    label->setFrame({10, 2, w - 20, h});
    // At a width of 900 the row is 30 points high, and the smaller of 27.3 and 19.8 is taken, so
    // the font is 19.8.
    label->setFont(ui::Font::named("Montserrat-Bold", std::min(width() / 33, h * 0.66)));
    label->setMinimumScaleFactor(0.5);
    label->setAdjustsFontSizeToFitWidth(true);
    label->setText(section == 0 ? "Основная цель" : "Дополнительные цели");
    label->setTextColor(UIColor::fromHex(section == 0 ? "#FFDE67" : "#67FF88").value_or(ui::Color::white()));
    header->addSubview(label);
    return header;
}

std::shared_ptr<ui::TableViewCell> EventViewControllerWithHint::cellForRow(ui::TableView& table,
                                                                           ui::IndexPath indexPath)
{
    // Section 0 has one row even without a model, so a blank cell has to be returned for it.
    if (!model)
        return std::make_shared<ui::TableViewCell>();
    auto cell = std::dynamic_pointer_cast<EventTableViewCell>(
        table.dequeueReusableCell(EventTableViewCell::kReuseIdentifier, indexPath));
    if (!cell)
        return std::make_shared<ui::TableViewCell>();
    cell->setBackgroundColor(ui::Color::clear());
    cell->setClipsToBounds(true);
    std::string title;
    int64_t current = 0, target = 0;
    const size_t row = static_cast<size_t>(indexPath.row);
    if (indexPath.section == 0) {
        title = model->mq;
        current = model->mt;
        // For the main goal "mt" is the progress and "ma" the target; the additional goals take
        // theirs from "at" and "aa" by row.
        target = model->ma;
    } else if (row < model->aq.size()) {
        // Progress or target lists shorter than the goals read as 0.
        title = model->aq[row];
        current = row < model->at.size() ? model->at[row] : 0;
        target = row < model->aa.size() ? model->aa[row] : 0;
    }
    auto titleLabel = cell->titleCell.lock();
    auto progress = cell->progressLabel.lock();
    auto bar = cell->progressBarCell.lock();
    if (titleLabel)
        titleLabel->setText(title);
    cell->setListTitles(goalTitles_);
    if (progress) {
        progress->setText(EventProgressText(current, target));
        progress->setHidden(false);
    }
    if (bar) {
        // The bar is set without animation, because a reused cell would otherwise slide from
        // another goal's share to this one.
        bar->setProgress(EventProgressShare(current, target), false);
        bar->setHidden(false);
    }
    return cell;
}

// ---- 5. later messages ----

void EventViewControllerWithHint::reloadSoon()
{
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    // The reload runs on a later turn of the main queue, by which time the screen or its table may
    // be gone, so both are held weakly and tested again there.
    ui::MainQueue::async([weak] {
        auto self = std::static_pointer_cast<EventViewControllerWithHint>(weak.lock());
        if (!self)
            return;
        if (auto table = self->tableView.lock())
            table->reloadData();
    });
}

void EventViewControllerWithHint::takeHintAway(const std::string& text)
{
    if (!hintVC)
        return;
    // The hint gets the message while it is still attached, then leaves its parent, and only then
    // is the reference dropped. Without a hint nothing happens, and the caller goes on to its
    // progress numbers.
    hintVC->receiveJSON(text);
    hintVC->removeFromParent();
    hintVC.reset();
}

void EventViewControllerWithHint::receiveJSON(const std::string& text)
{
    json o = json::parse(text, nullptr, false);
    int64_t t = 0;
    if (!o.is_object() || !ReadEventInt(o, "t", t)) {
        DebugLog("[Debug]: EventViewControllerWithHint: a message without an integer \"t\" (%zu bytes)\n",
                 text.size());
        return;
    }
    switch (t) {
    case 0:
        // A hint already on the screen takes the new message itself, so there is at most one hint
        // at a time.
        if (hintVC) {
            hintVC->receiveJSON(text);
            return;
        }
        hintVC = std::make_shared<ViewControllerWithHint>(text);
        addChild(hintVC);
        hintVC->view().setFrame(view().bounds());
        // The existing views are hidden before the hint's view is added; in the other order the
        // loop would hide the hint as well.
        for (auto& sub : view().subviews())
            sub->setHidden(true);
        view().addSubview(hintVC->viewRef());
        hintVC->didMoveToParent(this);
        return;
    case 1: {
        // The hint goes before the list is checked, so a message with a bad "at" still ends it,
        // while the model keeps its old progress.
        takeHintAway(text);
        std::vector<int64_t> at;
        if (!ReadEventInts(o, "at", at))
            return;
        // The new list replaces the old one whole. If it is shorter than the goals, the rows past
        // its end read 0.
        if (model)
            model->at = std::move(at);
        reloadSoon();
        return;
    }
    case 2: {
        takeHintAway(text);
        int64_t mt = 0;
        if (!ReadEventInt(o, "mt", mt))
            return;
        // Only the main goal's progress changes here; its target stays as the opening message gave
        // it.
        if (model)
            model->mt = mt;
        reloadSoon();
        return;
    }
    case 4:
        // Closing may release this screen, so the method returns at once and touches no member
        // afterwards.
        GUIManager::shared().closeInterface(GUIManager::GUIID::DIALOG_TUTORIAL);
        return;
    default:
        return;
    }
}
