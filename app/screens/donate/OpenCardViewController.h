#pragma once
// The prize of an opened case: a card lying face down; a tap turns it over in 2 s and shows
// the prize's name and type, the background fading; the exit button closes it and shows the
// host's views again. It sends nothing. UI thread only.

#include <memory>
#include <string>
#include <vector>

#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/InterfaceFile.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class OpenCardViewController : public ui::ViewController, public ui::OutletTarget {
public:
    OpenCardViewController();
    const char* className() const override { return "OpenCardViewController"; }

    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The prize's name (its second word is shown) and type.
    void configure(const std::string& name, const std::string& type);
    void rotateCard();
    void closeScreen(ui::View& sender);

    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<ui::ImageView> bg;
    std::shared_ptr<ui::View> cardImage, openCard, cardView;
    std::shared_ptr<ui::Label> type, name;

private:
    std::shared_ptr<ui::ImageView> exitPicture_;
};
