// The store's two category rows and their arrows, the services and reward-pass sections,
// and leaving the store (the rest of MainDonateViewController.cpp).

#include "app/screens/donate/DonateLook.h"
#include "app/screens/donate/MainDonateViewController.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using ui::Color;

void MainDonateViewController::styleUpperButtons(int64_t activeTag)
{
    // The order must match tags 0 to 3 of selectCategory, since the tag is the index. A tag
    // outside that range, such as the -1 passed for category 4, leaves all four buttons in the
    // inactive style.
    std::shared_ptr<ui::Button> upper[] = {goodsButton, servicesButton, passButton, casesButton};
    for (int tag = 0; tag < 4; ++tag) {
        const bool active = tag == activeTag;
        upper[tag]->setBackgroundColor(active ? donate::kRed : donate::kDarkCard);
        upper[tag]->setTitleColor(active ? Color::white() : Color::rgb(109, 109, 109));
    }
}

void MainDonateViewController::hideBottomCategoryBar()
{
    for (ui::Button* b : {stockButton.get(), transportButton.get(), skinsButton.get(), kitsButton.get(),
                          vipButton.get(), accsButton.get(), nextBottomPageButton.get(), previousBottomPageButton.get()})
        b->setHidden(true);
}

void MainDonateViewController::showBottomCategoryBar()
{
    for (ui::Button* b : {stockButton.get(), transportButton.get(), skinsButton.get(), kitsButton.get(),
                          vipButton.get(), accsButton.get(), nextBottomPageButton.get(), previousBottomPageButton.get()})
        b->setHidden(false);
}

void MainDonateViewController::selectCategory(int64_t tag)
{
    // An unknown tag returns from the switch, before currentPageTop changes or an open page is
    // taken down.
    switch (tag) {
    case 0:
        styleUpperButtons(0);
        showBottomCategoryBar();
        restoreTitleAndCards();
        take(servicesView);
        take(mainKestrelPassView);
        take(activatePremiumView);
        break;
    case 1:
        styleUpperButtons(1);
        hideTitleAndCards();
        hideBottomCategoryBar();
        take(mainKestrelPassView);
        showServices();
        take(activatePremiumView);
        break;
    case 2:
        // No page is placed here: the call only restyles the buttons and clears the area, and then
        // command -2 is sent.
        showKestrelPassPage();
        sendDonateCommand(-2);
        break;
    case 3:
        // Cases live in the game: the store hands over and closes (once).
        styleUpperButtons(3);
        if (!GUIManager::shared().isClosing(guiId)) {
            // Command 1 goes out ahead of 3, which exitDonateButtonTapped sends alone before
            // closing.
            sendDonateCommand(1);
            sendDonateCommand(3);
            GUIManager::shared().closeInterface(guiId);
        }
        take(activatePremiumView);
        indicator->setHidden(true);
        break;
    case 4:
        styleUpperButtons(-1);
        hideTitleAndCards();
        hideBottomCategoryBar();
        take(mainKestrelPassView);
        take(servicesView);
        sendCurrentPassPage(4);
        break;
    default:
        return;
    }
    currentPageTop = tag;
    // Puts the services list back on its first row when another section is chosen; showServices
    // does the same itself for tag 1. The empty check matters because there would be no row 0 to
    // select.
    if (tag != 1 && !servicesView->currentServicesArray.empty()) {
        servicesView->serviceTable->reloadData();
        servicesView->serviceTable->selectRow(ui::IndexPath{0, 0}, false);
    }
    // Kit, VIP and car pages lie over a category, so each handled tag closes them along with their
    // back button.
    take(kitView);
    take(vipView);
    take(carPaintView);
    removeBackButton();
}

void MainDonateViewController::turnTopPage(int64_t step)
{
    // Wraps over the four sections 0 to 3: from 0 a step of -1 gives -1 and so 3. Category 4 is
    // not part of the round; from there a step of 1 gives 5 and lands on 0, a step of -1 on 3.
    int64_t page = currentPageTop + step;
    if (page < 0)
        page = 3;
    else if (page > 3)
        page = 0;
    selectCategory(page);
}

void MainDonateViewController::turnBottomPage(int64_t step)
{
    // The same wrap over the six lower categories: from 5 a step of 1 gives 6 and so 0.
    int64_t page = currentPageBottom + step;
    if (page < 0)
        page = 5;
    else if (page > 5)
        page = 0;
    chooseUpCategory(page);
}

void MainDonateViewController::showServices()
{
    servicesView->currentServicesArray = servicesArray;
    // The card shows the first service, matching the row selected below; an empty list clears the
    // card's item and selects nothing.
    servicesView->serviceCard->item = servicesArray.empty() ? std::nullopt : std::optional(servicesArray.front());
    servicesView->serviceCard->configure();
    servicesView->delegate = self();
    take(servicesView);
    placePage(servicesView);
    servicesView->setNeedsLayout();
    servicesView->serviceTable->reloadData();
    servicesView->serviceTable->setContentOffset({servicesView->serviceTable->contentOffset().x, 0});
    // Selected after the reload, so the choice applies to the new rows.
    if (!servicesArray.empty())
        servicesView->serviceTable->selectRow(ui::IndexPath{0, 0}, false);
}

void MainDonateViewController::showKestrelPassPage()
{
    styleUpperButtons(2);
    hideTitleAndCards();
    hideBottomCategoryBar();
    take(servicesView);
    take(activatePremiumView);
}

void MainDonateViewController::viewDidAppear(bool animated)
{
    ui::ViewController::viewDidAppear(animated);
    Skel_SetTouchControlsHidden(1);
}

void MainDonateViewController::exitDonateButtonTapped()
{
    // While the interface is already closing, a further tap neither sends command 3 nor closes
    // again.
    if (GUIManager::shared().isClosing(guiId))
        return;
    sendDonateCommand(3);
    GUIManager::shared().closeInterface(guiId);
}
