#pragma once
// The server choice: the grid of the web API's servers (shown last first) and the panel
// of the server chosen last time with its Play button. A choice posts the server's
// index, host, port and web host on the server-choice id, and the screen closes. While
// the list is missing it polls for it every half second and gives up after ten ticks.
// UI thread only. docs/account.md.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/shell/GUIManager.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/Layer.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/ViewController.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

// The message a choice posts (keys as sent).
struct ChooseServerResponse {
    int64_t b = 0;
    std::string i;
    int64_t p = 0;
    std::string u;
    std::string encode() const;
};

class ChooseServerViewController : public ui::ViewController,
                                   public GUIInterface,
                                   public ui::CollectionViewDataSource,
                                   public ui::CollectionViewDelegate {
public:
    explicit ChooseServerViewController(const std::string& json = "");
    ~ChooseServerViewController() override;
    const char* className() const override { return "ChooseServerViewController"; }

    void receiveJSON(const std::string&) override {}
    void loadView() override;
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // Grid.
    int numberOfItems(ui::CollectionView&, int) override;
    std::shared_ptr<ui::CollectionViewCell> cellForItem(ui::CollectionView& grid, ui::IndexPath path) override;
    std::optional<ui::Size> sizeForItem(ui::CollectionView& grid, ui::IndexPath path) override;
    std::optional<double> minimumLineSpacing(ui::CollectionView&, int) override { return 12; }
    std::optional<double> minimumInteritemSpacing(ui::CollectionView&, int) override { return 16; }
    void didSelectItem(ui::CollectionView&, ui::IndexPath path) override { chooseServer(path.item()); }
    void scrollViewDidScroll(ui::ScrollView& scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView&) override;
    void scrollViewDidEndScrollingAnimation(ui::ScrollView&) override;

    void setupServerList();
    void updateApiServers();
    void showMyServer();
    void changePage(ui::Button& sender);
    void chooseServer(int row);
    void enterInMyServer();

    // Elements (made with the view).
    std::shared_ptr<ui::Timer> timer;
    std::shared_ptr<ui::ProgressView> progressView;
    std::shared_ptr<ui::ImageView> image;
    std::shared_ptr<ui::Label> onlineOfMyServer, nameOfMyServer, redLabelOnMyServer;
    std::shared_ptr<ui::View> viewForEnterButton, viewForMyServerAndButton, myServerView, viewForLoader;
    std::shared_ptr<ui::Button> enterButton;
    std::vector<std::shared_ptr<ui::Button>> buttons;
    std::weak_ptr<ui::CollectionView> collectionView;
    int apiUpdateCount = 0;
    bool withAnimate = false;
    std::shared_ptr<CustomScrollIndicator> indicatorCollection;
    std::shared_ptr<ui::GradientLayer> activeButtonGrad;

private:
    // The web client's list as the grid shows it, copied when the grid loads: the grid's
    // count, sizes and cells and the index a choice sends all read one list, and laying
    // out n servers reads it n times, not n copies of it.
    const std::vector<launcher::APIServer>& servers() const { return list_; }
    void refreshList();
    void requestServers();
    void sendChoice(int64_t index, const launcher::APIServer& server);
    void styleViews();
    void applyGradients();
    void setupTabButtons();
    void sizeCountToPanel();
    // The one size of every card's name in the grid's width: the largest at which each
    // fits its card (a name too long even at the least readable size is cut there).
    double listNameSize(ui::CollectionView& grid);

    std::shared_ptr<ui::CollectionView> grid_;
    std::shared_ptr<ui::GradientLayer> panelGradient_;
    ui::ConstraintRef nameBesideMark_, nameWithoutMark_;
    std::shared_ptr<class LoaderForServers> loader_;
    std::vector<std::shared_ptr<ui::Layer>> passLayers_;
    std::vector<launcher::APIServer> list_;
    // The grid's width and least readable size its cells were filled at: the cells take
    // their fonts, bar and gradients from them, so a new one fills them again.
    double filledGridWidth_ = 0, filledGridLeast_ = 0;
    double nameSize_ = 0, nameSizeWidth_ = 0, nameSizeLeast_ = 0;
};

// Registers the screen with the router under its class name (replaces the stand-in).
void RegisterAccountScreens();
