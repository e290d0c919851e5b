#pragma once
// The family main screen on screen 45, the entry to the family screens and the only one
// the router knows: the header and five tiles (store, rating podium, upgrade, car park,
// tasks). Every later family message reaches its receiveJSON, which reads "t" and updates
// the header or makes and feeds a sub-screen; every request of the family screens is
// settled here when its answer arrives. UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/ImageView.h"

class TokenStoreFamilyViewController;
class MenuFamilyViewController;

class MainScreenFamilyViewController : public family::FamilyScreen {
public:
    // The opening message; its family record is the screen's model (none when it does
    // not decode: the screen then only leaves).
    explicit MainScreenFamilyViewController(const std::string& json);
    const char* className() const override { return "MainScreenFamilyViewController"; }

    void receiveJSON(const std::string& json) override;
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;
    // "moveToMainMenu": the menu, the adverts and the car park are let go; the main
    // screen stays.
    void closeScreen() override;

    // A sub-screen over this one's views, which are hidden beneath it.
    void embedChildScreen(const std::shared_ptr<ui::ViewController>& child);

    // The tiles.
    void ratingClick();
    void carClick();
    void upgradeClick();
    void storeClick();
    void infoClick();

    std::shared_ptr<ui::ViewController> upgradeScreen, ratingScreen, adsScreen, autoPark, tasksScreen;
    std::shared_ptr<TokenStoreFamilyViewController> tokenStore;
    std::shared_ptr<MenuFamilyViewController> menuVC;
    std::shared_ptr<ui::ImageView> storeImage, podiumImage, upgradeImage, carImage, infoImage;

protected:
    family::FamilyHeader::Pictures headerPictures() const override { return {"plusFam", "awards_btn 1", false}; }
    void addMoney() override;

private:
    void setTokenBalance(int64_t value);
    void onAdverts(const codable::Object& o, const std::string& json);
    // Makes a sub-screen through the seam and shows it over this one's views; the
    // screen it replaces goes.
    std::shared_ptr<ui::ViewController> replaceOnTop(std::shared_ptr<ui::ViewController>& slot,
                                                     const char* className);
    void postAdsValue();
};
