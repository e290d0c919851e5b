// 1. opening message and creation  2. view loading and look  3. the server's later messages
// 4. the three choices  5. price, advert text and sending  6. the two text fields
// The views, their look, the lists and the layouts are SmiViewControllerViews.cpp.
#include "app/screens/news_editor/SmiViewController.h"

#include "app/launcher/API.h"
#include "app/screens/smi_editor/SMILook.h"
#include "app/screens/smi_editor/SMIModels.h"
#include "app/screens/smi_editor/SMIViewController.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

namespace newseditor {

using ui::Color;

namespace {
const Color kThumbOn{1.0, 0.729, 0.031, 1};
// These two are positions in the category list and are compared with secondBlockIndex, which is a
// row switch's tag. They hold only while the catalogue keeps its order: moving a category there
// would send another one down the vehicle or accessory branch.
constexpr int64_t kVehicles = 3;
constexpr int64_t kAccessories = 5;

// Gives a pointer into the list, or null when the index is outside it. With three items, 2 gives
// the last one, while 3 and -1 give null. The pointer is good only until the list is changed or
// replaced, so callers use it at once.
template <class T>
const T* At(const std::vector<T>& list, int64_t i)
{
    return i >= 0 && static_cast<uint64_t>(i) < list.size() ? &list[static_cast<size_t>(i)] : nullptr;
}

void Paint(ui::Switch& s, bool on)
{
    s.thumbTintColor = on ? kThumbOn : kSlate;
    s.setNeedsDisplay();
}
}  // namespace

// ---- 1. opening message and creation ----

SmiViewController::~SmiViewController()
{
    // The lists and fields received a plain `this` in viewDidLoad. They are shared objects and can
    // outlive the screen, so the pointers are cleared here before a late callback could reach a
    // destroyed controller.
    for (auto* t : {firstTable.get(), secondTable.get()}) {
        t->setDataSource(nullptr);
        t->setTableDelegate(nullptr);
    }
    totalCostTextField->setDelegate(nullptr);
    handEditAdtTextField->setDelegate(nullptr);
}

// ---- 2. view loading and look ----

void SmiViewController::showQueue(int64_t count)
{
    // The new count may need two lines where the old one needed one. That is decided in
    // viewDidLayoutSubviews, hence the request for a layout pass.
    countAdtLabel->setText(std::to_string(count));
    view().setNeedsLayout();
}

void SmiViewController::viewDidLoad()
{
    countAdtLabel->setText(std::to_string(queue));
    primaryTextLabel->setText(startAd);
    DebugLog("parseJson()\n");
    // Without the shared API object both optionals stay empty. categories() then returns null, so
    // the first list has no rows, but the typed advert and the buttons work as usual.
    if (auto api = launcher::API::shared()) {
        smiEditorBody = api->smiEditorBody();
        carsAndAccessories = api->carsAndAccessories();
    }
    DebugLog("[SMIEditor] catalogue: %zu kinds\n", smiEditorBody ? smiEditorBody->size() : size_t(0));
    for (auto* t : {firstTable.get(), secondTable.get()}) {
        t->setTableDelegate(this);
        t->setDataSource(this);
    }
    totalCostTextField->setDelegate(this);
    handEditAdtTextField->setDelegate(this);
    wireControls();

    // The order matters, because each section is anchored to views added before it: the panel to
    // the top bar and the manual field, the type column to the panel and its first divider, the
    // goods list to the dividers and the buy switch.
    layoutTopBlock();
    layoutAdvertFrame();
    layoutTypeBlock();
    layoutGoodsBlock();
    // The goods section waits for a type.
    typeGoodsLabel->removeFromSuperview();
    firstTable->removeFromSuperview();
    secondValueAd.clear();
    thirdValueAd.clear();
    readyAdt.clear();

    // The recogniser belongs to the view, so it keeps a weak pointer and does nothing once the
    // screen is gone.
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<SmiViewController>(weak.lock()))
            self->dismissKeyboard();
    });
    // The tap is only watched, not taken: switches, buttons and rows under the finger still get
    // their touches.
    tap->setCancelsTouchesInView(false);
    view().addGestureRecognizer(tap);
}

void SmiViewController::viewDidAppear(bool)
{
    smieditor::addVerticalGradient(*topView, {kDark, kSteel});
    smieditor::addVerticalGradient(*adtView, {kSteel, kDark});
    view().setBackgroundColor(kDark);
}

// ---- 3. the server's later messages ----

