// 1. opening message and creation  2. view set-up and look  3. the server's later messages
// 4. buttons and sending  5. the two text fields  6. the three lists
// The composition steps live in SMIComposition.cpp.
#include "app/screens/smi_editor/SMIViewController.h"

#include "app/launcher/API.h"
#include "app/screens/smi_editor/SMICell.h"
#include "app/screens/smi_editor/SMILook.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Cp1251.h"
#include "platform/ui/Gesture.h"
#include "platform/ui/Layer.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

namespace smieditor {

using ui::Color;

namespace {
const Color kDark = Color::rgb(32, 33, 43);
const Color kSteel = Color::rgb(77, 88, 119);
constexpr GUIManager::GUIID kEditor = GUIManager::GUIID::DIALOG_SMI_EDITOR;

// Length in bytes of the UTF-8 sequence that starts with the byte.
size_t SequenceLength(unsigned char lead)
{
    if (lead < 0x80)
        return 1;
    if ((lead >> 5) == 0x6)
        return 2;
    if ((lead >> 4) == 0xE)
        return 3;
    if ((lead >> 3) == 0x1E)
        return 4;
    return 1;
}
// The byte offset `units` UTF-16 units on from byte `from` (the field's ranges count in
// UTF-16 units); the text's end at most.
size_t ByteOffset(const std::string& utf8, size_t from, size_t units)
{
    size_t at = from;
    while (units > 0 && at < utf8.size()) {
        const size_t n = SequenceLength(static_cast<unsigned char>(utf8[at]));
        units -= std::min(units, size_t(n == 4 ? 2 : 1));
        at += n;
    }
    return std::min(at, utf8.size());
}
}  // namespace

std::string FirstCharacters(std::string_view utf8, size_t limit)
{
    // The fields take Windows-1251 text only, where every character is one code point; a
    // line end of CR LF is one character to the eye.
    size_t at = 0, count = 0;
    while (at < utf8.size() && count < limit) {
        if (utf8[at] == '\r' && at + 1 < utf8.size() && utf8[at + 1] == '\n')
            at += 2;
        else
            at += SequenceLength(static_cast<unsigned char>(utf8[at]));
        ++count;
    }
    return std::string(utf8.substr(0, std::min(at, utf8.size())));
}

// ---- 1. opening message and creation ----

std::optional<SMIViewController::SmiJSON::CodingKeys> SMIViewController::SmiJSON::codingKey(std::string_view key)
{
    if (key == "a")
        return CodingKeys::a;
    if (key == "d")
        return CodingKeys::d;
    return std::nullopt;
}

std::optional<SMIViewController::SmiJSON> SMIViewController::SmiJSON::decode(const std::string& json, std::string* error)
{
    auto o = codable::Object::tryParse(json, error);
    if (!o)
        return std::nullopt;
    try {
        SmiJSON m;
        o->get("a", m.a);
        o->get("d", m.d);
        return m;
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

std::string SMIViewController::SmiJSON::encode() const { return codable::Writer().set("a", a).set("d", d).str(); }

SMIViewController::SMIViewController(const std::string& json)
    : mainView(std::make_shared<SMIView>()), smiCategory(std::make_shared<SMITypes>())
{
    dismissTouches = true;
    guiId = kEditor;
    std::string error;
    data = SmiJSON::decode(json, &error);
    if (data) {
        queue = data->a;
        startAd = data->d;
    } else {
        // The screen still opens, with an empty queue and nothing to check.
        DebugLog("[SMIEditor] opening message: %s\n", error.c_str());
    }
}

SMIViewController::~SMIViewController()
{
    // The view can outlive the screen in a test's hands; it must not call back.
    for (auto* t : {mainView->firstTable.get(), mainView->secondTable.get(), mainView->lastTable.get()}) {
        t->setDataSource(nullptr);
        t->setTableDelegate(nullptr);
    }
    mainView->totalCostTextField->setDelegate(nullptr);
    mainView->handEditAdtTextField->setDelegate(nullptr);
}

// ---- 2. view set-up and look ----

void SMIViewController::loadView() { setView(mainView); }

void SMIViewController::viewDidLoad()
{
    if (auto api = launcher::API::shared()) {
        smiEditorBody = api->smiEditorBody();
        carsAndAccessories = api->carsAndAccessories();
    }
    SMIView& v = *mainView;
    setBadge(queue);

    // Actions hold the screen weakly: the view's controls may outlive it.
    std::weak_ptr<void> self = weak_from_this();
    auto wire = [&](ui::Control& c, unsigned events, void (SMIViewController::*action)()) {
        c.addTarget(self, events, [this, action](ui::Control&) { (this->*action)(); });
    };
    auto wireSwitch = [&](ui::Control& c, unsigned events, void (SMIViewController::*action)(ui::Switch&)) {
        c.addTarget(self, events, [this, action](ui::Control& s) { (this->*action)(static_cast<ui::Switch&>(s)); });
    };
    wire(*v.editedAdtButton, ui::kTouchUpInside, &SMIViewController::showEditedAdt);
    wire(*v.sendButton, ui::kTouchUpInside, &SMIViewController::sendTouch);
    wire(*v.cancelButton, ui::kTouchUpInside, &SMIViewController::cancelAllTouch);
    wire(*v.continueButton, ui::kTouchUpInside, &SMIViewController::continueTouch);
    wire(*v.totalCostTextField, ui::kTouchUpInside, &SMIViewController::addPrice);
    // The buy switch answers the finger's lift, the other two the change of value.
    wireSwitch(*v.buySwitch, ui::kTouchUpInside, &SMIViewController::firstValueChangedWithTarget);
    wireSwitch(*v.sellSwitch, ui::kValueChanged, &SMIViewController::firstValueChangedWithTarget);
    wireSwitch(*v.tradeSwitch, ui::kValueChanged, &SMIViewController::firstValueChangedWithTarget);
    wire(*v.backButton, ui::kTouchUpInside, &SMIViewController::backButtonTapped);

    v.primaryTextLabel->setText(startAd);
    for (auto* t : {v.firstTable.get(), v.secondTable.get(), v.lastTable.get()}) {
        t->setTableDelegate(this);
        t->setDataSource(this);
    }
    v.totalCostTextField->setDelegate(this);
    v.handEditAdtTextField->setDelegate(this);

    v.layoutForSizeClass();
    // Until a kind of advert is chosen the panel shows the advert-type column only.
    v.typeGoodsLabel->removeFromSuperview();
    v.firstTable->removeFromSuperview();
    secondValueAd.clear();
    thirdValueAd.clear();
    readyAdt.clear();

    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak = std::weak_ptr<void>(self), this](ui::GestureRecognizer&) {
        if (weak.lock())
            dismissKeyboard();
    });
    tap->setCancelsTouchesInView(false);
    v.addGestureRecognizer(tap);
}

void SMIViewController::viewDidAppear(bool)
{
    // Every appearance lays one more pair of layers, sized to the views as they are now.
    addVerticalGradient(*mainView->topView, {kDark, kSteel});
    addVerticalGradient(*mainView->adtView, {kSteel, kDark});
    view().setBackgroundColor(kDark);
}

// ---- 3. the server's later messages ----

void SMIViewController::receiveJSON(const std::string& json)
{
    auto m = EditorMessage::decode(json);
    if (!m)
        return;
    requests_.answered(json);
    switch (m->t) {
    case 0:
        if (m->d) {
            showAdvert(*m->d);
            startAd = *m->d;
            if (mainView->countAdtLabel->text() == "0") {
                cancelAllTouch();
                GUIManager::shared().closeInterface(kEditor);
            }
        }
        break;
    case 1:
    case 2:
        if (m->d) {
            showAdvert(*m->d);
            startAd = *m->d;
        }
        if (m->t == 2 && m->a)
            setBadge(*m->a);
        break;
    case 4:
        if (m->a)
            setBadge(*m->a);
        break;
    default:
        break;
    }
}

void SMIViewController::showAdvert(const std::string& text) { mainView->primaryTextLabel->setText(text); }

void SMIViewController::setBadge(int64_t count)
{
    mainView->countAdtLabel->setText(std::to_string(count));
    mainView->setNeedsLayout();
}

// ---- 4. buttons and sending ----

void SMIViewController::showEditedAdt()
{
    if (adtButtonTapped) {
        adtButtonTapped = false;
        showAdvert(startAd);
        mainView->primaryLabel->setText("НАЧАЛЬНЫЙ ТЕКСТ ОБЪЯВЛЕНИЯ:");
    } else {
        adtButtonTapped = true;
        scheduleRecompose();
    }
}

void SMIViewController::sendTouch()
{
    std::string text = mainView->primaryTextLabel->text();
    if (text.empty())
        return;
    // An advert of the player's own goes out on one line; the queue's stands as it came.
    if (text != startAd)
        for (char& c : text)
            if (c == '\n')
                c = ' ';
    send(ModelForOutputSMI{1, text}.encode());
}

void SMIViewController::cancelAllTouch() { send(T{0}.encode()); }

void SMIViewController::continueTouch() { send(T{2}.encode()); }

void SMIViewController::send(const std::string& json)
{
    // Text without a Windows-1251 form is refused there, with a log line.
    requests_.send(guiId, json);
}

void SMIViewController::dismissKeyboard()
{
    auto* w = mainView->window();
    if (!w)
        return;
    for (ui::View* field : {static_cast<ui::View*>(mainView->handEditAdtTextField.get()),
                            static_cast<ui::View*>(mainView->totalCostTextField.get())})
        if (w->firstResponder() == field)
            field->resignFirstResponder();
}

// ---- 5. the two text fields ----

bool SMIViewController::shouldChangeCharacters(ui::TextField& field, size_t location, size_t length,
                                               const std::string& replacement)
{
    SMIView& v = *mainView;
    if (&field == v.totalCostTextField.get()) {
        // Digits only; the platform's other decimal digits have no Windows-1251 form.
        for (char c : replacement)
            if (c < '0' || c > '9')
                return false;
        return true;
    }
    if (&field == v.handEditAdtTextField.get()) {
        // What the game cannot carry is refused here rather than sent mangled.
        if (replacement.find("£") != std::string::npos || replacement.find("₽") != std::string::npos ||
            !ui::cp1251::canEncode(replacement))
            return false;
        std::string text = field.text();
        const size_t from = ByteOffset(text, 0, location);
        text.replace(from, ByteOffset(text, from, length) - from, replacement);
        showAdvert(text);
        return true;
    }
    return true;
}

bool SMIViewController::textFieldShouldReturn(ui::TextField& field)
{
    // Return ends the cost's editing too: the price typed goes into the advert at once, so
    // a send that follows carries it.
    if (&field == mainView->handEditAdtTextField.get() || &field == mainView->totalCostTextField.get())
        field.resignFirstResponder();
    return true;
}

void SMIViewController::textFieldDidEndEditing(ui::TextField& field)
{
    SMIView& v = *mainView;
    if (&field == v.handEditAdtTextField.get()) {
        const std::string cut = FirstCharacters(field.text(), kManualTextLimit);
        if (cut != field.text()) {
            field.setText(cut);
            // The advert shows the manual text as it stands now.
            showAdvert(cut);
        }
    } else if (&field == v.totalCostTextField.get()) {
        scheduleRecompose();
        const std::string cut = FirstCharacters(field.text(), kCostLimit);
        if (cut != field.text())
            field.setText(cut);
    }
}

// ---- 6. the three lists ----

int SMIViewController::numberOfRows(ui::TableView& table, int)
{
    if (&table == mainView->firstTable.get()) {
        const auto* list = categories();
        return list ? static_cast<int>(list->size()) : 0;
    }
    if (&table == mainView->secondTable.get())
        return static_cast<int>(smiCategory->array.size());
    return static_cast<int>(smiCategory->arrayLastTable.size());
}

std::shared_ptr<ui::TableViewCell> SMIViewController::cellForRow(ui::TableView& table, ui::IndexPath indexPath)
{
    auto cell = std::dynamic_pointer_cast<SMICell>(table.dequeueReusableCell(SMICell::kReuseIdentifier, indexPath));
    if (!cell)
        return std::make_shared<ui::TableViewCell>();
    SMIView& v = *mainView;
    const int r = indexPath.row;
    cell->textLabel().setFont(ui::Font::named("MullerRegular", ListCaptionSize(traitCollection())));
    cell->textLabel().setTextColor(Color::white());

    using Handler = void (SMIViewController::*)(ui::Switch&);
    std::vector<Handler> handlers;
    std::vector<std::shared_ptr<ui::Switch>>* switches = nullptr;
    std::string text;
    if (&table == v.firstTable.get()) {
        if (const auto* c = category(r))
            text = c->title;
        switches = &firstSwitchArray;
        handlers = {&SMIViewController::firstTableSwitchChanged, &SMIViewController::secondValueChangedWithTarget};
    } else if (&table == v.secondTable.get()) {
        if (r >= 0 && static_cast<size_t>(r) < smiCategory->array.size())
            text = smiCategory->array[r];
        switches = &secondSwitchArray;
        handlers = {&SMIViewController::secondTableSwitchChanged};
    } else {
        if (r >= 0 && static_cast<size_t>(r) < smiCategory->arrayLastTable.size())
            text = smiCategory->arrayLastTable[r];
        switches = &lastSwitchArray;
        handlers = {&SMIViewController::lastTableSwitchChanged, &SMIViewController::lastValueChangedWithTarget};
    }
    cell->textLabel().setText(text);

    auto& sw = cell->switchElement;
    sw->setTag(r);
    switches->push_back(sw);
    // A row keeps the actions of the list it now shows, once each.
    auto& ids = rowActions_[sw.get()];
    for (int id : ids)
        sw->removeAction(id);
    ids.clear();
    std::weak_ptr<void> self = weak_from_this();
    for (Handler h : handlers)
        ids.push_back(sw->addTarget(self, ui::kValueChanged,
                                    [this, h](ui::Control& s) { (this->*h)(static_cast<ui::Switch&>(s)); }));
    return cell;
}

void SMIViewController::scrollViewDidScroll(ui::ScrollView& s)
{
    SMIView& v = *mainView;
    if (&s == v.secondTable.get()) {
        if (!v.indicatorSecondTable->isHidden()) {
            v.indicatorLastTable->setHidden(true);
            UIScrollView::updateCustomScrollIndicator(s, *v.indicatorSecondTable);
        }
    } else if (&s == v.lastTable.get()) {
        v.indicatorLastTable->setHidden(false);
        UIScrollView::updateCustomScrollIndicator(s, *v.indicatorLastTable);
    }
}

void SMIViewController::scrollViewDidEndDecelerating(ui::ScrollView& s)
{
    if (&s == mainView->lastTable.get())
        mainView->indicatorLastTable->setHidden(true);
}

}  // namespace smieditor
