#pragma once
// The web payment page. The phone showed it in a web view inside the app; the desktop has
// its own browser, so the page opens there (xdg-open, the address as one argument) while
// this controller stands where the page would be: a black sheet that says the page is open
// in the browser (or that no browser could start, with the address), with the close button
// in its top right corner. The page reports nothing back; closing returns to the store.

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"
#include "platform/ui/ViewController.h"

class WebViewViewController : public ui::ViewController {
public:
    static constexpr const char* kPageInBrowserText =
        "Страница оплаты открыта в браузере.\nЗакройте это окно, когда оплата завершится.";
    WebViewViewController();
    const char* className() const override { return "WebViewViewController"; }
    void viewDidLoad() override;
    void viewDidLayoutSubviews() override;
    void closeWebView();

    std::string url;  // set by the presenter before the view loads
    std::shared_ptr<ui::Button> exitButton;
    std::shared_ptr<ui::Label> notice;  // made when the view loads
    bool pageOpened = false;  // whether the browser was given the page
};
