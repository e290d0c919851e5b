// 1. the messages  2. making the views  3. states and group images  4. the ring and the
// sub-menus  5. taps and sending
#include "app/screens/interaction/RadialMenuViewController.h"

#include <algorithm>

#include "app/shell/GamePost.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "src/core/DebugLog.h"

namespace {

// Codes of the three openers: suspension, drive modes, lights.
constexpr int kRadialSuspensionOpener = 4;
// Each opener code doubles as the tag of its button, so the numbers here have to stay clear of the
// toggles' tags set in the constructor: 1 to 3, 5, 6 and 8 to 19.
constexpr int kRadialTurboOpener = 7;
constexpr int kRadialLightOpener = 20;

// An opener's selected flag means something else than a toggle's, so state messages, the opening
// list and the tap handler all ask here before they treat a code as a function.
bool RadialIsOpener(int code)
{
    return code == kRadialSuspensionOpener || code == kRadialTurboOpener || code == kRadialLightOpener;
}

}  // namespace

// ---- 1. the messages ----

std::optional<RadialMenuViewController::RadialJSON> RadialMenuViewController::RadialJSON::decode(
    const std::string& json)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Radial] the opening is not a JSON object: %s\n", error.c_str());
        return std::nullopt;
    }
    RadialJSON r;
    try {
        // A decoding error drops the whole opening, not just the list, and the constructor then
        // starts with nothing switched on.
        o->get("s", r.s);
    } catch (const codable::DecodingError& e) {
        DebugLog("[Radial] the opening does not decode: %s\n", e.what());
        return std::nullopt;
    }
    return r;
}

std::optional<RadialMenuViewController::RadialButtonsJSON> RadialMenuViewController::RadialButtonsJSON::decode(
    const std::string& json)
{
    std::string error;
    auto o = codable::Object::tryParse(json, &error);
    if (!o) {
        DebugLog("[Radial] a state message is not a JSON object: %s\n", error.c_str());
        return std::nullopt;
    }
    // Both numbers are kept 64 bits wide, so receiveJSON can check the range of the code before it
    // narrows it to int.
    RadialButtonsJSON r;
    try {
        o->get("t", r.t);
        o->get("s", r.s);
    } catch (const codable::DecodingError& e) {
        DebugLog("[Radial] a state message does not decode: %s\n", e.what());
        return std::nullopt;
    }
    return r;
}

// Applies one state report to its toggle. The range test comes before the cast to int: a code such
// as 4294967297 could otherwise narrow to 1 and switch the wrong button. Codes 0 and 20 fall to
// the range test, 4 and 7 to the opener test.
void RadialMenuViewController::receiveJSON(const std::string& json)
{
    auto state = RadialButtonsJSON::decode(json);
    if (!state)
        return;
    // Openers are no functions: their flag means "sub-menu shown", which only taps change.
    if (state->t < 1 || state->t > 19 || RadialIsOpener(static_cast<int>(state->t))) {
        DebugLog("[Radial] a state for code %lld was ignored\n", static_cast<long long>(state->t));
        return;
    }
    // Works for buttons of a closed sub-menu too, since the controller holds them whether or not
    // they are on screen; the state is there when the sub-menu opens.
    if (ui::Button* b = buttonForCode(static_cast<int>(state->t)))
        b->setSelected(state->s != 0);
    // Needed after each change: it refreshes the opener's picture and also clears a second
    // selected mode in the suspension and drive groups.
    updateGroupImages();
}

// ---- 2. making the views ----

std::shared_ptr<ui::Button> RadialMenuViewController::makeToggle(const std::string& name, const std::string& image,
                                                                 int tag)
{
    // The image name is a stem: "radial_key" gives "radial_key_not_checked" for the normal state
    // and "radial_key_checked" for the selected one. Changing the selected flag is therefore
    // enough to change the look.
    auto b = ui::make<ui::Button>();
    b->setName(name);
    b->setTag(tag);
    b->setImage(ui::Image::named(image + "_not_checked"), ui::kStateNormal);
    b->setImage(ui::Image::named(image + "_checked"), ui::kStateSelected);
    // Position and size come from explicit constraints, in layoutRing or RadialPlaceSubmenu;
    // constraints made from the autoresizing mask would compete with them.
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    return b;
}

