#pragma once
// The social interaction menu: what to do with another player. The server names the
// target and lists the interaction ids usable now; their captions and kinds come from the
// launcher's catalogue. A start view offers the kinds; each kind has pages of at most
// five or six actions (Action views) with back and more entries. A chosen action goes to
// the server at once; the menu stays open until cancelled or closed by the server.

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/interaction/Action.h"
#include "app/shell/GUIManager.h"
#include "platform/ui/ViewController.h"

class ViewControllerForSocialAction : public ui::ViewController, public GUIInterface {
public:
    // The opening and every later data message.
    struct InteractionModel {
        int64_t w = 0;            // 0: no work circle on the start view
        std::vector<int64_t> ai;  // the usable interaction ids, in showing order
        std::string n;            // the target's name
        int64_t id = 0;           // the target's id
        // None, with the error in *error, unless every key is there with its type.
        static std::optional<InteractionModel> decode(const std::string& json, std::string* error = nullptr);
    };
    struct ModelForSocialInteraction {
        using Page = std::vector<SocialActionEntry>;
        std::vector<Page> workActions, socialActions, speakActions;
    };
    using Pages = std::vector<std::shared_ptr<Action>>;

    // Bounds on what the server and the catalogue hand over.
    static constexpr size_t kMaxInteractionIds = 60;
    static constexpr size_t kMaxNameBytes = 64;
    static constexpr size_t kMaxCaptionBytes = 64;
    // The notice for a kind without actions (a red banner for three seconds).
    static constexpr const char* kNoCommandsNotice = "В текущем типе взаимодействия отсутствуют доступные команды";

    explicit ViewControllerForSocialAction(const std::string& json);
    const char* className() const override { return "ViewControllerForSocialAction"; }
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void receiveJSON(const std::string& json) override;

    // Called by the action views.
    void sendSelect();
    void sendAction(int64_t actionId);
    void sendClose();
    void showActionsOfType(TypeMainAction type);
    void toggleStartView(Pages& pages);
    void showNextPage(Pages& pages);
    void closeViewOfAction() { sendClose(); }

    void buildMenus();
    void buildPages(const std::vector<ModelForSocialInteraction::Page>& pages, const std::string& image,
                    TypeMainAction type, Pages& into);
    void attachMenuView(Action& view, bool hidden);
    // The start view the last message asks for.
    Action* startView() const;
    std::string title() const;
    Pages& pagesOf(TypeMainAction type);

    std::shared_ptr<Action4> startView4;
    std::shared_ptr<Action3> startView3;
    std::optional<InteractionModel> mainModel;
    ModelForSocialInteraction actionsModel;
    Pages socialView, workView, speakView;

private:
    void removePageViews();
    void rebuildModel(const std::string& json);
    void post(const std::string& json);
};

// The menu's pages for the ids (the algorithm alone, for the menu and its tests): five
// entries a page, a lone last entry joining the page before it.
ViewControllerForSocialAction::ModelForSocialInteraction BuildSocialPages(
    const std::vector<int64_t>& ids, const std::optional<launcher::SocialActionJSON>& catalogue);
