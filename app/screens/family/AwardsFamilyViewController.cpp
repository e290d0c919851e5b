// 1. creation and views  2. the reward texts  3. the previews
#include "app/screens/family/AwardsFamilyViewController.h"

#include "app/screens/family/FamilyCatalogue.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/ui/OutletTables.h"
#include "src/core/DebugLog.h"

// ---- 1. creation and views ----

AwardsFamilyViewController::AwardsFamilyViewController(family::MainFamilyModel model,
                                                       std::shared_ptr<RequestGate> requests)
    : FamilyScreen(std::move(model), std::move(requests))
{
    dismissTouches = false;
    setNibName("AwardsFamilyViewController");
}

bool AwardsFamilyViewController::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    // The two array outlets take every view of their kind and are handled before the empty check,
    // so an empty array is accepted too. The labels further down need a first view.
    if (name == "imageAwards") {
        imageAwards = ViewsOfKind<ui::ImageView>(views);
        return true;
    }
    if (name == "daysLabels") {
        daysLabels = ViewsOfKind<ui::Label>(views);
        return true;
    }
    if (views.empty())
        return false;
    const std::pair<const char*, std::shared_ptr<ui::Label>*> labels[] = {
        {"textLabel1", &textLabel1}, {"textLabel2", &textLabel2}, {"textLabel3", &textLabel3}};
    return ConnectNamedOutlet(name, views.front(), labels) || FamilyScreen::setOutlet(name, views);
}

void AwardsFamilyViewController::viewDidLoad()
{
    // Comes first because the font is read from textLabel1 below, and all three labels are later
    // written through plain pointers.
    if (EnsureOutlets(textLabel1, textLabel2, textLabel3))
        DebugLog("[Error]: AwardsFamilyViewController: the interface file did not give every text\n");
    FamilyScreen::viewDidLoad();
    font = textLabel1->font();
    modelForAwards = family::CopyFamilyCatalogue("the family awards");
    // Without a catalogue the texts stay as the interface file has them, and viewDidAppear stops
    // at the same test.
    if (!modelForAwards)
        return;
    const auto& top = modelForAwards->RewardTop;
    if (top.size() < 3)
        DebugLog("[Family] awards: the catalogue names %zu top rewards of 3\n", top.size());
    // The order follows the places on the screen: entry 0 goes to textLabel2, entry 1 to
    // textLabel1 and entry 2 to textLabel3.
    ui::Label* texts[] = {textLabel2.get(), textLabel1.get(), textLabel3.get()};
    // Bounded by both counts, so a catalogue with two rewards fills two labels and leaves
    // textLabel3 alone.
    for (size_t i = 0; i < 3 && i < top.size(); ++i)
        texts[i]->setAttributedText(rewardText(top[i], font->size));
}

// ---- 2. the reward texts ----

ui::AttributedString AwardsFamilyViewController::rewardText(const launcher::ModelForReward& r, double figureSize)
{
    const ui::TextAttributes figure(ui::Font::named("Montserrat-Bold", figureSize), family::kAccentOrange);
    ui::TextAttributes plain;
    plain.foregroundColor = ui::Color::white();
    ui::AttributedString text;
    // Only the value 1 adds the slot line. With money 5000, score 20 and tokens 3, the figures
    // read "+1", "5000₽", "+20" and "+3"; any other value starts at the balance line.
    if (r.additional_car == 1) {
        text.append("-доп. авто слот: ", {});
        text.append("+1\n", figure);
        text.append("-баланс: ", plain);
    } else {
        text.append("-баланс: ", {});
    }
    text.append(std::to_string(r.money_reward) + "₽", figure);
    text.append("\n-семейных монет: ", plain);
    text.append("+" + std::to_string(r.score_reward), figure);
    text.append("\n-жетонов: ", plain);
    text.append("+" + std::to_string(r.token_reward), figure);
    return text;
}

// ---- 3. the previews ----

void AwardsFamilyViewController::viewDidAppear(bool animated)
{
    FamilyScreen::viewDidAppear(animated);
    if (!modelForAwards)
        return;
    const auto& top = modelForAwards->RewardTop;
    for (size_t i = 0; i < imageAwards.size() && i < top.size(); ++i) {
        // The preview may be delivered after the screen has closed. A weak pointer lets the image
        // view go, and the late picture is then dropped.
        std::weak_ptr<ui::ImageView> target = imageAwards[i];
        family::RequestObjectPreview(static_cast<int64_t>(i), top[i].accessories_object_id, {30, 180, 0, 0.9f},
                                     [target](std::shared_ptr<ui::Image> image) {
                                         if (auto view = target.lock())
                                             view->setImage(std::move(image));
                                     });
    }
    // A loop of its own, since the interface file may connect a different number of day labels
    // than image views.
    for (size_t i = 0; i < daysLabels.size() && i < top.size(); ++i) {
        daysLabels[i]->setText(std::to_string(top[i].accessories_time) + " дня");
        daysLabels[i]->setTextColor(family::kAccentOrange);
    }
}
