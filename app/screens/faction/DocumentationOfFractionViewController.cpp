// 1. creation and views  2. the list and the chosen document  3. the test  4. the look
#include "app/screens/faction/DocumentationOfFractionViewController.h"

#include <algorithm>

#include "app/launcher/API.h"
#include "app/screens/faction/FactionCells.h"
#include "app/screens/faction/FactionMessages.h"
#include "app/screens/faction/QuestionsViewController.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

using ui::Color;

namespace {
constexpr int64_t kDocumentsPage = 4;
}

// ---- 1. creation and views ----

DocumentationOfFractionViewController::DocumentationOfFractionViewController(const faction::FactionScreenContext& c)
    : FactionScreen("DocumentationOfFractionViewController", {kDocumentsPage, true, true, false, true}, c)
{
    // The client may be missing; the document list is then built from no catalogue instead of
    // calling through a null pointer.
    auto api = launcher::API::shared();
    if (!api)
        DebugLog("[Faction] documents: the web client is not there: no documents\n");
    dataForCollectionView = faction::DocumentsOf(api ? api->fractionDocuments() : std::nullopt, fractionID.value_or(0));
    if (auto status = faction::ModelForDocumentsStatus::decode(c.json))
        documentStatus = std::move(status->document_status);
    // Statuses belong to documents by position: documentStatus[2] is for the third row. A
    // difference in length is only logged, so code that reads a status has to check the row
    // against documentStatus.size() first, as cellForItem and didSelectItem do.
    if (documentStatus.size() != dataForCollectionView.size())
        DebugLog("[Faction] documents: %zu statuses for %zu documents\n", documentStatus.size(),
                 dataForCollectionView.size());
}

bool DocumentationOfFractionViewController::setOutlet(const std::string& name,
                                                      const std::vector<std::shared_ptr<ui::View>>& views)
{
    // Only the first view of an outlet is used, so an empty list has nothing to connect.
    if (views.empty())
        return false;
    const auto& one = views.front();
    // One table for each view type, since the pointers in a table must share a type. The lookups
    // run in turn and stop at the first that succeeds; a name found in none of them goes to
    // FactionScreen. A new outlet needs a row here and a place in the EnsureOutlets call.
    const std::pair<const char*, std::shared_ptr<ui::View>*> plain[] = {{"bgForStartButton", &bgForStartButton},
                                                                       {"mainView", &mainView}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {{"startButton", &startButton}};
    const std::pair<const char*, std::shared_ptr<ui::CollectionView>*> lists[] = {{"collectionView", &collectionView}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"titleForDocument", &titleForDocument}};
    const std::pair<const char*, std::shared_ptr<ui::TextView>*> texts[] = {{"textOfDocument", &textOfDocument}};
    return ConnectNamedOutlet(name, one, plain) || ConnectNamedOutlet(name, one, buttons) ||
           ConnectNamedOutlet(name, one, lists) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, texts) || FactionScreen::setOutlet(name, views);
}

bool DocumentationOfFractionViewController::performAction(const std::string& selector, ui::Control&)
{
    if (selector != "applyTap")
        return false;
    applyTap();
    return true;
}

void DocumentationOfFractionViewController::viewDidLoad()
{
    // Has to come first: the lines below, and the later methods, use these six outlets without a
    // null check.
    if (EnsureOutlets(startButton, bgForStartButton, mainView, collectionView, titleForDocument, textOfDocument))
        DebugLog("[Error]: DocumentationOfFractionViewController: the interface file did not give every view\n");
    FactionScreen::viewDidLoad();
    collectionView->setBounces(false);
    // The cell type is registered before the data source is set, because cellForItem dequeues by
    // this identifier and the list can ask for cells as soon as it has a source.
    faction::CellForDocumentation::registerIn(*collectionView);
    collectionView->setDataSource(this);
    collectionView->setCollectionDelegate(this);
    textOfDocument->setEditable(false);
    textOfDocument->isSelectable = false;
    textOfDocument->setFont(ui::Font::named("Montserrat-Medium", 13));
    textOfDocument->setTextColor(Color::white(1, 0.8));
    // Nothing to show or start until a document is chosen.
    titleForDocument->setText("");
    textOfDocument->setText("");
    // didSelectItem shows the plate again for a document whose status is 0.
    bgForStartButton->setHidden(true);
}

// ---- 2. the list and the chosen document ----

int DocumentationOfFractionViewController::numberOfItems(ui::CollectionView&, int)
{
    // The section is not looked at: the list has a single section 0, which didSelectItem and
    // viewDidAppear also rely on when they build an index path.
    return static_cast<int>(dataForCollectionView.size());
}

std::shared_ptr<ui::CollectionViewCell> DocumentationOfFractionViewController::cellForItem(ui::CollectionView& list,
                                                                                          ui::IndexPath indexPath)
{
    auto cell = list.dequeueReusableCell(faction::CellForDocumentation::kReuseIdentifier, indexPath);
    // A negative row turns into a huge number in this cast, so the sign is tested separately on
    // the original value. A row outside the list gets its cell back unconfigured.
    const auto row = static_cast<size_t>(indexPath.row);
    auto* document = dynamic_cast<faction::CellForDocumentation*>(cell.get());
    if (!document || indexPath.row < 0 || row >= dataForCollectionView.size())
        return cell;
    // A document without a status keeps its mark as the cell had it (-1 is no status).
    document->configure(dataForCollectionView[row].documentTitle, row < documentStatus.size() ? documentStatus[row] : -1);
    document->setBackgroundColor(faction::kRowIdle);
    return cell;
}

