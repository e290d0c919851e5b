// 1. the messages and the pages  2. making the screen  3. building the views
// 4. moving between views  5. sending
#include "app/screens/interaction/ViewControllerForSocialAction.h"

#include "app/launcher/API.h"
#include "app/shell/GUIHelper.h"
#include "app/shell/GamePost.h"
#include "app/shell/ui/OneFieldMessages.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

// ---- 1. the messages and the pages ----

std::optional<ViewControllerForSocialAction::InteractionModel> ViewControllerForSocialAction::InteractionModel::decode(
    const std::string& json, std::string* error)
{
    // The error text goes to the caller, who writes the log line. The pointer may be null for a
    // decoding error, which is why it is tested below.
    auto o = codable::Object::tryParse(json, error);
    if (!o)
        return std::nullopt;
    InteractionModel m;
    try {
        o->get("w", m.w);
        o->get("ai", m.ai);
        o->get("n", m.n);
        o->get("id", m.id);
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
    return m;
}

// Sorts the listed ids by kind and cuts each kind into pages of five, in the order of the ids.
// Seven ids of one kind give pages of 5 and 2. An id listed twice appears twice, and without a
// catalogue all three lists stay empty.
ViewControllerForSocialAction::ModelForSocialInteraction BuildSocialPages(
    const std::vector<int64_t>& ids, const std::optional<launcher::SocialActionJSON>& catalogue)
{
    using Page = ViewControllerForSocialAction::ModelForSocialInteraction::Page;
    ViewControllerForSocialAction::ModelForSocialInteraction model;
    if (!catalogue)
        return model;
    // The order follows the catalogue's type numbers: type 1 lands in the first list, 2 in the
    // second, 3 in the third.
    std::vector<Page>* kinds[3] = {&model.workActions, &model.socialActions, &model.speakActions};
    size_t current[3] = {0, 0, 0};
    for (int64_t id : ids) {
        const SocialActionEntry* found = nullptr;
        for (const SocialActionEntry& e : catalogue->array)
            if (e.id == id) {
                found = &e;
                break;
            }
        // The type becomes an array index below, so anything outside 1 to 3 has to be skipped
        // first.
        if (!found || found->type < 1 || found->type > 3)
            continue;
        // Works on a copy, so cutting the caption leaves the catalogue entry whole.
        SocialActionEntry entry = *found;
        entry.name =
            CutServerText(entry.name, ViewControllerForSocialAction::kMaxCaptionBytes, "[Social] an action's caption");
        const size_t k = static_cast<size_t>(found->type - 1);
        std::vector<Page>& pages = *kinds[k];
        // current is the index of the page being filled. After the fifth entry it moves one past
        // the last page, so the sixth entry finds it equal to the page count and opens a new page.
        if (current[k] == pages.size()) {
            pages.push_back({entry});
        } else {
            pages[current[k]].push_back(entry);
            if (pages[current[k]].size() % 5 == 0)
                ++current[k];
        }
    }
    // A single action left for a last page joins the page before it.
    for (std::vector<Page>* pages : kinds)
        for (size_t i = 1; i < pages->size(); ++i)
            if ((*pages)[i].size() == 1) {
                (*pages)[i - 1].push_back((*pages)[i].front());
                (*pages)[i].clear();
            }
    // Six ids of a kind first give pages of 5 and 1 and end as a page of 6 and an empty one. The
    // empty page stays in the list, and buildPages passes over it.
    return model;
}

// Old page views and actions go first, so a message that does not decode leaves no actions to tap.
// mainModel is replaced only on success, so after such a message the title still shows the earlier
// target.
void ViewControllerForSocialAction::rebuildModel(const std::string& json)
{
    removePageViews();
    actionsModel = {};
    std::string error;
    auto message = InteractionModel::decode(json, &error);
    if (!message) {
        DebugLog("[Social] a message does not decode: %s\n", error.c_str());
        return;
    }
    if (message->ai.size() > kMaxInteractionIds) {
        DebugLog("[Social] %zu interaction ids listed; the first %zu are shown\n", message->ai.size(),
                 kMaxInteractionIds);
        message->ai.resize(kMaxInteractionIds);
    }
    message->n = CutServerText(message->n, kMaxNameBytes, "[Social] the target's name");
    mainModel = message;
    std::optional<launcher::SocialActionJSON> catalogue;
    if (auto api = launcher::API::shared())
        catalogue = api->socialActions();
    if (!catalogue)
        DebugLog("[Social] no interaction catalogue has been loaded; no actions to show\n");
    actionsModel = BuildSocialPages(mainModel->ai, catalogue);
}

// Before the view is loaded only the model is renewed; the views then follow in viewWillAppear.
void ViewControllerForSocialAction::receiveJSON(const std::string& json)
{
    rebuildModel(json);
    if (isViewLoaded())
        buildMenus();
}

// ---- 2. making the screen ----

ViewControllerForSocialAction::ViewControllerForSocialAction(const std::string& json)
{
    dismissTouches = true;
    guiId = GUIManager::GUIID::DIALOG_SOCIAL_INTERACTION;
    startView4 = LoadActionView<Action4>("Action4");
    startView3 = LoadActionView<Action3>("Action3");
    // Without their files the menu still stands, with nothing to tap but the background.
    if (!startView4) {
        DebugLog("[Social] the layout Action4 gives no view\n");
        // Both start views must exist from here on, because buildMenus and showActionsOfType use
        // them without a null check.
        startView4 = ui::make<Action4>();
    }
    if (!startView3) {
        DebugLog("[Social] the layout Action3 gives no view\n");
        startView3 = ui::make<Action3>();
    }
    // The views are built when the view loads and again each time it is shown.
    rebuildModel(json);
}

void ViewControllerForSocialAction::viewDidLoad()
{
    // The recognizer hangs on a view that the controller owns, so its lambdas hold the controller
    // weakly to avoid a cycle.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    auto tap = std::make_shared<ui::TapGestureRecognizer>([weak](ui::GestureRecognizer&) {
        if (auto self = std::static_pointer_cast<ViewControllerForSocialAction>(weak.lock()))
            self->closeViewOfAction();
    });
    tap->setName("closeViewOfAction");
    // Only a tap on the background itself: the circles and the cancel control have their own.
    tap->shouldReceiveTouch = [weak](ui::GestureRecognizer&, const ui::Touch& touch) {
        auto self = weak.lock();
        if (!self || !touch.view)
            return false;
        if (touch.view == &self->view())
            return true;
        // A start view or page covers the whole root, so a tap beside the circles reports that
        // view and not the root. Other views inside it fail the cast and are refused.
        const auto* menu = dynamic_cast<const Action*>(touch.view);
        if (!menu)
            return false;
        // A caption plate stands below its circle, outside it: a miss there is no cancel.
        if (menu->actionsBorders1)
            for (const auto& plate : *menu->actionsBorders1)
                if (plate->bounds().contains(touch.locationIn(plate.get())))
                    return false;
        return true;
    };
    view().addGestureRecognizer(tap);
}

