// 1. creation and views  2. the entries  3. the server's answers  4. the summary and the
// character  5. the look
#include "app/screens/family/MenuFamilyViewController.h"

#include "app/screens/family/FamilyCells.h"
#include "app/screens/family/FamilyLook.h"
#include "app/screens/family/FamilySubScreens.h"
#include "app/screens/family/SafeFamilyViewController.h"
#include "app/screens/family/StaffFamilyViewController.h"
#include "app/shell/GameRender.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/ui/ChildScreens.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

using family::TID;
using ui::Color;

// ---- 1. creation and views ----

MenuFamilyViewController::MenuFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests)),
      namesCell{"Настройка семьи", "Управление семьей", "Склад",          "Улучшения",
                "Автопарк",        "Семейные логи",     "Черный список", "Покинуть семью"},
      indicator(std::make_shared<CustomScrollIndicator>())
{
    setNibName("MenuFamilyViewController");
    // The indicator exists from construction, so the scroll callbacks can use it at any time; it
    // joins the list's surroundings in viewDidAppear.
    indicator->setBackgroundColor(family::kListBackground);
    indicator->scrollElement().setBackgroundColor(family::kScrollRed);
}

bool MenuFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"caseLabel", &caseLabel},
                                                                         {"nickAndIdLabel", &nickAndIdLabel}};
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {
        {"mainView", &mainView}, {"adsView", &adsView}, {"underSkinView", &underSkinView}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"skinImage", &skinImage}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    // Each table holds pointers to one view type, hence four lookups. The chain stops at the first
    // that takes the name and falls back to the base class.
    return ConnectNamedOutlet(name, one, labels) || ConnectNamedOutlet(name, one, plain) ||
           ConnectNamedOutlet(name, one, images) || ConnectNamedOutlet(name, one, lists) ||
           FamilyScreen::setOutlet(name, views);
}

void MenuFamilyViewController::viewDidLoad()
{
    FamilyScreen::viewDidLoad();
    if (EnsureOutlets(skinImage, collectionView, caseLabel, nickAndIdLabel, mainView, adsView, underSkinView))
        DebugLog("[Error]: MenuFamilyViewController: the interface file did not give every view\n");
    collectionView->setBounces(false);
    // Registers the cell under the identifier that cellForItem dequeues by, so it has to happen
    // before the list asks for cells.
    family::CustomMenuCollectionViewCell::registerIn(*collectionView);
    collectionView->setBackgroundColor(family::kListBackground.withAlpha(0.49));
    collectionView->setCollectionDelegate(this);
    collectionView->setDataSource(this);
    // Lifts the character above sibling layers, whose default position is 0, whatever the order of
    // the subviews.
    skinImage->layer().setZPosition(1);
}

// ---- 2. the entries ----

int MenuFamilyViewController::numberOfItems(ui::CollectionView&, int) { return static_cast<int>(namesCell.size()); }

std::shared_ptr<ui::CollectionViewCell> MenuFamilyViewController::cellForItem(ui::CollectionView& list,
                                                                              ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(family::CustomMenuCollectionViewCell::kReuseIdentifier, indexPath);
    // A reused cell still carries its former text, so the caption is set each time. A row outside
    // namesCell leaves the cell as dequeued.
    if (auto* row = dynamic_cast<family::CustomMenuCollectionViewCell*>(cell.get());
        row && indexPath.row >= 0 && indexPath.row < static_cast<int>(namesCell.size()))
        row->labelNAme->setText(namesCell[static_cast<size_t>(indexPath.row)]);
    return cell;
}

std::optional<ui::Size> MenuFamilyViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // A list 300 wide gives rows of 290. Before layout a width of 0 would give -10, so both sides
    // are held to at least 1. The height follows adsView.
    return ui::Size{std::max(1.0, list.frame().width() - 10), std::max(1.0, adsView->bounds().height())};
}

void MenuFamilyViewController::didSelectItem(ui::CollectionView&, ui::IndexPath indexPath)
{
    chooseEntry(indexPath.row);
}

std::shared_ptr<SafeFamilyViewController> MenuFamilyViewController::makeSafe() const
{
    // Dereferences mainModel, so the menu must have been made with a record. The summary may still
    // be empty.
    return std::make_shared<SafeFamilyViewController>(*mainModel, caseModel, requests());
}

