/*
 * Gives the family token store the faction's messages: the base class supplies the views, and the
 * handlers here post for page 7. Price requests go straight to the game through PostJsonToGame,
 * while buy and cancel go through the request gate handed in at creation.
 */
#include "app/screens/faction/TokenStoreViewController.h"

#include "app/screens/faction/FactionMessages.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GamePost.h"

TokenStoreViewController::TokenStoreViewController(int64_t kc, std::shared_ptr<RequestGate> requests)
    : countOfKC(kc), requests_(std::move(requests))
{
    guiId = GUIManager::GUIID::DIALOG_FRACTIONS;
    setNibName("TokenStoreViewController");
    priceSuffix = " KC";
    // Without a gate from the caller, a stand-alone one answering with an empty string is made, so
    // buyAction and cancelAction need no null check.
    if (!requests_)
        requests_ = std::make_shared<RequestGate>([](const std::string&) { return std::string(); });
}

void TokenStoreViewController::viewDidLoad()
{
    TokenStoreFamilyViewController::viewDidLoad();
    ui::AttributedString balance("Доступное количество KC: ",
                                 ui::TextAttributes(countOfKCLabel->font(), countOfKCLabel->textColor()));
    balance.append(std::to_string(countOfKC.value_or(0)),
                   ui::TextAttributes(ui::Font::named("Montserrat-Bold", 17), family::kAccentOrange));
    countOfKCLabel->setAttributedText(balance);
}

void TokenStoreViewController::textFieldDidEditing()
{
    // Each edit asks anew, even for an amount asked before.
    if (auto v = amount())
        PostJsonToGame(guiId, faction::ModelForTokensBuy{7, 1, *v}.encode());
}

void TokenStoreViewController::buyAction()
{
    requests_->send(guiId, faction::ModelForButton{7, 14}.encode());
    cancelAction();
}

void TokenStoreViewController::cancelAction()
{
    // The message goes out even when no view was loaded; viewIfLoaded avoids loading one just to
    // remove it.
    requests_->send(guiId, faction::ModelForButton{7, 21}.encode());
    if (auto root = viewIfLoaded())
        root->removeFromSuperview();
}