// buildPages appends to the page lists, so they have to be emptied first; otherwise each showing
// would add every page once more.
void ViewControllerForSocialAction::viewWillAppear(bool)
{
    removePageViews();
    buildMenus();
}

// ---- 3. building the views ----

Action* ViewControllerForSocialAction::startView() const
{
    // Only a w of 0 picks the Action3 layout; any other value, or no decoded message yet, gives
    // Action4.
    if (mainModel && mainModel->w == 0)
        return startView3.get();
    return startView4.get();
}

// A target named Guest with id 17 gives "Guest (17)".
std::string ViewControllerForSocialAction::title() const
{
    if (!mainModel)
        return " (0)";
    return mainModel->n + " (" + std::to_string(mainModel->id) + ")";
}

// noneType also ends in the social pages, so showActionsOfType turns it away before calling this.
ViewControllerForSocialAction::Pages& ViewControllerForSocialAction::pagesOf(TypeMainAction type)
{
    switch (type) {
    case TypeMainAction::work:
        return workView;
    case TypeMainAction::speak:
        return speakView;
    default:
        return socialView;
    }
}

void ViewControllerForSocialAction::removePageViews()
{
    for (Pages* pages : {&workView, &socialView, &speakView}) {
        for (auto& v : *pages)
            v->removeFromSuperview();
        pages->clear();
    }
}

// Stretches the view over the whole root and lets it follow size changes. It uses
// shared_from_this, so it must not be reached from the constructor.
void ViewControllerForSocialAction::attachMenuView(Action& menuView, bool hidden)
{
    ui::View& root = view();
    menuView.setHidden(hidden);
    menuView.setFrame(root.bounds());
    menuView.setCenter({root.bounds().midX(), root.bounds().midY()});
    menuView.setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
    menuView.mainScreen = std::static_pointer_cast<ViewControllerForSocialAction>(shared_from_this());
    root.addSubview(menuView.shared_from_this());
}