// Takes a full image name, not a stem, and sets no picture for the selected state. For an opener
// that flag only marks an open sub-menu, so updateGroupImages swaps the normal picture instead.
// The close button is made here too, as it has a single look.
std::shared_ptr<ui::Button> RadialMenuViewController::makeOpenerButton(const std::string& name,
                                                                       const std::string& image, int tag)
{
    auto b = ui::make<ui::Button>();
    b->setName(name);
    b->setTag(tag);
    b->setImage(ui::Image::named(image), ui::kStateNormal);
    b->setTranslatesAutoresizingMaskIntoConstraints(false);
    return b;
}

RadialMenuViewController::RadialMenuViewController(const std::string& json)
{
    guiId = GUIManager::GUIID::DIALOG_RADIAL_MENU;
    dismissTouches = true;
    // Tag 0 marks the close button; buttonsTapped and buttonForCode both rely on it, so no vehicle
    // button may use it.
    closeRadialMenuButton = makeOpenerButton("closeRadialMenuButton", "radial_close", 0);
    auto background = [](const std::string& name, const std::string& image) {
        auto v = ui::make<ui::ImageView>(ui::Image::named(image));
        v->setName(name);
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        return v;
    };
    radialBackgroundSuspension = background("radialBackgroundSuspension", "radial_bg_control_suspension");
    radialBackgroundTurbo = background("radialBackgroundTurbo", "radial_bg_turbo_engine");
    radialBackgroundParking = background("radialBackgroundParking", "radial_bg_parking_key");
    radialBackgroundLight = background("radialBackgroundLight", "radial_bg_door_light");
    radialBacgroundMoreLight = background("radialBacgroundMoreLight", "radial_bg_light_submenu");
    radialBacgroundMoreSuspension = background("radialBacgroundMoreSuspension", "radial_bg_suspension_submenu");
    radialBacgroundMoreTurbo = background("radialBacgroundMoreTurbo", "radial_bg_turbo_submenu");

    // The last argument is the function's code in both directions: it is sent on a tap, and looked
    // up when a state arrives. Two buttons with the same tag would make buttonForCode return only
    // the first in vehicleButtons order.
    parkingButton = makeToggle("parkingButton", "radial_parking", 1);
    keyButton = makeToggle("keyButton", "radial_key", 2);
    doorButton = makeToggle("doorButton", "radial_door", 3);
    suspensionButton = makeOpenerButton("suspensionButton", "radial_suspension_not_checked", kRadialSuspensionOpener);
    launchButton = makeToggle("launchButton", "radial_control", 5);
    engineButton = makeToggle("engineButton", "radial_engine", 6);
    turboButton = makeOpenerButton("turboButton", "radial_turbo_not_checked", kRadialTurboOpener);
    driftButton = makeToggle("driftButton", "radial_drift", 8);
    comfortPlusButton = makeToggle("comfortPlusButton", "radial_comfort_plus", 9);
    sportButton = makeToggle("sportButton", "radial_sport", 10);
    sportPlusButton = makeToggle("sportPlusButton", "radial_sport_plus", 11);
    backLightButton = makeToggle("backLightButton", "radial_neon", 12);
    longLightButton = makeToggle("longLightButton", "radial_high_light", 13);
    lightsButton = makeToggle("lightsButton", "radial_headlights", 14);
    stroboscopeButton = makeToggle("stroboscopeButton", "radial_stroboscope", 15);
    pnevmoOneButton = makeToggle("pnevmoOneButton", "radial_pnevmo1", 16);
    pnevmoTwoButton = makeToggle("pnevmoTwoButton", "radial_pnevmo2", 17);
    pnevmoThreeButton = makeToggle("pnevmoThreeButton", "radial_pnevmo3", 18);
    gidravButton = makeToggle("gidravButton", "radial_hydraulics", 19);
    lightButton = makeOpenerButton("lightButton", "radial_light_not_checked", kRadialLightOpener);

    // If the opening does not decode or has no list, isActive stays empty and the menu still
    // opens, with all toggles off.
    data = RadialJSON::decode(json);
    if (data && data->s) {
        isActive = *data->s;
        // Only the working copy is cut: with 70 codes, isActive keeps the first 64 while data
        // still holds all 70.
        if (isActive.size() > kMaxActiveCodes) {
            DebugLog("[Radial] the opening lists %zu codes; the first %zu are taken\n", isActive.size(),
                     kMaxActiveCodes);
            isActive.resize(kMaxActiveCodes);
        }
    }
}

