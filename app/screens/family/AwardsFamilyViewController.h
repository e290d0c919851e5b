#pragma once
// The family awards, laid over the family rating by its awards button: what the three best
// families win (from the family catalogue's top rewards): a preview of the awarded
// accessory, for how many days it is given, and the further rewards (an extra car slot,
// money, family coins, tokens). It receives no messages and sends only the header's.
// UI thread only.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/launcher/WebConfigFiles.h"
#include "app/screens/family/FamilyScreen.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

class AwardsFamilyViewController : public family::FamilyScreen {
public:
    AwardsFamilyViewController(family::MainFamilyModel model, std::shared_ptr<RequestGate> requests);
    const char* className() const override { return "AwardsFamilyViewController"; }

    void receiveJSON(const std::string&) override {}
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    bool setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views) override;

    // The further rewards of one place: figures in orange "Montserrat-Bold" at `figureSize`,
    // the rest in the label's own font.
    static ui::AttributedString rewardText(const launcher::ModelForReward& reward, double figureSize);

    std::optional<launcher::MainModelJsonFamily> modelForAwards;
    std::optional<ui::Font> font;

    // Entry i of the top rewards shows in image view i and day label i.
    std::vector<std::shared_ptr<ui::ImageView>> imageAwards;
    std::vector<std::shared_ptr<ui::Label>> daysLabels;
    // The texts of entries 1, 0 and 2.
    std::shared_ptr<ui::Label> textLabel1, textLabel2, textLabel3;
};
