#pragma once
// What the catalogue screens of the family (store, tasks, awards) share: their copy of the
// family catalogue the web client fetched at launch, the request that names one of its
// entries, and the 3D previews of its models. UI thread only.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "app/shell/ui/CustomScrollIndicator.h"
#include "platform/ui/Image.h"

namespace family {

// The catalogue the web client holds now, or none (one log line) before it has arrived or
// after its fetch failed. A screen takes it once, when its view loads.
std::optional<launcher::MainModelJsonFamily> CopyFamilyCatalogue(const char* screen);

// Starts a family task (t 1) or buys a store good (t 3), named by its catalogue id.
struct RequestBuildTaskFamily {
    int64_t t = 0, id = 0;
    std::string encode() const;
};

// A preview of an object model: rotation about x, y and z in degrees, and the zoom.
struct PreviewPose {
    float ax = 20, ay = 180, az = 0, zoom = 0.8f;
};
// Asks the game for a 512x512 picture of the model (kind 0, both colour values 3, no
// offset); `deliver` gets it on the UI thread, and nothing when it could not be made.
void RequestObjectPreview(int64_t requestId, int64_t model, PreviewPose pose,
                          std::function<void(std::shared_ptr<ui::Image>)> deliver);

// The list indicator of the family lists: track #252736 and element #E2310C, shown while
// the player drags. Pinned once, when the list has a superview.
struct FamilyListIndicator {
    FamilyListIndicator();
    void pin(ui::ScrollView& list, double constant);
    void scrolled(ui::ScrollView& list);
    void dragging(bool on);
    std::shared_ptr<CustomScrollIndicator> indicator;

private:
    bool pinned_ = false;
};

}  // namespace family