void RadialMenuViewController::viewDidLoad()
{
    // The scale for every distance in the ring and sub-menus: 1 at compact height, 2 otherwise. It
    // has to be set before layoutRing, because its initial 0 would shrink every width and height
    // to nothing.
    size = view().traitCollection().vertical == ui::SizeClass::Compact ? 1 : 2;
    // The controller owns the buttons and the buttons hold these actions, so a strong pointer in
    // the lambda would form a cycle and keep the menu alive. shared_from_this also needs an owning
    // shared_ptr, which does not exist yet during construction.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    std::vector<ui::Button*> all = vehicleButtons();
    all.push_back(closeRadialMenuButton.get());
    // Sub-menu buttons get their action here as well, although they are not in the view tree yet.
    // Showing a sub-menu again then only has to place them; adding the action there would send a
    // code several times per tap.
    for (ui::Button* b : all)
        b->addAction(ui::kTouchUpInside, [weak](ui::Control& c) {
            if (auto self = std::static_pointer_cast<RadialMenuViewController>(weak.lock()))
                self->buttonsTapped(static_cast<ui::Button&>(c));
        });
    // The flags must be set before updateGroupImages reads them; otherwise the openers would show
    // their unchecked pictures although a function in their group is on.
    applyActiveStates();
    layoutRing();
    updateGroupImages();
}

// The pointers are borrowed from the shared_ptr members and are good only while the controller
// lives. The close button is left out, so a 0 in the opening list selects nothing.
std::vector<ui::Button*> RadialMenuViewController::vehicleButtons() const
{
    return {lightButton.get(),       doorButton.get(),        suspensionButton.get(),  launchButton.get(),
            engineButton.get(),      turboButton.get(),       parkingButton.get(),     keyButton.get(),
            backLightButton.get(),   longLightButton.get(),   lightsButton.get(),      stroboscopeButton.get(),
            pnevmoTwoButton.get(),   pnevmoOneButton.get(),   pnevmoThreeButton.get(), gidravButton.get(),
            comfortPlusButton.get(), sportButton.get(),       driftButton.get(),       sportPlusButton.get()};
}

ui::Button* RadialMenuViewController::buttonForCode(int code) const
{
    if (code == 0)
        return closeRadialMenuButton.get();
    // A linear search over twenty buttons; a code that no button carries ends in null, which
    // callers have to check.
    for (ui::Button* b : vehicleButtons())
        if (b->tag() == code)
            return b;
    return nullptr;
}

// ---- 3. states and group images ----

void RadialMenuViewController::applyActiveStates()
{
    // Only switches on, never off, so it counts on freshly made, unselected buttons. Repeated
    // codes do no harm and unknown ones match no tag. Two modes of one group may both end up
    // selected here; updateGroupImages sorts that out later.
    for (int32_t code : isActive) {
        // An opener's flag says whether its sub-menu is shown, and none is at first.
        if (RadialIsOpener(code))
            continue;
        for (ui::Button* b : vehicleButtons())
            if (b->tag() == code)
                b->setSelected(true);
    }
}