std::optional<ui::Size> DocumentationOfFractionViewController::sizeForItem(ui::CollectionView& list, ui::IndexPath)
{
    // A list of 308 by 400 gives rows of 300 by 60. The lower bound of 1 keeps the size positive
    // while the list is still narrower than 8 points or has no height.
    return ui::Size{std::max(1.0, list.bounds().width() - 8), std::max(1.0, 0.15 * list.bounds().height())};
}

// Runs on the player's tap and is also called directly by viewDidAppear for the first document. It
// moves the highlight, fills in title and text, records the row for applyTap and openSelectedTest,
// and sets the start plate: status 0 shows it, status 1 hides it.
void DocumentationOfFractionViewController::didSelectItem(ui::CollectionView& list, ui::IndexPath indexPath)
{
    const auto row = static_cast<size_t>(indexPath.row);
    if (indexPath.row < 0 || row >= dataForCollectionView.size())
        return;
    // The old row is cleared before the new one is painted, so choosing the same row twice still
    // ends with it highlighted. Either lookup can give null, for instance for a row scrolled out
    // of view, and is then skipped.
    if (activeCell)
        if (auto* old = list.cellForItem({0, *activeCell}))
            old->setBackgroundColor(faction::kRowIdle);
    if (auto* chosen = list.cellForItem(indexPath))
        chosen->setBackgroundColor(faction::kRowChosen);
    titleForDocument->setText(dataForCollectionView[row].documentTitle);
    textOfDocument->setText(dataForCollectionView[row].documentsContent);
    activeCell = indexPath.row;
    // A document whose status is not known keeps the plate as it was.
    if (row < documentStatus.size() && (documentStatus[row] == 0 || documentStatus[row] == 1))
        bgForStartButton->setHidden(documentStatus[row] == 1);
}

// ---- 3. the test ----

void DocumentationOfFractionViewController::applyTap()
{
    if (!activeCell || static_cast<size_t>(*activeCell) >= dataForCollectionView.size())
        return;
    // The request names the document twice: by its own identifier and by its zero-based place in
    // the list, so the third row sends document_number 2.
    faction::ModelForDocumentApply apply;
    apply.document_id = dataForCollectionView[static_cast<size_t>(*activeCell)].documentID;
    apply.document_number = *activeCell;
    sendRequest(apply.encode());
}

void DocumentationOfFractionViewController::openSelectedTest()
{
    if (!activeCell || static_cast<size_t>(*activeCell) >= dataForCollectionView.size()) {
        DebugLog("[Faction] a test to open without a chosen document\n");
        return;
    }
    // The call brings no document with it, so the row held in activeCell decides which questions
    // are opened.
    openTesting(dataForCollectionView[static_cast<size_t>(*activeCell)].documentTesting);
}

void DocumentationOfFractionViewController::openTesting(const std::vector<launcher::Testing>& test)
{
    // The test gets a fresh context holding only the faction and its tokens, each 0 when this
    // screen does not know it.
    faction::FactionScreenContext c;
    c.fractionId = fractionID.value_or(0);
    c.tokens = fractionTokens.value_or(0);
    auto questions = std::make_shared<QuestionsViewController>(test, c);
    // A test the server opens again replaces the one there was.
    if (testing) {
        // Asks for the view only if it was loaded, so that an old test is not made to build its
        // view just to have it removed.
        if (auto v = testing->viewIfLoaded())
            v->removeFromSuperview();
        // The old test may have left this screen already while testing still points to it; it is
        // detached only if this screen is still its parent.
        if (testing->parent() == this)
            testing->removeFromParent();
    }
    // Kept so that the next call can find this test and take it down.
    testing = questions;
    // The order follows view controller containment: the child is added, its view is placed, and
    // didMoveToParent closes the sequence.
    addChild(questions);
    auto v = questions->viewRef();
    // Covers the whole screen, and the flexible width and height keep it covered when the screen's
    // size changes.
    v->setFrame(view().bounds());
    v->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    view().addSubview(v);
    questions->didMoveToParent(this);
}

// ---- 4. the look ----

void DocumentationOfFractionViewController::viewDidAppear(bool animated)
{
    FactionScreen::viewDidAppear(animated);
    // The measurements below are taken here because the views have their laid-out frames by the
    // time the screen appears.
    const ui::Rect listFrame = collectionView->frame();
    const Color red = Color::rgb(246, 0, 0);
    // Fills the strip above the list: with the list at y 40 and 300 wide, the band is 300 by 40.
    // Both ends are the same red, so it looks like one flat colour.
    family::AddGradient(*mainView, "documentsBand", {red, red}, ui::GradientType::Axial, std::nullopt, std::nullopt,
                        {0, 0, listFrame.width(), listFrame.y()});
    // Runs straight down the middle, white at the top edge to dark red at the bottom.
    family::AddGradient(*bgForStartButton, "startGradient", {Color::white(), Color::rgb(188, 0, 0)},
                        ui::GradientType::Axial, ui::Point{0.5, 0}, ui::Point{0.5, 1}, bgForStartButton->bounds());
    family::TopLightLine(*mainView, listFrame.width());
    // The radius follows the height: a plate 50 high gets 4.5.
    bgForStartButton->layer().setCornerRadius(0.09 * bgForStartButton->bounds().height());
    startButton->layer().setCornerRadius(0.09 * startButton->bounds().height());
    mainView->layer().setCornerRadius(10);
    collectionView->setBackgroundColor(family::kListBackground);
    // The first document is chosen on the first appearance only; later ones find activeCell set
    // and keep the player's choice. With an empty list the title and text stay blank and the start
    // plate stays hidden.
    if (!activeCell && !dataForCollectionView.empty())
        didSelectItem(*collectionView, {0, 0});
}