void MenuFamilyViewController::chooseEntry(int row)
{
    // The row numbers follow the order of namesCell in the constructor; moving an entry there
    // means moving its case here.
    switch (row) {
    case 0:
        sendRequest(TID{5, 1}.encode());
        break;
    case 1:
        sendRequest(TID{5, 2}.encode());
        break;
    case 2:
        embedChildScreen(makeSafe());
        break;
    case 3:
        // This and the car park request below are answered by the main screen's cases 4 and 2, not
        // by this class's receiveJSON.
        sendRequest(T{4}.encode());
        break;
    case 4:
        sendRequest(T{2}.encode());
        break;
    case 5:
        sendRequest(TID{5, 4}.encode());
        break;
    case 6:
        sendRequest(TID{5, 5}.encode());
        break;
    default:
        // Takes the last entry, row 7, and anything above it; a negative row sends nothing. The
        // main screen closes the family screens when the answer to 10 has "s" equal to 1.
        if (row >= 7)
            sendRequest(T{10}.encode());
        break;
    }
}

void MenuFamilyViewController::embedChildScreen(const std::shared_ptr<ui::ViewController>& child)
{
    ShowChildScreen(*this, child, true);
}

// ---- 3. the server's answers ----

void MenuFamilyViewController::updateCaseModel(const std::string& json)
{
    if (auto c = family::CaseFamilyModel::decode(json)) {
        caseModel = std::move(c);
        // Asking for view() would load it too early. If it is not loaded yet, the first layout
        // pass picks up the stored summary.
        if (isViewLoaded())
            view().setNeedsLayout();
    }
}

void MenuFamilyViewController::receiveJSON(const std::string& json)
{
    // The main screen hands over "t" 5 messages without "am"; the "id" inside picks the page. A
    // message that does not decode as a TID is ignored.
    auto tid = TID::decode(json);
    if (!tid)
        return;
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Family] menu: %s\n", error.c_str());
        return;
    }
    switch (tid->id) {
    case 1:
        // An open settings screen takes every such message. Without one, an "st" that is missing
        // or 0 opens nothing.
        if (auto* settings = dynamic_cast<GUIInterface*>(settingsVC.get())) {
            settings->receiveJSON(json);
        } else if (auto st = family::Peek<int64_t>(*o, "st"); st && *st != 0) {
            // The message travels in the creation arguments, so it is not sent again through
            // receiveJSON. A null result leaves settingsVC empty and the next message can try
            // again.
            if ((settingsVC = family::MakeFamilySubScreen("SettingsFamilyViewController", {*mainModel, requests(), json})))
                embedChildScreen(settingsVC);
        }
        break;
    case 2:
        // The first answer goes in through the constructor and later ones through receiveJSON, so
        // no message is delivered twice. A kept screen is fed but not embedded again.
        if (staffVC) {
            staffVC->receiveJSON(json);
        } else {
            staffVC = std::make_shared<StaffFamilyViewController>(json, mainModel, requests());
            embedChildScreen(staffVC);
        }
        break;
    case 3:
        if (!safeVC) {
            safeVC = makeSafe();
            embedChildScreen(safeVC);
        }
        // Runs for a new safe as well, because makeSafe passes the models but not this message.
        safeVC->receiveJSON(json);
        break;
    case 4:
        if (auto logs = family::LogsFamilyModel::decode(json); logs && logs->s == 1)
            closeFamilyScreens(json);
        break;
    default:
        break;
    }
}

// ---- 4. the summary and the character ----