// Derives each opener's picture from the four toggles of its sub-menu, so the ring shows that
// something is on while the sub-menu is closed. With only code 13 selected, the light opener gets
// its checked picture and the other two the unchecked one.
void RadialMenuViewController::updateGroupImages()
{
    auto anyOn = [](std::initializer_list<ui::Button*> group) {
        return std::any_of(group.begin(), group.end(), [](ui::Button* b) { return b->isSelected(); });
    };
    turboButton->setImage(ui::Image::named(anyOn({driftButton.get(), comfortPlusButton.get(), sportButton.get(),
                                                  sportPlusButton.get()})
                                               ? "radial_turbo_checked"
                                               : "radial_turbo_not_checked"),
                          ui::kStateNormal);
    lightButton->setImage(ui::Image::named(anyOn({backLightButton.get(), longLightButton.get(), lightsButton.get(),
                                                  stroboscopeButton.get()})
                                               ? "radial_light_checked"
                                               : "radial_light_not_checked"),
                          ui::kStateNormal);
    suspensionButton->setImage(ui::Image::named(anyOn({pnevmoOneButton.get(), pnevmoTwoButton.get(),
                                                       pnevmoThreeButton.get(), gidravButton.get()})
                                                    ? "radial_suspension_checked"
                                                    : "radial_suspension_not_checked"),
                               ui::kStateNormal);
    // Running these after the pictures is fine: they clear surplus selections but leave one
    // wherever there was one, so whether a group has anything on does not change. The four light
    // toggles have no such rule and may be on together.
    keepOneSuspensionMode();
    keepOneDriveMode();
}

namespace {
// The first selected button of the order stays selected; the others are cleared.
void RadialKeepFirstSelected(std::initializer_list<ui::Button*> order)
{
    // Turns true at the first selected button, and each selected one after it is cleared. With
    // codes 16 and 18 on, the suspension order 19, 16, 17, 18 skips 19, keeps 16, skips 17 and
    // clears 18. If none is selected, nothing changes.
    bool kept = false;
    for (ui::Button* b : order) {
        if (!b->isSelected())
            continue;
        if (kept)
            b->setSelected(false);
        kept = true;
    }
}
}  // namespace

// The list order is the priority: hydraulics wins over the three pnevmo modes, then the lower
// pnevmo number wins. Which state arrived last plays no part.
void RadialMenuViewController::keepOneSuspensionMode()
{
    RadialKeepFirstSelected({gidravButton.get(), pnevmoOneButton.get(), pnevmoTwoButton.get(), pnevmoThreeButton.get()});
}

// The priority here is not the order of the codes: it runs 9, 10, 8, 11. With drift (8) and sport
// (10) both selected, sport stays and drift is cleared.
void RadialMenuViewController::keepOneDriveMode()
{
    RadialKeepFirstSelected({comfortPlusButton.get(), sportButton.get(), driftButton.get(), sportPlusButton.get()});
}

// ---- 4. the ring and the sub-menus ----

void RadialMenuViewController::place(ui::View& v, std::vector<ui::ConstraintRef> constraints)
{
    // The view must join the tree before its constraints are activated, because a constraint
    // between two views needs a common ancestor.
    view().addSubview(v.shared_from_this());
    ui::LayoutConstraint::activate(constraints);
}

