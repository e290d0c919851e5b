// The store's purchase hand-off: a pack of the premium currency is paid through the
// payment provider or on the web payment page (the rest of MainDonateViewController.cpp).
//  1. the payment way  2. the e-mail address  3. the web page's address  4. placing the
//  pop-ups and the waiting indicator

#include "app/screens/donate/MainDonateViewController.h"
#include "app/screens/donate/WebViewViewController.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"

// ---- 1. The payment way ------------------------------------------------------------------------

void MainDonateViewController::payForProduct(int64_t tag)
{
    // Tag 1 pays through the payment queue, tag 2 on the web page, and other tags just close the
    // pop-up. For tags 1 and 2 a missing product ends the call with the pop-up still open.
    const std::optional<foundation::StoreProduct> product = chooseWayPopUpView->product;
    if (tag == 1) {
        if (!product)
            return;
        take(chooseWayPopUpView);
        take(dimBackgroundView);
        showLoadingProgress();
        // The whole screen ignores touches until transactionFinished turns them on again, so a
        // path that starts no payment has to call it itself, as the one below does.
        view().setUserInteractionEnabled(false);
        const std::shared_ptr<InAppManager> manager = InAppManager::shared();
        // The product is looked up again by identifier among the manager's own products, and that
        // entry is paid rather than the pop-up's copy. A null manager counts as no match.
        const std::vector<foundation::StoreProduct> matches =
            manager ? productsMatching(manager->products, product->productIdentifier)
                    : std::vector<foundation::StoreProduct>{};
        if (!manager || !manager->paymentQueue() || matches.empty()) {
            // Nothing is paid, so no transaction will end: the screen is let go at once.
            DebugLog("[Donate] pack %s cannot be paid here: no payment started\n", product->productIdentifier.c_str());
            transactionFinished();
            return;
        }
        manager->paymentQueue()->addPayment(matches.front());
        manager->delegate = self();
        return;
    }
    if (tag == 2) {
        if (!product)
            return;
        // webPaymentURL takes the server and the account name from data, so no address can be
        // built without it.
        if (!data) {
            DebugLog("[Donate] the web payment needs the account of the opening message\n");
            return;
        }
        // An em other than "0" is used as the mail address straight away; "0" leads to the e-mail
        // pop-up instead.
        if (data->em != "0") {
            if (const std::optional<std::string> address = webPaymentURL(*product, data->em))
                openWebPayment(*address);
            return;
        }
        showEmailPopUp();
        // Offers the address that confirmEmail stored last time. It is filled in after
        // showEmailPopUp, so the pop-up's setupViews has already run.
        if (const std::optional<std::string> stored = ui::UserDefaults::standard().string(kUserMailForPurchases))
            emailPopUp->emailTextField->setText(*stored);
        return;
    }
    take(chooseWayPopUpView);
    take(dimBackgroundView);
}

std::vector<foundation::StoreProduct> MainDonateViewController::productsMatching(
    const std::vector<foundation::StoreProduct>& products, const std::string& identifier)
{
    // Keeps the order of the input and may hold several matches; payForProduct pays the first.
    std::vector<foundation::StoreProduct> out;
    for (const foundation::StoreProduct& p : products)
        if (p.productIdentifier == identifier)
            out.push_back(p);
    return out;
}

void MainDonateViewController::transactionFinished()
{
    // Undoes showLoadingProgress and the touch block set in payForProduct.
    loadingProgressView->stopAnimating();
    take(loadingProgressView);
    view().setUserInteractionEnabled(true);
}

// ---- 2. The e-mail address ----------------------------------------------------------------------------

void MainDonateViewController::confirmEmail(int64_t tag)
{
    if (tag == 1) {
        // Stored before the product is checked, so the address is remembered even if no page
        // opens.
        ui::UserDefaults::standard().set(kUserMailForPurchases, emailPopUp->currentEmail);
        const std::optional<foundation::StoreProduct> product = chooseWayPopUpView->product;
        if (!product)
            return;
        if (const std::optional<std::string> address = webPaymentURL(*product, emailPopUp->currentEmail))
            openWebPayment(*address);
        return;
    }
    // Tag 0 closes the e-mail pop-up alone; the choice pop-up and the dimming stay for another
    // choice.
    if (tag == 0)
        take(emailPopUp);
}

