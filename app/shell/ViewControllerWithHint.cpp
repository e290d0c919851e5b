#include "app/shell/ViewControllerWithHint.h"

#include <cmath>

#include <nlohmann/json.hpp>

#include "app/shell/GUIHelper.h"
#include "app/shell/HTMLText.h"
#include "platform/ui/Codable.h"
#include "platform/ui/ImageView.h"
#include "src/core/DebugLog.h"

namespace {

// The game draws its menu button at the top right, its left edge 60 480ths of the window's
// height in from the right; the box keeps this far (points) clear of it.
constexpr double kMenuButtonInShare = 60.0 / 480.0;
constexpr double kMenuButtonGap = 8;

double ClearOfMenuButton(double windowHeight) { return -(windowHeight * kMenuButtonInShare + kMenuButtonGap); }

}  // namespace

std::optional<ModelHintAS> ModelHintAS::decode(const std::string& json, std::string* error)
{
    try {
        ModelHintAS m;
        codable::Object::parse(json).get("s", m.s);
        m.s = CutServerText(std::move(m.s), kMaxHintBytes, "[Debug]: ViewControllerWithHint: the hint");
        return m;
    } catch (const codable::DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

ViewControllerWithHint::ViewControllerWithHint(const std::string& json)
{
    dismissTouches = false;
    guiId = GUIManager::GUIID::DIALOG_TUTORIAL;
    std::string error;
    model = ModelHintAS::decode(json, &error);
    if (!model)
        DebugLog("[Debug]: ViewControllerWithHint: %s\n", error.c_str());
    setNibName("ViewControllerWithHint");
}

bool ViewControllerWithHint::setOutlet(const std::string& name, const std::vector<std::shared_ptr<ui::View>>& views)
{
    if (views.empty())
        return false;
    if (name == "hintLabel") {
        hintLabel = std::dynamic_pointer_cast<ui::Label>(views.front());
        return hintLabel != nullptr;
    }
    if (name == "instructoroImage") {
        instructoroImage = std::dynamic_pointer_cast<ui::ImageView>(views.front());
        return true;
    }
    return false;
}

void ViewControllerWithHint::viewDidLoad()
{
    ui::ViewController::viewDidLoad();
    view().setUserInteractionEnabled(false);
    if (!hintLabel) {
        DebugLog("[Error]: ViewControllerWithHint: its interface file gave no hint label\n");
        hintLabel = ui::make<ui::Label>();
        view().addSubview(hintLabel);
    }
    // The hint box is the label's container; its width follows the screen's height, and gives
    // way where the window leaves less room beside the HUD's panel (the interface file) and
    // before the game's menu button.
    ui::View* box = hintLabel->superview();
    if (box && box != &view()) {
        widthOfHint = box->widthAnchor().equalToConstant(view().frame().height() / 1.38);
        widthOfHint->setPriority(999);
        widthOfHint->setActive(true);
        clearOfMenuButton =
            box->rightAnchor().lessThanOrEqualTo(view().rightAnchor(), ClearOfMenuButton(view().frame().height()));
        clearOfMenuButton->setActive(true);
    }
    hintLabel->setAdjustsFontSizeToFitWidth(true);
}

void ViewControllerWithHint::viewDidLayoutSubviews()
{
    // The window's height changed since: the menu button moved with it.
    if (clearOfMenuButton) {
        const double clear = ClearOfMenuButton(view().bounds().height());
        if (std::abs(clearOfMenuButton->constant() - clear) > 0.01) {
            clearOfMenuButton->setConstant(clear);
            view().setNeedsLayout();
        }
    }
    fontHint = hintLabel->font();
    if (model)
        showHint(model->s);
}

void ViewControllerWithHint::receiveJSON(const std::string& json)
{
    auto parsed = nlohmann::json::parse(json, nullptr, false);
    if (parsed.is_discarded()) {
        DebugLog("[Debug]: ViewControllerWithHint: the message is not JSON\n");
    } else {
        if (parsed.is_object() && parsed.contains("t") && parsed["t"].is_number_integer()) {
            int64_t t = parsed["t"].get<int64_t>();
            if (t == 1 || t == 2)
                dismissHint();
        }
        std::string error;
        if (auto m = ModelHintAS::decode(json, &error))
            model = std::move(m);
        else
            DebugLog("[Debug]: ViewControllerWithHint: %s\n", error.c_str());
    }
    if (model)
        showHint(model->s);
}

void ViewControllerWithHint::showHint(const std::string& text)
{
    if (!isViewLoaded() || !hintLabel)
        return;  // shown when the view is laid out
    // Layout passes show the same text again: read it only when it changed.
    if (!readHTML_ || *readHTML_ != text) {
        ++hintReads;
        ui::AttributedString html = AttributedStringFromHTML(text);
        const size_t runs = html.runs().size();  // recolouring adds runs behind these
        for (size_t i = 0; i < runs; ++i)
            recolourRun(html, i);
        readHTML_ = text;
        readHint_ = std::move(html);
    }
    // Set also when no run was black, so that a new hint always replaces the old one.
    if (hintLabel->attributedText() != readHint_)
        hintLabel->setAttributedText(readHint_);
    if (!(hintLabel->font() == fontHint))
        hintLabel->setFont(fontHint);
    hintLabel->layoutIfNeeded();
}

void ViewControllerWithHint::recolourRun(ui::AttributedString& text, size_t runIndex)
{
    const ui::AttributedString::Run run = text.runs()[runIndex];
    if (!run.attributes.foregroundColor)
        return;
    // Text the HTML left in opaque black is shown white.
    if (UIColor::hexString(*run.attributes.foregroundColor) == UIColor::hexString(ui::Color{0, 0, 0, 1})) {
        ui::TextAttributes white;
        white.foregroundColor = UIColor::fromHex("FFFFFF");
        text.addAttributes(run.start, run.length, white);
    }
}

void ViewControllerWithHint::dismissHint()
{
    if (!isViewLoaded())
        return;
    auto self = viewRef();
    if (ui::View* parent = self->superview()) {
        for (auto& sibling : std::vector<std::shared_ptr<ui::View>>(parent->subviews()))
            sibling->setHidden(false);
    }
    self->removeFromSuperview();
}
