// The store's car page: opening a car in place of the cards, leaving it for the page it
// came from, and confirming a car in its chosen colour (the rest of
// MainDonateViewController.cpp).

#include "app/screens/donate/MainDonateViewController.h"

void MainDonateViewController::showCarPaint(const launcher::Donate_Items& car, int64_t type)
{
    hideTitleAndCards();
    carPaintView->delegate = self();
    carPaintView->item = car;
    carPaintView->colorsArray = colorsArray;
    carPaintView->colorCollectionView->reloadData();
    carPaintView->configure();
    take(carPaintView);
    placePage(carPaintView);
    removeBackButton();
    carPaintView->type = type;
}

void MainDonateViewController::closeCarPaint(int64_t type)
{
    if (type == 1) {
        chooseUpCategory(0);
        return;
    }
    showBackButton([this] {
        chooseUpCategory(1);
        removeBackButton();
    });
    ui::CollectionView& colours = *carPaintView->colorCollectionView;
    for (const ui::IndexPath& row : colours.indexPathsForSelectedItems())
        colours.deselectItem(row, false);
    take(carPaintView);
    colours.setContentOffset({0, 0});
    restoreTitleAndCards();
    reloadCards();
}

void MainDonateViewController::showCarConfirmation(const launcher::Donate_Items& item, int64_t colorPrice,
                                                   int64_t colorId)
{
    awaitingTaskChange_ = false;
    confirmView->item = item;
    confirmView->colorPrice = colorPrice;
    confirmView->colorId = colorId;
    confirmView->delegate = self();
    // The line names the price with the surcharge; the purchase sent carries it without.
    confirmView->setPrice();
    showConfirmView();
}