void SmiViewController::receiveJSON(const std::string& json)
{
    // Text that does not decode is dropped before requests_ hears of it, so it does not count as
    // the server's answer.
    auto m = smieditor::EditorMessage::decode(json);
    if (!m)
        return;
    // Told before the switch, because type 0 sends a message of its own from inside it and that
    // has to come after the answer is noted.
    requests_.answered(json);
    switch (m->t) {
    case 0:
    case 1:
    case 2:
        // Types 0, 1 and 2 replace the advert when they carry text; type 0 then also sends what
        // the cancel button sends. Type 2 with a = 7 and a text changes both the advert and the
        // badge, while type 4 changes the badge alone.
        if (m->d) {
            primaryTextLabel->setText(*m->d);
            startAd = *m->d;
            if (m->t == 0)
                cancelAllTouch();
        }
        if (m->t == 2 && m->a)
            showQueue(*m->a);
        break;
    case 4:
        if (m->a)
            showQueue(*m->a);
        break;
    default:
        break;
    }
}

// ---- 4. the three choices ----

const std::vector<launcher::FirstBodySMI>* SmiViewController::categories() const
{
    // accessSale picks the kind: 0 for both buying and selling, 1 for interviews. The result
    // points into smiEditorBody and is null when the catalogue is absent or has no such kind.
    if (!smiEditorBody)
        return nullptr;
    const auto* kind = At(*smiEditorBody, accessSale);
    return kind ? &kind->body : nullptr;
}

const launcher::FirstBodySMI* SmiViewController::category() const
{
    const auto* list = categories();
    return list ? At(*list, secondBlockIndex) : nullptr;
}

const launcher::BodySMI* SmiViewController::subList(size_t index) const
{
    // The body is optional in the catalogue, so a category may have no sub-lists at all. Index 0
    // is the list shown first and 1 the one that follows a choice in it.
    const auto* c = category();
    return c && c->body ? At(*c->body, static_cast<int64_t>(index)) : nullptr;
}

std::string SmiViewController::itemPhrase(size_t subListIndex, int64_t row) const
{
    const auto* list = subList(subListIndex);
    const auto* item = list && list->body ? At(*list->body, row) : nullptr;
    return (item ? item->textForAd : std::string()) + " ";
}

// Takes the three views down and nothing more: a typed sum stays in the field, and clearing
// readyAdt is left to the callers.
void SmiViewController::removeCostBlock()
{
    for (auto* v : {static_cast<ui::View*>(costLabel.get()), static_cast<ui::View*>(rublesLabel.get()),
                    static_cast<ui::View*>(totalCostTextField.get())})
        v->removeFromSuperview();
}

void SmiViewController::firstValueChangedWithTarget(ui::Switch& sender)
{
    // Switching a kind off undoes the later steps as well: both lists and the price leave the
    // screen, and the category, item and price pieces of the advert are emptied.
    if (!sender.isOn()) {
        Paint(sender, false);
        for (auto* s : {buySwitch.get(), sellSwitch.get(), tradeSwitch.get()})
            s->setEnabled(true);
        typeGoodsLabel->removeFromSuperview();
        firstTable->removeFromSuperview();
        secondValueAd.clear();
        thirdValueAd.clear();
        readyAdt.clear();
        for (auto* v : {static_cast<ui::View*>(someLabel.get()), static_cast<ui::View*>(secondTable.get()),
                        static_cast<ui::View*>(backButton.get())})
            v->removeFromSuperview();
        removeCostBlock();
        return;
    }
    Paint(sender, true);
    layoutGoodsBlock();
    struct Kind {
        int64_t accessSale;
        const char* word;
        const char* caption;
        ui::Switch *offA, *offB;
    };
    // Indexed by the switch's tag. Tag 1, for example, selects catalogue kind 0, starts the advert
    // with "Продам " and blocks the buy and interview switches. The words end in a space because
    // advertText() adds none after the first piece.
    const Kind kinds[] = {
        {0, "Куплю ", "Тип имущества: ", sellSwitch.get(), tradeSwitch.get()},
        {0, "Продам ", "Тип имущества: ", buySwitch.get(), tradeSwitch.get()},
        {1, "Собеседования ", "Клуб: ", buySwitch.get(), sellSwitch.get()},
    };
    const int tag = sender.tag();
    if (tag >= 0 && tag < 3) {
        const Kind& k = kinds[tag];
        accessSale = k.accessSale;
        firstValueAd = k.word;
        typeGoodsLabel->setText(k.caption);
        for (ui::Switch* other : {k.offA, k.offB}) {
            other->setEnabled(false);
            other->setOn(false, true);
        }
    } else {
        DebugLog("\n");
    }
    // The rows come from categories(), which reads accessSale, so the reload has to follow the
    // assignment above.
    firstTable->reloadData();
}