// Expects empty page lists; both callers clear them beforehand. The start view not in use is taken
// off the screen, since a new message may have changed which one applies.
void ViewControllerForSocialAction::buildMenus()
{
    Action* shown = startView();
    // The cast gives both branches the common type Action*; pointers to two different derived
    // classes would not compile here.
    Action* other = shown == startView3.get() ? static_cast<Action*>(startView4.get()) : startView3.get();
    other->removeFromSuperview();
    attachMenuView(*shown, false);
    const std::string name = title();
    for (Action* start : {static_cast<Action*>(startView3.get()), static_cast<Action*>(startView4.get())})
        start->setup({}, nullptr, TypeSocialView::withoutAdditionalActions, name, TypeMainAction::noneType);
    buildPages(actionsModel.workActions, "work", TypeMainAction::work, workView);
    buildPages(actionsModel.socialActions, "social", TypeMainAction::social, socialView);
    buildPages(actionsModel.speakActions, "chat", TypeMainAction::speak, speakView);
}

void ViewControllerForSocialAction::buildPages(const std::vector<ModelForSocialInteraction::Page>& pages,
                                               const std::string& image, TypeMainAction type, Pages& into)
{
    const std::string name = title();
    const ui::ImageRef icon = ui::Image::named(image);
    for (size_t i = 0; i < pages.size(); ++i) {
        const size_t count = pages[i].size();
        std::shared_ptr<Action> page;
        TypeSocialView kind = TypeSocialView::withoutAdditionalActions;
        switch (count) {
        case 1:
            page = LoadActionView<Action3>("Action3");
            break;
        case 2:
            page = LoadActionView<Action4>("Action4");
            break;
        case 3:
            page = LoadActionView<Action5>("Action5");
            break;
        case 4:
            page = LoadActionView<Action6>("Action6");
            break;
        case 5:
            // A full page of five with another behind it takes the larger Action8 layout, leaving
            // room for the more entry. The page behind is never an emptied one, because merging a
            // single action turns the page before it into six.
            if (i + 1 < pages.size()) {
                page = LoadActionView<Action8>("Action8");
                kind = TypeSocialView::withAdditionalActions;
            } else {
                page = LoadActionView<Action7>("Action7");
            }
            break;
        case 6:
            page = LoadActionView<Action8>("Action8");
            break;
        default:
            continue;  // empty pages get no view
        }
        if (!page) {
            DebugLog("[Social] no layout view for a page of %zu actions; page left out\n", count);
            continue;
        }
        page->setup(pages[i], icon, kind, name, type);
        into.push_back(page);
        // Pages start hidden, and moving through the menu only changes these flags, so at most one
        // page is visible at a time.
        attachMenuView(*page, true);
    }
}

// ---- 4. moving between views ----

void ViewControllerForSocialAction::showActionsOfType(TypeMainAction type)
{
    if (type == TypeMainAction::noneType)
        return;
    Pages& pages = pagesOf(type);
    // With no page of this kind the start view stays visible and the player gets a notice instead.
    if (pages.empty()) {
        codable::Writer notice;
        notice.set("o", 1).set("t", 2).set("d", 3).set("i", kNoCommandsNotice).set("s", -1).set("b", 1);
        GUIManager::shared().onJsonData(GUIManager::GUIID::NOTIFICATION, notice.str());
        return;
    }
    startView3->setHidden(true);
    startView4->setHidden(true);
    pages.front()->setHidden(false);
}

// One step back: from the third page to the second, and from the first to the start view. If no
// page is visible, nothing happens.
void ViewControllerForSocialAction::toggleStartView(Pages& pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->isHidden())
            continue;
        pages[i]->setHidden(true);
        if (i == 0)
            startView()->setHidden(false);
        else
            pages[i - 1]->setHidden(false);
        return;
    }
}

void ViewControllerForSocialAction::showNextPage(Pages& pages)
{
    for (size_t i = 0; i < pages.size(); ++i) {
        if (pages[i]->isHidden())
            continue;
        // A more entry stands only on a page with a next one; without one nothing moves.
        if (i + 1 < pages.size()) {
            pages[i]->setHidden(true);
            pages[i + 1]->setHidden(false);
        }
        // The return is essential: without it the loop would find the page just shown, move on
        // again and run through to the last one.
        return;
    }
}

// ---- 5. sending ----

void ViewControllerForSocialAction::post(const std::string& json) { PostJsonToGame(guiId, json); }

void ViewControllerForSocialAction::sendSelect() { post(T{2}.encode()); }

// For action 12 this posts t = 0 and k = 12. The menu is not closed here.
void ViewControllerForSocialAction::sendAction(int64_t actionId)
{
    post(codable::Writer().set("t", 0).set("k", actionId).str());
}

// The close message is posted before the interface is closed.
void ViewControllerForSocialAction::sendClose()
{
    post(T{1}.encode());
    GUIManager::shared().closeInterface(guiId);
}