ui::AttributedString MenuFamilyViewController::summaryText(const family::CaseFamilyModel& c, double pointSize)
{
    const ui::TextAttributes caption(ui::Font::named("Montserrat-Bold", pointSize), Color::white());
    const ui::TextAttributes value(ui::Font::named("Montserrat-Italic", pointSize), Color::white());
    ui::AttributedString text;
    // Adds one row: the title in bold, then the value with its ending in italic. The ending
    // carries the unit and the line breaks, and a double break sets the groups apart.
    auto line = [&](const char* title, const std::string& v, const char* end) {
        text.append(title, caption);
        text.append(v + end, value);
    };
    // Writes two neighbouring numbers as "first out of second". The indexing is unchecked, so v
    // must hold at least i + 2 numbers: six for ug, two for the other lists.
    auto pair = [](const std::vector<int64_t>& v, size_t i) {
        return std::to_string(v[i]) + " из " + std::to_string(v[i + 1]);
    };
    line("Репутация: ", std::to_string(c.r), "\n");
    line("Количество людей: ", std::to_string(c.am), "\n\n");
    // With ug = {1, 5, 2, 5, 3, 5} the three rows read "1 из 5", "2 из 5" and "3 из 5", the pairs
    // starting at 0, 2 and 4.
    line("Улучшение склада: ", pair(c.ug, 0), "\n");
    line("Улучшение оружия: ", pair(c.ug, 2), "\n");
    line("Улучшение состава: ", pair(c.ug, 4), "\n\n");
    line("Денег: ", pair(c.my, 0), "₽\n");
    line("Материалов: ", pair(c.ms, 0), " шт.\n");
    line("Масок: ", pair(c.mk, 0), " шт.\n");
    line("Канистр бензина: ", pair(c.kb, 0), " шт.\n");
    line("Бронижелеты: ", pair(c.bt, 0), " шт.\n");
    line("Патрон: ", pair(c.pn, 0), " шт.\n");
    return text;
}

void MenuFamilyViewController::viewDidLayoutSubviews()
{
    FamilyScreen::viewDidLayoutSubviews();
    if (!caseModel)
        return;
    // The size comes from the label's current font, so the summary follows the size set for the
    // label.
    auto text = summaryText(*caseModel, caseLabel->font().size);
    // Setting the text can call for another layout pass, which would come back here; comparing
    // first ends that circle.
    if (caseLabel->attributedText() != text)
        caseLabel->setAttributedText(std::move(text));
}

// ---- 5. the look ----

void MenuFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    mainView->layer().setCornerRadius(8);
    // Rounds the top left corner alone, with the same radius as mainView.
    adsView->layer().setMaskedCorners(ui::kCornerMinXMinY);
    adsView->layer().setCornerRadius(8);
    if (auto red = UIColor::fromHex("#F60000"))
        adsView->setBackgroundColor(*red);
    family::TopLightLine(*adsView, adsView->bounds().width());
    // Read here because the view has its laid-out size by the time it appears; the glow is placed
    // in fractions of it.
    const ui::Rect u = underSkinView->bounds();
    // The glow is a flat band near the bottom: in a view 200 high it starts at 155 and is 40 high,
    // which leaves 5 below it. It fades from the centre to clear.
    family::AddGradient(*underSkinView, "feetGlow", {UIColor::fromHex("#B6BFD9").value_or(Color::white()), Color::clear()},
                        ui::GradientType::Radial, ui::Point{0.5, 0.5}, ui::Point{1, 1},
                        {0, 0.775 * u.height(), u.width(), 0.2 * u.height()});
    // With pn "Ann" and pi 27 the label reads "Ann [27]".
    nickAndIdLabel->setText(mainModel->pn + " [" + std::to_string(mainModel->pi) + "]");
    std::weak_ptr<ui::ImageView> skin = skinImage;
    // Asked for at each appearance, so a summary that came in since the last one is used. Without
    // a summary, 0 stands in for its s.
    GameRender::shared().requestRender(
        2, 1000, caseModel ? caseModel->s : 0, 1, 1,
        [skin](std::shared_ptr<ui::Image> image) {
            // The picture may arrive after the menu has gone, so the view is held weakly. A null
            // image leaves the present picture in place.
            if (auto v = skin.lock(); v && image)
                v->setImage(image);
        },
        20, 180, -45, 0, 0, 0, 1);
    // viewDidAppear can run many times, and the flag keeps the indicator from being pinned twice.
    // If the list has no superview yet, the flag stays false and the next appearance tries again.
    if (!indicatorPinned_ && collectionView->superview()) {
        UIScrollView::pinIndicatorRight(*collectionView, *indicator, 6);
        indicatorPinned_ = true;
    }
}

void MenuFamilyViewController::scrollViewDidScroll(ui::ScrollView& scrollView)
{
    UIScrollView::updateCustomScrollIndicator(scrollView, *indicator);
}

void MenuFamilyViewController::scrollViewWillBeginDragging(ui::ScrollView&) { indicator->setHidden(false); }

// The deceleration flag is ignored: the indicator hides as soon as the finger lifts, even if the
// list glides on.
void MenuFamilyViewController::scrollViewDidEndDragging(ui::ScrollView&, bool) { indicator->setHidden(true); }