void SmiViewController::secondValueChangedWithTarget(ui::Switch& sender)
{
    if (!sender.isOn()) {
        Paint(sender, false);
        for (auto* v : {static_cast<ui::View*>(someLabel.get()), static_cast<ui::View*>(secondTable.get()),
                        static_cast<ui::View*>(backButton.get())})
            v->removeFromSuperview();
        thirdValueAd.clear();
        readyAdt.clear();
        removeCostBlock();
        return;
    }
    // Set before anything is looked up: category() and subList() both read it.
    secondBlockIndex = sender.tag();
    Paint(sender, true);
    const launcher::FirstBodySMI* c = smiEditorBody ? category() : nullptr;
    const launcher::BodySMI* first = subList(0);
    // This caption is also state. thirdValueChangedWithTarget compares it with the first
    // sub-list's title to learn which of the two lists the user is choosing from.
    someLabel->setText(first ? first->title : "");
    secondValueAd = c ? c->textForAd : "";
    layoutListBlock();
    // `array` holds the second list's rows, so it is filled before the reload. Accessories take
    // their names from carsAndAccessories; other categories show the titles of their first
    // sub-list.
    array.clear();
    if (secondBlockIndex == kAccessories) {
        if (carsAndAccessories)
            for (const auto& a : carsAndAccessories->accessories)
                array.push_back(a.name);
    } else if (first && first->body) {
        for (const auto& item : *first->body)
            array.push_back(item.title);
    }
    secondTable->reloadData();
    // Interviews carry no price, so a price left from an earlier choice is removed from the screen
    // and from the advert.
    if (accessSale == 1) {
        removeCostBlock();
        readyAdt.clear();
    }
}

void SmiViewController::thirdValueChangedWithTarget(ui::Switch& sender)
{
    if (!sender.isOn()) {
        Paint(sender, false);
        removeCostBlock();
        readyAdt.clear();
        return;
    }
    const int64_t r = sender.tag();
    Paint(sender, true);
    array.clear();
    const launcher::BodySMI* first = subList(0);
    const std::string firstTitle = first ? first->title : "";
    // The caption tells which sub-list is on show.
    const bool showingFirst = someLabel->text() == firstTitle;
    // An interview's item ends the choice here: its phrase is kept, and the return comes before
    // layoutCostBlock().
    if (accessSale != 0) {
        if (showingFirst)
            thirdValueAd = itemPhrase(0, r);
        removeCostBlock();
        readyAdt.clear();
        return;
    }
    if (secondBlockIndex == kAccessories) {
        if (carsAndAccessories)
            for (const auto& a : carsAndAccessories->accessories)
                array.push_back(a.name);
        const std::string* name = At(array, r);
        thirdValueAd = (name ? *name : std::string()) + " ";
    } else if (secondBlockIndex == kVehicles) {
        // The row is the class; its vehicles are the list's new rows and the row's vehicle
        // names the advert's item, as the catalogue orders them.
        const std::vector<launcher::Accessory>* vehicles = nullptr;
        if (carsAndAccessories) {
            const launcher::ItemsSMI& items = *carsAndAccessories;
            const std::vector<launcher::Accessory>* byRow[] = {&items.lowClass, &items.middleClass, &items.highClass,
                                                               &items.uniqueClass, &items.motoClass};
            // Rows 0 to 4 map to the five classes in the order above. Any other row leaves the
            // pointer null and thirdValueAd as it was.
            vehicles = r >= 0 && r < 5 ? byRow[r] : nullptr;
        }
        if (vehicles) {
            for (const auto& a : *vehicles)
                array.push_back(a.name);
            const std::string* name = At(array, r);
            thirdValueAd = (name ? *name : std::string()) + " ";
        }
    } else if (showingFirst) {
        // The first tap stores its phrase and puts the second sub-list on show under its own
        // title. The next tap then finds another caption, takes the branch below and stores
        // forthValueAd. If there is no second sub-list, the list becomes empty.
        thirdValueAd = itemPhrase(0, r);
        const launcher::BodySMI* second = subList(1);
        someLabel->setText(second ? second->title : "");
        if (second && second->body)
            for (const auto& item : *second->body)
                array.push_back(item.title);
        secondTable->reloadData();
    } else {
        forthValueAd = itemPhrase(1, r);
    }
    layoutCostBlock();
}

void SmiViewController::switchChanged(ui::Switch& sender)
{
    // `switches` holds the rows of both lists, so turning one on blocks all the others made so
    // far, including the chosen category's. An item therefore has to be switched off before its
    // category can be.
    for (const auto& s : switches)
        if (s.get() != &sender)
            s->setEnabled(!sender.isOn());
}