// Builds outwards: the close button is centred on the screen, the quadrants hang from its centre,
// and each pair of buttons hangs from its quadrant. The order of the calls matters, since a view
// can be tied only to one that is already in the tree, and buttons added after their background
// lie over it.
void RadialMenuViewController::layoutRing()
{
    ui::View& root = view();
    // All numbers below are for scale 1 and are multiplied by k, so a quadrant of 120 becomes 240
    // at scale 2. A constant added without k would drift out of place on the larger layout.
    const double k = size;
    auto sized = [k](ui::View& v, double w, double h) {
        return std::vector<ui::ConstraintRef>{v.widthAnchor().equalToConstant(w * k),
                                              v.heightAnchor().equalToConstant(h * k)};
    };
    // Joins the position constraints with the size constraints, so that place activates a view's
    // full set in one call.
    auto with = [](std::vector<ui::ConstraintRef> a, std::vector<ui::ConstraintRef> b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    ui::Button& close = *closeRadialMenuButton;
    place(close, with({close.centerXAnchor().equalTo(root.centerXAnchor()),
                       close.centerYAnchor().equalTo(root.centerYAnchor())},
                      sized(close, 60, 60)));
    ui::ImageView& susp = *radialBackgroundSuspension;
    ui::ImageView& turbo = *radialBackgroundTurbo;
    ui::ImageView& park = *radialBackgroundParking;
    ui::ImageView& light = *radialBackgroundLight;
    // Suspension sits lower right, turbo lower left, parking upper left and light upper right. The
    // offsets of 1 leave a gap of 2 between left and right and of 1 between top and bottom, times
    // k.
    place(susp, with({susp.leadingAnchor().equalTo(close.centerXAnchor(), 1 * k),
                      susp.topAnchor().equalTo(close.centerYAnchor())},
                     sized(susp, 120, 120)));
    place(turbo, with({turbo.trailingAnchor().equalTo(close.centerXAnchor(), -1 * k),
                       turbo.topAnchor().equalTo(close.centerYAnchor())},
                      sized(turbo, 120, 120)));
    place(park, with({park.trailingAnchor().equalTo(close.centerXAnchor(), -1 * k),
                      park.bottomAnchor().equalTo(close.centerYAnchor(), -1 * k)},
                     sized(park, 120, 120)));
    place(light, with({light.leadingAnchor().equalTo(close.centerXAnchor(), 1 * k),
                       light.bottomAnchor().equalTo(close.centerYAnchor(), -1 * k)},
                      sized(light, 120, 120)));
    // Trailing and bottom offsets are negative to move inwards. At scale 1 the light quadrant
    // spans 1 to 121 right of the centre, so this button ends at 106 and, being 55 wide, starts at
    // 51.
    place(*lightButton, with({lightButton->trailingAnchor().equalTo(light.trailingAnchor(), -15 * k),
                              lightButton->bottomAnchor().equalTo(light.bottomAnchor(), -5 * k)},
                             sized(*lightButton, 55, 50)));
    place(*doorButton, with({doorButton->leadingAnchor().equalTo(light.leadingAnchor(), 5 * k),
                             doorButton->topAnchor().equalTo(light.topAnchor(), 20 * k)},
                            sized(*doorButton, 50, 50)));
    place(*suspensionButton, with({suspensionButton->trailingAnchor().equalTo(susp.trailingAnchor(), -15 * k),
                                   suspensionButton->topAnchor().equalTo(susp.topAnchor(), 5 * k)},
                                  sized(*suspensionButton, 50, 50)));
    place(*launchButton, with({launchButton->leadingAnchor().equalTo(susp.leadingAnchor(), 10 * k),
                               launchButton->bottomAnchor().equalTo(susp.bottomAnchor(), -20 * k)},
                              sized(*launchButton, 50, 50)));
    // The turbo quadrant's right edge is 1 left of the centre and its bottom 120 below it, so at
    // scale 1 the engine button ends 11 left of the centre and 100 below it.
    place(*engineButton, with({engineButton->trailingAnchor().equalTo(turbo.trailingAnchor(), -10 * k),
                               engineButton->bottomAnchor().equalTo(turbo.bottomAnchor(), -20 * k)},
                              sized(*engineButton, 50, 50)));
    place(*turboButton, with({turboButton->leadingAnchor().equalTo(turbo.leadingAnchor(), 20 * k),
                              turboButton->topAnchor().equalTo(turbo.topAnchor(), 5 * k)},
                             sized(*turboButton, 40, 50)));
    place(*parkingButton, with({parkingButton->leadingAnchor().equalTo(park.leadingAnchor(), 20 * k),
                                parkingButton->bottomAnchor().equalTo(park.bottomAnchor(), -5 * k)},
                               sized(*parkingButton, 50, 50)));
    place(*keyButton, with({keyButton->trailingAnchor().equalTo(park.trailingAnchor(), -10 * k),
                            keyButton->topAnchor().equalTo(park.topAnchor(), 20 * k)},
                           sized(*keyButton, 45, 50)));
}

namespace {
// Tells which vertical edge of the sub-menu background a button is measured from; the button's
// matching edge is tied to it.
enum class RadialEdge { Leading, Trailing };
// The same choice for the height: top edge to top edge, or bottom edge to bottom edge.
enum class RadialRow { Top, Bottom };
// One row of a sub-menu's layout table. Distances and sizes are for scale 1. Positive offsets move
// right or down, so a button tied to the trailing or bottom edge needs a negative one to move
// inwards. The button is only borrowed from the controller.
struct RadialSubButton {
    ui::Button* button;
    RadialEdge x;
    double dx;
    RadialRow y;
    double dy;
    double w, h;
};
}  // namespace

// Shared by the three sub-menus: the caller gives the two constraints that fix the background's
// position, and this adds its common size of 135 by 160 and the buttons. It makes a new set of
// constraints on each call, so it should run only while the sub-menu is off screen.
static void RadialPlaceSubmenu(ui::View& root, ui::View& background, std::vector<ui::ConstraintRef> backgroundPlace,
                               const std::vector<RadialSubButton>& buttons, double k)
{
    root.addSubview(background.shared_from_this());
    backgroundPlace.push_back(background.widthAnchor().equalToConstant(135 * k));
    backgroundPlace.push_back(background.heightAnchor().equalToConstant(160 * k));
    ui::LayoutConstraint::activate(backgroundPlace);
    // The background is already in the tree at this point, as the buttons are tied to its edges
    // and have to lie in front of it.
    for (const RadialSubButton& s : buttons) {
        root.addSubview(s.button->shared_from_this());
        ui::LayoutConstraint::activate(
            {s.x == RadialEdge::Leading ? s.button->leadingAnchor().equalTo(background.leadingAnchor(), s.dx * k)
                                        : s.button->trailingAnchor().equalTo(background.trailingAnchor(), s.dx * k),
             s.y == RadialRow::Top ? s.button->topAnchor().equalTo(background.topAnchor(), s.dy * k)
                                   : s.button->bottomAnchor().equalTo(background.bottomAnchor(), s.dy * k),
             s.button->widthAnchor().equalToConstant(s.w * k), s.button->heightAnchor().equalToConstant(s.h * k)});
    }
}

// Overlaps the light quadrant by 25. At scale 1 that quadrant ends 121 right of the centre, so the
// background runs from 96 to 231, and from 162 up to 2 above the centre.
void RadialMenuViewController::showLightSubmenu()
{
    const double k = size;
    ui::View& bg = *radialBacgroundMoreLight;
    RadialPlaceSubmenu(view(), bg,
                       {bg.leadingAnchor().equalTo(radialBackgroundLight->trailingAnchor(), -25 * k),
                        bg.bottomAnchor().equalTo(radialBackgroundLight->bottomAnchor(), -1 * k)},
                       {{backLightButton.get(), RadialEdge::Leading, 15, RadialRow::Top, 55, 50, 50},
                        {longLightButton.get(), RadialEdge::Trailing, -25, RadialRow::Top, 35, 50, 50},
                        {lightsButton.get(), RadialEdge::Leading, 40, RadialRow::Bottom, 0, 30, 35},
                        {stroboscopeButton.get(), RadialEdge::Trailing, 0, RadialRow::Bottom, 0, 50, 50}},
                       k);
}

void RadialMenuViewController::showSuspensionSubmenu()
{
    const double k = size;
    // At scale 1 the light quadrant ends 1 above the centre, so this background starts level with
    // the centre and reaches 160 below it. The light sub-menu ends 2 above the centre in the same
    // column, so both can be open without overlapping.
    ui::View& bg = *radialBacgroundMoreSuspension;
    // Hangs from the light quadrant, just below it.
    RadialPlaceSubmenu(view(), bg,
                       {bg.leadingAnchor().equalTo(radialBackgroundLight->trailingAnchor(), -25 * k),
                        bg.topAnchor().equalTo(radialBackgroundLight->bottomAnchor(), 1 * k)},
                       {{pnevmoTwoButton.get(), RadialEdge::Leading, 30, RadialRow::Top, 15, 45, 50},
                        {pnevmoOneButton.get(), RadialEdge::Leading, 5, RadialRow::Bottom, -40, 50, 50},
                        {pnevmoThreeButton.get(), RadialEdge::Trailing, -10, RadialRow::Top, 30, 50, 50},
                        {gidravButton.get(), RadialEdge::Trailing, -40, RadialRow::Bottom, -10, 55, 50}},
                       k);
}

// Opens to the left, the mirror of the other two: at scale 1 the turbo quadrant starts 121 left of
// the centre, so with the overlap of 25 the background runs from 231 to 96 left of it.
void RadialMenuViewController::showTurboSubmenu()
{
    const double k = size;
    ui::View& bg = *radialBacgroundMoreTurbo;
    RadialPlaceSubmenu(view(), bg,
                       {bg.trailingAnchor().equalTo(radialBackgroundTurbo->leadingAnchor(), 25 * k),
                        bg.topAnchor().equalTo(radialBackgroundTurbo->topAnchor(), -1 * k)},
                       {{comfortPlusButton.get(), RadialEdge::Trailing, -25, RadialRow::Top, 10, 50, 50},
                        {sportButton.get(), RadialEdge::Trailing, -10, RadialRow::Bottom, -40, 50, 50},
                        {driftButton.get(), RadialEdge::Leading, 5, RadialRow::Top, 25, 50, 50},
                        {sportPlusButton.get(), RadialEdge::Leading, 35, RadialRow::Bottom, -10, 55, 55}},
                       k);
}

// ---- 5. taps and sending ----

void RadialMenuViewController::toggleSubmenu(ui::Button& opener)
{
    // Everything that differs between the sub-menus, gathered so that opening and closing are
    // written once. The button list must name the same buttons as the matching show method, or one
    // would stay on screen after closing.
    struct Submenu {
        ui::ImageView* quadrant;
        const char* plain;
        const char* withSubmenu;
        ui::View* background;
        std::vector<ui::Button*> buttons;
        void (RadialMenuViewController::*show)();
    };
    // The last branch takes any other tag as the light opener, so callers must pass only buttons
    // for which RadialIsOpener holds.
    Submenu m;
    if (opener.tag() == kRadialSuspensionOpener)
        m = {radialBackgroundSuspension.get(), "radial_bg_control_suspension",
             "radial_bg_control_suspension_and_submenu", radialBacgroundMoreSuspension.get(),
             {pnevmoTwoButton.get(), pnevmoOneButton.get(), pnevmoThreeButton.get(), gidravButton.get()},
             &RadialMenuViewController::showSuspensionSubmenu};
    else if (opener.tag() == kRadialTurboOpener)
        m = {radialBackgroundTurbo.get(), "radial_bg_turbo_engine", "radial_bg_turbo_engine_and_submenu",
             radialBacgroundMoreTurbo.get(),
             {comfortPlusButton.get(), sportButton.get(), driftButton.get(), sportPlusButton.get()},
             &RadialMenuViewController::showTurboSubmenu};
    else
        m = {radialBackgroundLight.get(), "radial_bg_door_light", "radial_bg_door_light_and_submenu",
             radialBacgroundMoreLight.get(),
             {backLightButton.get(), longLightButton.get(), lightsButton.get(), stroboscopeButton.get()},
             &RadialMenuViewController::showLightSubmenu};
    // The opener's selected flag is the only record that its sub-menu is open. Each opener has its
    // own, so opening one sub-menu leaves the others as they are.
    if (opener.isSelected()) {
        m.quadrant->setImage(ui::Image::named(m.plain));
        // Background and buttons are siblings under the root view, so removing the background does
        // not take the buttons along. Their selected flags are kept for the next opening.
        m.background->removeFromSuperview();
        for (ui::Button* b : m.buttons)
            b->removeFromSuperview();
        opener.setSelected(false);
    } else {
        m.quadrant->setImage(ui::Image::named(m.withSubmenu));
        (this->*m.show)();
        opener.setSelected(true);
    }
}

// The single handler for all buttons. Openers and the close button also send their code, before
// they act locally; a toggle does nothing more here and waits for receiveJSON to change its look.
void RadialMenuViewController::buttonsTapped(ui::Button& button)
{
    const int tag = button.tag();
    sendJSON(tag);
    if (tag == 0)
        GUIManager::shared().closeInterface(guiId);
    else if (RadialIsOpener(tag))
        toggleSubmenu(button);
}

// The message holds the code alone, such as t = 13 for the high light, and not the wanted state.
void RadialMenuViewController::sendJSON(int t) { PostJsonToGame(guiId, codable::Writer().set("t", t).str()); }

// Takes the same two steps as a tap on the close button: code 0 is posted first, then the
// interface is closed.
void RadialMenuViewController::closeMenu()
{
    sendJSON(0);
    GUIManager::shared().closeInterface(guiId);
}
