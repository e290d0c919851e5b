/*
 * Shared helpers behind the catalogue screens: a by-value copy of the catalogue, the encoded
 * request naming an entry, previews rendered by the game and handed back through a callback, and a
 * list indicator. The indicator is pinned once its list is in a view tree; after that, scroll and
 * drag events decide when it shows.
 */
#include "app/screens/family/FamilyCatalogue.h"

#include "app/launcher/API.h"
#include "app/screens/family/FamilyLook.h"
#include "app/shell/GameRender.h"
#include "platform/ui/Codable.h"
#include "src/core/DebugLog.h"

namespace family {

std::optional<launcher::MainModelJsonFamily> CopyFamilyCatalogue(const char* screen)
{
    auto api = launcher::API::shared();
    // A missing API object and an API without a catalogue both end as nullopt, so callers have one
    // case to test.
    auto catalogue = api ? api->familySystem() : std::nullopt;
    if (!catalogue)
        DebugLog("[Family] %s: no family catalogue from the web client: an empty list\n", screen);
    return catalogue;
}

std::string RequestBuildTaskFamily::encode() const
{
    return codable::Writer().set("t", t).set("id", id).str();
}

void RequestObjectPreview(int64_t requestId, int64_t model, PreviewPose pose,
                          std::function<void(std::shared_ptr<ui::Image>)> deliver)
{
    GameRender::shared().requestRender(
        0, requestId, model, 3, 3,
        [deliver = std::move(deliver)](std::shared_ptr<ui::Image> image) {
            // Drops a null image, so deliver can use its argument unchecked, but may never be
            // called.
            if (image)
                deliver(std::move(image));
        },
        pose.ax, pose.ay, pose.az, 0, 0, 0, pose.zoom);
}

FamilyListIndicator::FamilyListIndicator() : indicator(std::make_shared<CustomScrollIndicator>())
{
    indicator->setBackgroundColor(kListBackground);
    indicator->scrollElement().setBackgroundColor(kScrollRed);
}

void FamilyListIndicator::pin(ui::ScrollView& list, double constant)
{
    // An early call leaves pinned_ false, so a later one can still pin.
    if (pinned_ || !list.superview())
        return;
    UIScrollView::pinIndicatorRight(list, *indicator, constant);
    pinned_ = true;
}

void FamilyListIndicator::scrolled(ui::ScrollView& list)
{
    UIScrollView::updateCustomScrollIndicator(list, *indicator);
    indicator->setHidden(false);
}

void FamilyListIndicator::dragging(bool on) { indicator->setHidden(!on); }

}  // namespace family