void SmiViewController::backButtonTapped()
{
    someLabel->setText("Классы:");
    array = classes;
    secondTable->reloadData();
    backButton->removeFromSuperview();
}

// ---- 5. price, advert text and sending ----

void SmiViewController::addPrice()
{
    // Runs when editing of the price ends. With the sell switch on, "5000" gives "\nЦена: 5000 Р."
    // and an empty field gives the negotiable wording. For an interview neither branch applies and
    // readyAdt keeps its value.
    const std::string& price = totalCostTextField->text();
    if (buySwitch->isOn())
        readyAdt = price.empty() ? "\nБюджет: договорной." : "\nБюджет: " + price + " Р.";
    if (sellSwitch->isOn())
        readyAdt = price.empty() ? "\nЦена: договорная." : "\nЦена: " + price + " Р.";
}

std::string SmiViewController::advertText() const
{
    // The catalogue's phrases carry no spaces of their own (the first editor puts one before
    // each item): without one here the category's phrase and the item's would run together.
    const std::string items = thirdValueAd + forthValueAd;
    // "дом" followed by "у моря " gets one space between them; a missing item's phrase is " " and
    // gets no second one. The empty() tests come first because back() and front() are undefined on
    // an empty string.
    const bool apart = !secondValueAd.empty() && secondValueAd.back() != ' ' && !items.empty() && items.front() != ' ';
    return firstValueAd + secondValueAd + (apart ? " " : "") + items + readyAdt;
}

void SmiViewController::showEditedAdt()
{
    std::weak_ptr<ui::ViewController> weak = weak_from_this();
    ui::MainQueue::async([weak] {
        auto self = std::static_pointer_cast<SmiViewController>(weak.lock());
        if (!self)
            return;
        // The fields are read when the queued block runs, not at the tap. A typed text replaces
        // the composed advert entirely; the two are not mixed.
        const std::string& manual = self->handEditAdtTextField->text();
        self->primaryTextLabel->setText(manual.empty() ? self->advertText() : manual);
        self->primaryLabel->setText("ИЗМЕНЕННЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    });
}

// Sends what the label shows, which is the starting advert until showEditedAdt() has replaced it.
// Choices made after that are not in the message until they are shown the same way.
void SmiViewController::sendTouch() { send(smieditor::ModelForOutputSMI{1, primaryTextLabel->text()}.encode()); }

void SmiViewController::cancelAllTouch() { send(T{0}.encode()); }

void SmiViewController::continueTouch() { send(T{2}.encode()); }

void SmiViewController::send(const std::string& json)
{
    // Text without a Windows-1251 form is refused there, with a log line.
    requests_.send(guiId, json);
}

void SmiViewController::dismissKeyboard()
{
    // A view that is not in a window has no first responder to ask about. Otherwise only the field
    // being edited is made to resign, which for the price leads to addPrice().
    auto* w = view().window();
    if (!w)
        return;
    for (ui::View* field : {static_cast<ui::View*>(handEditAdtTextField.get()),
                            static_cast<ui::View*>(totalCostTextField.get())})
        if (w->firstResponder() == field)
            field->resignFirstResponder();
}

// ---- 6. the two text fields ----

bool SmiViewController::shouldChangeCharacters(ui::TextField& field, size_t, size_t, const std::string& replacement)
{
    // A deletion arrives as an empty replacement, passes the loop and is accepted. Pasted text is
    // refused whole if one character is not a digit.
    if (&field == totalCostTextField.get()) {
        // Digits only; the platform's other decimal digits have no Windows-1251 form.
        for (char c : replacement)
            if (c < '0' || c > '9')
                return false;
        return true;
    }
    if (&field == handEditAdtTextField.get())
        // What the game cannot carry is refused here rather than dropped at sending.
        return ui::cp1251::canEncode(replacement);
    return true;
}

bool SmiViewController::textFieldShouldReturn(ui::TextField&)
{
    handEditAdtTextField->resignFirstResponder();
    return true;
}

void SmiViewController::textFieldDidEndEditing(ui::TextField& field)
{
    // The limit is applied when editing ends, so a longer text can stand in the field while it is
    // being typed. The text is set again only if the cut changed it.
    if (&field == handEditAdtTextField.get()) {
        // As long as the first editor's manual advert, at most.
        const std::string cut = smieditor::FirstCharacters(field.text(), smieditor::kManualTextLimit);
        if (cut != field.text())
            field.setText(cut);
    }
}

}  // namespace newseditor