// ---- 3. The web page's address ---------------------------------------------------------------------------

namespace {

// Every byte but the unreserved ones as %XX: a value cannot end the query or start another key.
std::string QueryValue(const std::string& value)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // The byte must be unsigned: a negative char would make c >> 4 a negative index into kHex.
    for (const unsigned char c : value) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // High half first, then low: '@' is 0x40, so 4 and 0 give "%40". A letter of several
            // UTF-8 bytes becomes several such groups.
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

}  // namespace

std::optional<std::string> MainDonateViewController::webPaymentURL(const foundation::StoreProduct& product,
                                                                  const std::string& address) const
{
    // Both callers open nothing when they get no address.
    if (!data)
        return std::nullopt;
    // No slash is added between the setting and the path, so webPaymentAddress has to end with its
    // own. The values taken from the account, the mail address and the product pass through
    // QueryValue.
    return settings_.webPaymentAddress + "donate_v2/pay_choice.php?is_mobile=true" +
           "&server=" + QueryValue(std::to_string(data->sv)) + "&account=" + QueryValue(data->nm) +
           "&mail=" + QueryValue(address) + "&summa=" + QueryValue(product.price);
}

void MainDonateViewController::openWebPayment(const std::string& address)
{
    auto page = std::make_shared<WebViewViewController>();
    page->url = address;
    page->setModalPresentationStyle(ui::ModalPresentationStyle::FormSheet);
    present(page, true);
    // Reached from payForProduct and from confirmEmail, so the e-mail pop-up is taken as well,
    // though the first way need not have shown it.
    take(chooseWayPopUpView);
    take(dimBackgroundView);
    take(emailPopUp);
}

// ---- 4. Placing the pop-ups and the waiting indicator ----------------------------------------------------

void MainDonateViewController::showLoadingProgress()
{
    take(loadingProgressView);
    view().addSubview(loadingProgressView);
    loadingProgressView->startAnimating();
}

void MainDonateViewController::showEmailPopUp()
{
    // No dimming is added here: this pop-up opens over the choice pop-up, whose dimming is still
    // in place.
    take(emailPopUp);
    emailPopUp->setFrame(view().bounds());
    emailPopUp->setupViews();
    placeCentred(emailPopUp, 0.49791567, 0.423148);
    view().addSubview(emailPopUp);
    emailPopUp->delegate = self();
}

void MainDonateViewController::showChooseWayPopUp()
{
    // The dimming comes first so that the pop-up, added later, lies above it.
    showDimming();
    take(chooseWayPopUpView);
    chooseWayPopUpView->setFrame(view().bounds());
    chooseWayPopUpView->setupViews();
    placeCentred(chooseWayPopUpView, 0.49791567, 0.423148);
    view().addSubview(chooseWayPopUpView);
    chooseWayPopUpView->delegate = self();
}

void MainDonateViewController::showBuyRublesPopUp()
{
    showDimming();
    take(popUpBuyGameRubles);
    placeCentred(popUpBuyGameRubles, 0.4375, 0.6572916667);
    view().addSubview(popUpBuyGameRubles);
    // Makes the store the field's delegate, so textFieldDidEndEditing receives the typed amount
    // and sets the count and the sale line.
    popUpBuyGameRubles->countTextFiled->setDelegate(this);
    popUpBuyGameRubles->delegate = self();
}

void MainDonateViewController::showBuyResultPopUp()
{
    showDimming();
    take(popUpFailOrSuccesBuy);
    placeCentred(popUpFailOrSuccesBuy, 0.4375, 0.6572916667);
    view().addSubview(popUpFailOrSuccesBuy);
    popUpFailOrSuccesBuy->setHidden(false);
}

void MainDonateViewController::showConfirmView()
{
    showDimming();
    take(confirmView);
    const double W = view().bounds().width(), H = view().bounds().height();
    // A fixed box of 295 by 200, centred by subtracting half its size: in a view of 800 by 400 its
    // origin is 252.5, 100.
    confirmView->setFrame({W / 2 - 147.5, H / 2 - 100, 295, 200});
    view().addSubview(confirmView);
    confirmView->setHidden(false);
}
