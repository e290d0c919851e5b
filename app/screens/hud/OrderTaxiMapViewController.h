#pragma once
// The destination map: one picture of the whole world (6000 x 6000 units round the origin,
// x to the east, y to the north) on which the player marks a point and confirms it. Two
// callers: the passenger's taxi order screen embeds it (mode 0) and gets the point back
// through OrderTaxiMapDelegate, sending nothing; the server opens it as DIALOG_MAP (mode 1)
// and gets the point as {"t":"0","x":..,"y":..} on that id, after which it closes.
//
// The picture is the app's "mainMap" (tools/taxiart draws it from the sample world's radar
// sections, as the native map shows them); without it, the native map's blue-grey with
// the sections' grid.

#include <memory>
#include <optional>
#include <string>

#include "app/shell/GUIManager.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

class OrderTaxiMapDelegate {
public:
    virtual ~OrderTaxiMapDelegate() = default;
    // The confirmed destination in world units.
    virtual void didChoosePoint(float x, float y) = 0;
};

class OrderTaxiMapViewController : public ui::ViewController, public GUIInterface, public ui::ScrollViewDelegate {
public:
    static constexpr double kWorldSize = 6000;

    OrderTaxiMapViewController();
    const char* className() const override { return "OrderTaxiMapViewController"; }

    int mode = 0;  // 0 embedded in the taxi order screen, otherwise opened by the router
    std::shared_ptr<ui::ImageView> imageView;
    std::shared_ptr<ui::View> mainView;
    std::shared_ptr<ui::ImageView> mark;
    std::shared_ptr<ui::Button> chooseButton;
    std::shared_ptr<ui::Button> cancelButton;
    std::shared_ptr<CustomScrollIndicator> indicator;
    std::shared_ptr<ui::ScrollView> scrollViewWithMap;
    std::shared_ptr<ui::Label> helpLabel;
    std::optional<ui::Point> markedPoint;  // in imageView's points
    std::weak_ptr<OrderTaxiMapDelegate> delegate;

    // Data messages change nothing.
    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidLayoutSubviews() override;

    // A tap on the map at a point of imageView.
    void setupMarkAt(ui::Point location);
    void chooseCoordinates();
    void closeMap();

    // World coordinates of a point of a map of the given size (double precision).
    static std::pair<double, double> worldPoint(ui::Point p, ui::Size mapSize);

    void scrollViewDidScroll(ui::ScrollView& sv) override;
    void scrollViewWillBeginDragging(ui::ScrollView& sv) override;
    void scrollViewDidEndDragging(ui::ScrollView& sv, bool willDecelerate) override;

private:
    void leave();
    std::shared_ptr<ui::View> buttons_;
    bool closed_ = false;
};
