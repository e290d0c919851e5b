/*
 * Loads the header shared by the faction screens and gives it its look. load must come first: it
 * passes this object to the interface file as the target for the outlets, which setOutlet stores
 * in the public members, and the other methods dereference those members without checks. The
 * faction's name and icon can then be set at will, while dress depends on the panels' sizes and
 * belongs after layout. The header attaches no button actions; the owning screen does that through
 * the same members.
 */
#include "app/screens/faction/FactionHeader.h"

#include "app/screens/faction/FactionMessages.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "platform/ui/Image.h"
#include "platform/ui/Text.h"
#include "src/core/DebugLog.h"

namespace faction {

// Called back while load reads the interface file, once the file names a view. False means that no
// table knows the name.
bool FactionHeader::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    const auto& one = views.front();
    const std::pair<const char*, std::shared_ptr<ui::View>*> panels[] = {
        {"viewWithFractionName", &viewWithFractionName}, {"viewWithMoney", &viewWithMoney}};
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {{"fractionName", &fractionName},
                                                                         {"moneyLabel", &moneyLabel}};
    const std::pair<const char*, std::shared_ptr<ui::ImageView>*> images[] = {{"icon", &icon}};
    const std::pair<const char*, std::shared_ptr<ui::Button>*> buttons[] = {
        {"exchangeButton", &exchangeButton}, {"controlButton", &controlButton}, {"documentButton", &documentButton},
        {"addMoneyButton", &addMoneyButton}, {"exitButton", &exitButton},       {"backButton", &backButton}};
    return ConnectNamedOutlet(name, one, panels) || ConnectNamedOutlet(name, one, labels) ||
           ConnectNamedOutlet(name, one, images) || ConnectNamedOutlet(name, one, buttons);
}

void FactionHeader::load(ui::View& container)
{
    // Passing this makes the file connect its named views to the members above.
    auto objects = ui::InterfaceFile::load("FactionHeaderView", this);
    if (!objects.empty()) {
        // The first object is taken as the root view. It is fitted to the container's present
        // bounds, and the flexible mask makes it follow later size changes.
        auto root = objects.front();
        root->setFrame(container.bounds());
        root->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        container.addSubview(root);
    }
    // Runs even when the file gave nothing, so the callers can still use every button and label.
    if (EnsureOutlets(viewWithFractionName, viewWithMoney, fractionName, moneyLabel, icon, exchangeButton,
                            controlButton, documentButton, addMoneyButton, exitButton, backButton))
        DebugLog("[Error]: FactionHeaderView: the interface file did not give every header view\n");
}

void FactionHeader::setFractionNameAndIcon(int64_t fractionId)
{
    auto name = FactionName(fractionId);
    auto picture = FactionIcon(fractionId);
    // Name and icon change together or not at all, so an id known to only one of the lookups
    // cannot leave the name of one faction beside the icon of another.
    if (!name || !picture)
        return;
    fractionName->setText(ui::Uppercased(*name));
    icon->setImage(family::Picture(*picture));
}

void FactionHeader::decorateFractionHeader()
{
    family::PanelLineAndGlow(*viewWithFractionName, *fractionName, ui::Color::white(), 30);
    family::PanelLineAndGlow(*viewWithMoney, *moneyLabel, family::kSystemRed, 30);
}

void FactionHeader::dress(bool withBack)
{
    family::PutPicture(*exchangeButton, "exchange_btn");
    family::PutPicture(*controlButton, "control_btn");
    family::PutPicture(*documentButton, "documents_btn");
    family::PutPicture(*addMoneyButton, "addMoney");
    family::PutPicture(*exitButton, "exitFromFraction");
    // Takes the money panel along with the button, so it runs before that panel's lines, glow and
    // corners are set.
    family::ShowBackButton(*backButton, *viewWithMoney, withBack);
    decorateFractionHeader();
    // Only the lower corners are rounded, as y grows downwards: both of them on the money panel,
    // just the right one on the name panel.
    viewWithMoney->layer().setMaskedCorners(ui::kCornerMinXMaxY | ui::kCornerMaxXMaxY);
    // The radius follows the height: a panel 40 high gets 12. It is not updated by itself, so a
    // panel whose height changes needs dress again.
    viewWithMoney->layer().setCornerRadius(0.3 * viewWithMoney->bounds().height());
    viewWithFractionName->layer().setMaskedCorners(ui::kCornerMaxXMaxY);
    viewWithFractionName->layer().setCornerRadius(0.3 * viewWithFractionName->bounds().height());
}

}  // namespace faction
