// The settings screen.
//   1. the settings text for the native game
//   2. building and loading
//   3. pages, gradients, sections, indicators
//   4. reset, close, button placement
#include "app/screens/settings/SettingsViewController.h"

#include <nlohmann/json.hpp>

#include <cmath>

#include "app/shell/GamePost.h"
#include "app/shell/ui/SettingsPopups.h"
#include "app/shell/ui/UIViewExtensions.h"
#include "platform/ui/Codable.h"
#include "platform/ui/Image.h"
#include "platform/ui/RunLoop.h"
#include "platform/ui/UserDefaults.h"
#include "src/core/DebugLog.h"
#include "src/skel/apple/ios.h"

using ui::Color;
using GUIID = GUIManager::GUIID;

namespace {

const Color kSettingsTitleIdle = Color::rgb(71, 73, 96);
const Color kSettingsDark = Color::rgb(37, 39, 54);
// The order is that of the pages in layoutPages: one index serves as title tag, page number and
// activeSettings.
const char* const kSettingsTitles[3] = {"Управление", "Звук", "Графика"};
// Height of the strip with titles, reset label and close button; the paged area starts below it
// and is shorter by the same amount.
constexpr double kSettingsTopBar = 64;

}  // namespace

// ---- 1. the settings text for the native game ----

std::variant<std::string, Settings> SettingsViewController::currentSettingsJson(bool asRecord)
{
    // The caller picks the variant's alternative through asRecord, so it can read back the type it
    // asked for without testing.
    if (asRecord)
        return CurrentSettingsRecord();
    return CurrentSettingsText();
}

std::string SettingsViewController::B::encode() const { return codable::Writer().set("b", b).str(); }

// ---- 2. building and loading ----

SettingsViewController::SettingsViewController()
    : graphicsSettings(ui::make<GraphicsSettings>()),
      soundSettings(ui::make<SoundSettingsNew>()),
      controlSettings(ui::make<ControlSettings>())
{
    // The screen carries the pause menu's id, the same one openButtonPlacement posts its message
    // under and closes.
    guiId = GUIID::DIALOG_PAUSEMENU;
    dismissTouches = true;
    buildViews();
}

// Made with the screen, so that an opener may style them before the view loads.
void SettingsViewController::buildViews()
{
    bgImageView = ui::make<ui::ImageView>(ui::Image::named("BG"));
    bgImageView->setName("bgImageView");
    bgImageView->setContentMode(ui::ContentMode::ScaleAspectFill);
    bgImageView->setClipsToBounds(true);
    viewForRedGrad = ui::make<ui::View>();
    viewForRedGrad->setName("viewForRedGrad");
    viewForRedGrad->setAlpha(0.45);
    // The glow is decoration behind the titles and must not take touches.
    viewForRedGrad->setUserInteractionEnabled(false);
    scrollView = ui::make<ui::ScrollView>();
    scrollView->setName("settingsPages");
    for (int i = 0; i < 3; ++i) {
        auto title = ui::make<ui::Label>();
        title->setText(kSettingsTitles[i]);
        // The tap handler set up in viewDidLoad reads this tag back as the section index.
        title->setTag(i);
        title->setName(std::string("settingsTitle") + std::to_string(i));
        title->setFont(ui::Font::named("Montserrat-Bold", 18));
        title->setTextColor(kSettingsTitleIdle);
        titlesOfSettings.push_back(title);
    }
    resetSettings = ui::make<ui::Label>();
    resetSettings->setName("resetSettings");
    resetSettings->setText("Сбросить настройки");
    resetSettings->setFont(ui::Font::named("Montserrat-Regular", 14));
    resetSettings->setTextColor(Color::rgb(182, 191, 217));
    resetSettings->setTextAlignment(ui::TextAlignment::Right);
    resetSettings->setAdjustsFontSizeToFitWidth(true);  // beside the tabs of a narrow screen
    closeButton = ui::make<ui::Button>();
    closeButton->setName("closeButton");
}

void SettingsViewController::viewDidLayoutSubviews()
{
    // There is nothing to frame until buildViews has made the elements.
    if (!scrollView)
        return;
    const ui::Size size = view().bounds().size;
    bgImageView->setFrame({0, 0, size.width, size.height});
    viewForRedGrad->setFrame({0, 0, size.width * 0.6, kSettingsTopBar});
    scrollView->setFrame({0, kSettingsTopBar, size.width, size.height - kSettingsTopBar});
    // The titles run left to right, each as wide as its text with 32 points between them. Text
    // widths of 100, 50 and 70 put them at 28, 160 and 242 and leave x at 344, where the reset
    // label begins.
    double x = 28;
    for (auto& title : titlesOfSettings) {
        const double w = title->intrinsicContentSize().width;
        title->setFrame({x, 18, w, 30});
        x += w + 32;
    }
    closeButton->setFrame({size.width - 64, 10, 44, 44});
    // The label ends 76 points from the right edge, 12 points short of the close button, which
    // starts at 64.
    resetSettings->setFrame({x, 18, size.width - 76 - x, 30});
    // A window resized after the first appearance: the pages follow it.
    if (appeared_ && (size.width != pagesPlacedFor_.width || size.height != pagesPlacedFor_.height))
        placePages();
}

void SettingsViewController::viewDidLoad()
{
    ui::View& root = view();
    root.setBackgroundColor(Color::clear());
    // The order of adding is the drawing order: the background image lowest, then the glow and the
    // pages, with the titles, the reset label and the close button on top.
    for (const std::shared_ptr<ui::View>& v :
         std::vector<std::shared_ptr<ui::View>>{bgImageView, viewForRedGrad, scrollView})
        root.addSubview(v);
    for (auto& title : titlesOfSettings)
        root.addSubview(title);
    root.addSubview(resetSettings);
    root.addSubview(closeButton);
    // One handler body serves all titles; the tapped view's tag says which section is meant.
    for (auto& title : titlesOfSettings)
        settingsui::OnTap(*title, [this](ui::GestureRecognizer& g) {
            if (g.view())
                selectSection(g.view()->tag());
        });
    settingsui::OnTap(*resetSettings, [this](ui::GestureRecognizer&) { resetSettingsAction(); });
    closeButton->addAction(ui::kTouchUpInside, [this](ui::Control&) { closeScreen(); });
    // The panels exist since the constructor, so they can be filled before their pages are placed
    // in viewDidAppear.
    loadStoredSettings();
    // shared_from_this works only once a shared_ptr owns the screen, so this cannot move into the
    // constructor.
    controlSettings->delegate = std::static_pointer_cast<SettingsViewController>(shared_from_this());
}

void SettingsViewController::loadStoredSettings()
{
    const auto stored = ui::UserDefaults::standard().jsonValue(kSettingsDefaultsKey);
    // On a first run nothing is stored and the panels keep the values they were built with.
    if (!stored)
        return;
    // With exceptions turned off, broken text gives a discarded value, which the next test catches
    // together with valid JSON that is not an object.
    const nlohmann::json dict = nlohmann::json::parse(*stored, nullptr, false);
    if (dict.is_discarded() || !dict.is_object()) {
        DebugLog("[Error]: settings screen: the stored settings are not a dictionary; the panels keep theirs\n");
        return;
    }
    // Each entry on its own: what is missing or of the wrong kind keeps the panel's value.
    const auto number = [&](const char* key) -> std::optional<float> {
        const auto it = dict.find(key);
        // Whole and fractional numbers both pass; a JSON Boolean is not a number here and is
        // skipped.
        if (it == dict.end() || !it->is_number())
            return std::nullopt;
        return static_cast<float>(it->get<double>());
    };
    const auto flag = [&](const char* key) -> std::optional<bool> {
        const auto it = dict.find(key);
        // Strict the other way round: a stored 1 or 0 does not count as a flag and leaves the
        // switch alone.
        if (it == dict.end() || !it->is_boolean())
            return std::nullopt;
        return it->get<bool>();
    };
    // An absent flag leaves the switch untouched. After a change the thumb is coloured again,
    // since its colour does not follow the state by itself.
    const auto setSwitch = [](ui::Switch& s, std::optional<bool> on) {
        if (!on)
            return;
        s.setOn(*on);
        settingsui::ColourThumb(s);
    };
    // Drops the fraction, so 99.9 reads "99", in step with the truncation that store applies to
    // sliders.
    const auto whole = [](float v) { return std::to_string(static_cast<long long>(std::trunc(v))); };

    GraphicsSettings& g = *graphicsSettings;
    // The graphics panel's lists can be absent, unlike those of the other two panels, so they are
    // tested before use.
    if (g.sliders && g.labelsForSliders) {
        // Pairs each stored key with its slider's index; the key names and index names differ, as
        // with farOfDrawing and kDrawDistance. The frame rate is missing on purpose of this table
        // and is read separately below.
        const std::pair<const char*, int> steps[] = {{"shadowQuality", GraphicsSettings::kShadows},
                                                     {"reflection", GraphicsSettings::kReflections},
                                                     {"farOfDrawing", GraphicsSettings::kDrawDistance},
                                                     {"effectQuality", GraphicsSettings::kEffects},
                                                     {"waterQuality", GraphicsSettings::kWater}};
        for (const auto& [key, index] : steps)
            if (const auto v = number(key)) {
                (*g.sliders)[index]->setValue(*v);
                // The text is chosen from what the slider holds after the assignment, not from the
                // stored number; an empty step text leaves the label as it was.
                if (const char* text = GraphicsSettings::stepText(index, (*g.sliders)[index]->value()); *text)
                    (*g.labelsForSliders)[index]->setText(text);
            }
    }
    // Only remembered here; layoutPages passes it on to the graphics panel when the screen first
    // appears.
    if (const auto v = number("fps"))
        fps = *v;
    if (g.switches && !g.switches->empty())
        setSwitch(*(*g.switches)[0], flag("fxaa"));

    SoundSettingsNew& s = *soundSettings;
    // The position in this array is the slider's tag, matching the order in which saveAndClose
    // reads the sliders. The sound panel's fourth slider has no stored entry.
    const char* soundKeys[3] = {"volume", "usersVolume", "microOff"};
    for (int tag = 0; tag < 3; ++tag)
        if (const auto v = number(soundKeys[tag])) {
            s.sliders[tag]->setValue(*v);
            // The microphone delay is a whole sentence while the volumes are bare numbers: 5 gives
            // "Отключение микрофона через: 5 секунд", a volume of 80 gives "80".
            s.labelsForSliders[tag]->setText(tag == 2 ? SoundSettingsNew::labelText(2, *v) : whole(*v));
        }
    setSwitch(*s.switches[0], flag("displayUsers"));
    setSwitch(*s.switches[1], flag("voiceChat"));

    ControlSettings& c = *controlSettings;
    setSwitch(*c.switches[0], flag("backView"));
    // The chosen control layout is a plain index, not a slider; a fraction is cut off, so 1.9
    // selects 1.
    if (const auto v = number("control"))
        c.index = static_cast<int>(std::trunc(*v));
    // Same order as the control panel's sliders 0 to 2 in saveAndClose; the labels show one
    // decimal place, as the stored values have.
    const char* controlKeys[3] = {"joysens", "camSensX", "camSensY"};
    for (int tag = 0; tag < 3; ++tag)
        if (const auto v = number(controlKeys[tag])) {
            c.sliders[tag]->setValue(*v);
            c.labelsForSliders[tag]->setText(OneDecimalText(*v));
        }
}

// ---- 3. pages, gradients, sections, indicators ----

void SettingsViewController::viewDidAppear(bool animated)
{
    ViewController::viewDidAppear(animated);
    // The set-up below adds subviews, layers and delegates, so it may run only once even if the
    // screen appears again.
    if (appeared_)
        return;
    appeared_ = true;
    // The pages must be framed before the gradients and indicators, which take their sizes from
    // the views.
    layoutPages();
    addBackgroundGradients();
    // A finger cannot swipe between sections; pages change only through selectSection, which moves
    // the offset in code and keeps titles and page in step.
    scrollView->setScrollEnabled(false);
    for (settingsui::PanelBase* panel : {static_cast<settingsui::PanelBase*>(graphicsSettings.get()),
                                         static_cast<settingsui::PanelBase*>(controlSettings.get()),
                                         static_cast<settingsui::PanelBase*>(soundSettings.get())}) {
        // Forces the panel's own layout now, so that its scroll view has a frame and a content
        // height before the indicator is measured against them.
        panel->layoutIfNeeded();
        panel->indicator->pinRightBelowTop(*panel->scrollView, 0);
        panel->indicator->update(*panel->scrollView);
        // All three panels report to this object, as does the paged area itself; panelOf tells the
        // senders apart.
        panel->scrollView->setDelegate(this);
    }
}

void SettingsViewController::layoutPages()
{
    // The position in this list decides the page's place, and must agree with the order of
    // kSettingsTitles.
    settingsScreens = {controlSettings, soundSettings, graphicsSettings};
    // Marks the starting section; later changes of colour are made in selectSection.
    if (activeSettings >= 0 && activeSettings < static_cast<int>(titlesOfSettings.size()))
        titlesOfSettings[activeSettings]->setTextColor(Color::white());
    scrollView->setDelegate(this);
    auto cross = ui::make<ui::ImageView>(ui::Image::named("close"));
    cross->setName("closeImage");
    const ui::Size b = closeButton->bounds().size;
    // Half the button's size and centred: a button of 44 by 44 gives {11, 11, 22, 22}. The button
    // must have been framed by viewDidLayoutSubviews before this.
    cross->setFrame({b.width / 4, b.height / 4, b.width / 2, b.height / 2});
    // Touches on the cross have to reach the button beneath it.
    cross->setUserInteractionEnabled(false);
    closeButton->addSubview(cross);
    for (auto& page : settingsScreens)
        scrollView->addSubview(page);
    pagesTopLine_ = ui::make<ui::View>();
    pagesTopLine_->setName("pagesTopLine");
    pagesTopLine_->setBackgroundColor(Color::rgb(182, 191, 217));
    // Added after the pages so that it is drawn over their top edge.
    scrollView->addSubview(pagesTopLine_);
    placePages();
    scrollView->setPagingEnabled(true);
    scrollView->setBounces(false);
    scrollView->showsHorizontalScrollIndicator = false;
    // Without a stored frame rate the graphics panel keeps its own value.
    if (fps)
        graphicsSettings->fps = fps;
}

void SettingsViewController::placePages()
{
    // Remembered so that viewDidLayoutSubviews places the pages again only when the size has
    // really changed.
    pagesPlacedFor_ = view().bounds().size;
    const double width = pagesPlacedFor_.width;
    const double height = scrollView->bounds().size.height;
    // Page i starts i widths from the left: a view 812 wide puts the pages at 0, 812 and 1624,
    // with a content width of 2436.
    for (size_t i = 0; i < settingsScreens.size(); ++i)
        settingsScreens[i]->setFrame({width * static_cast<double>(i), 0, width, height});
    scrollView->setContentSize({scrollView->bounds().size.width * settingsScreens.size(), height});
    if (pagesTopLine_)
        pagesTopLine_->setFrame({0, 0, scrollView->contentSize().width, 1});
    // The page shown stays the selected one.
    scrollView->setContentOffset({scrollView->bounds().size.width * activeSettings, 0}, false);
    // A layer does not resize with its view, so each gradient is fitted by hand. On the first call
    // the list is still empty, because the gradients are added after layoutPages.
    for (auto& [layer, host] : gradients_)
        layer->setFrame(host->bounds());
}

void SettingsViewController::addBackgroundGradients()
{
    const Color top = kSettingsDark;
    // The same dark colour at half opacity, so the gradient changes only in how much it covers.
    const Color bottom{top.r, top.g, top.b, 0.5};
    // Each layer is recorded with its host view, because placePages needs the host's bounds to fit
    // it later. The host is a plain pointer, so it must live as long as this screen.
    gradients_.emplace_back(addGradientLayer(bgImageView.get(), {top, bottom}, ui::Point{0.5, 0}, ui::Point{0.5, 1},
                                             std::vector<double>{0, 1}, ui::GradientType::Axial),
                            bgImageView.get());
    auto glow = std::make_shared<ui::GradientLayer>();
    glow->setType(ui::GradientType::Radial);
    glow->setColors({Color{0.886, 0.192, 0.047, 1}, Color::clear()});
    // The red stays full up to 0.3 of the radius and then fades to clear at the edge.
    glow->setLocations({0.3, 1});
    glow->setStartPoint({0.5, 1});
    glow->setEndPoint({1, 0});
    glow->setFrame(viewForRedGrad->bounds());
    viewForRedGrad->layer().addSublayer(glow);
    gradients_.emplace_back(glow, viewForRedGrad.get());
    gradients_.emplace_back(addGradientLayer(&view(), {top, bottom}, ui::Point{0.5, 0}, ui::Point{0.5, 1},
                                             std::vector<double>{0, 1}, ui::GradientType::Axial),
                            &view());
}

void SettingsViewController::selectSection(int index)
{
    // An index without a title is ignored, which keeps the accesses below in range.
    if (index < 0 || index >= static_cast<int>(titlesOfSettings.size()))
        return;
    scrollView->setContentOffset({scrollView->bounds().size.width * index, 0}, true);
    // The old title is greyed before the new one turns white. Tapping the section already shown
    // therefore leaves its title white; in the opposite order it would end grey.
    if (activeSettings >= 0 && activeSettings < static_cast<int>(titlesOfSettings.size()))
        titlesOfSettings[activeSettings]->setTextColor(kSettingsTitleIdle);
    titlesOfSettings[index]->setTextColor(Color::white());
    activeSettings = index;
    flashIndicators();
}

void SettingsViewController::flashIndicators()
{
    const std::vector<settingsui::PanelBase*> panels{graphicsSettings.get(), controlSettings.get(),
                                                     soundSettings.get()};
    for (auto* panel : panels)
        panel->indicator->setHidden(false);
    // The delayed block holds only a weak reference, so a screen closed within the three seconds
    // is not kept alive by it.
    std::weak_ptr<ui::ViewController> weak = shared_from_this();
    ui::MainQueue::asyncAfter(kIndicatorShowSeconds, [weak] {
        auto self = std::static_pointer_cast<SettingsViewController>(weak.lock());
        // The screen is gone, and its indicators with it.
        if (!self)
            return;
        for (settingsui::PanelBase* panel : {static_cast<settingsui::PanelBase*>(self->graphicsSettings.get()),
                                             static_cast<settingsui::PanelBase*>(self->controlSettings.get()),
                                             static_cast<settingsui::PanelBase*>(self->soundSettings.get())})
            panel->indicator->setHidden(true);
    });
}

settingsui::PanelBase* SettingsViewController::panelOf(const ui::ScrollView& sv) const
{
    for (settingsui::PanelBase* panel : {static_cast<settingsui::PanelBase*>(graphicsSettings.get()),
                                         static_cast<settingsui::PanelBase*>(controlSettings.get()),
                                         static_cast<settingsui::PanelBase*>(soundSettings.get())})
        if (panel->scrollView.get() == &sv)
            return panel;
    // None of the panels owns this scroll view; this is the answer for the paged area, and the
    // scroll callbacks then do nothing.
    return nullptr;
}

void SettingsViewController::scrollViewDidScroll(ui::ScrollView& sv)
{
    if (auto* panel = panelOf(sv)) {
        panel->indicator->update(sv);
        // The indicator appears only when there is something to scroll: six rows make 352 points,
        // which overflow a page 311 high but fit one of 400.
        if (sv.contentSize().height > sv.frame().height())
            panel->indicator->setHidden(false);
    }
}

void SettingsViewController::scrollViewWillBeginDragging(ui::ScrollView& sv)
{
    if (auto* panel = panelOf(sv))
        panel->indicator->setHidden(false);
}

void SettingsViewController::scrollViewDidEndDragging(ui::ScrollView& sv, bool)
{
    if (auto* panel = panelOf(sv))
        panel->indicator->setHidden(true);
}

// ---- 4. reset, close, button placement ----

void SettingsViewController::resetSettingsAction()
{
    // Only the controls change here; the stored dictionary stays as it is until saveAndClose
    // writes it.
    graphicsSettings->resetToDefaults();
    soundSettings->resetToDefaults();
    controlSettings->resetToDefaults();
}

void SettingsViewController::saveAndClose()
{
    // As a child screen it takes the parent's view, otherwise the view that its own lies in.
    // Either may be null, hence the test before the loop.
    ui::View* parentView = parent() ? parent()->viewIfLoaded().get() : view().superview();
    if (parentView)
        for (auto& sub : parentView->subviews())
            sub->setHidden(false);
    GraphicsSettings& g = *graphicsSettings;
    // Every index read below is covered by this condition. The null tests come first because the
    // size tests follow those pointers.
    if (!g.sliders || !g.switches || g.sliders->size() < 6 || g.switches->empty() || soundSettings->sliders.size() < 3 ||
        soundSettings->switches.size() < 2 || controlSettings->switches.empty() || controlSettings->sliders.size() < 3) {
        DebugLog("[Error]: settings screen: a panel lacks its controls; nothing stored\n");
        return;
    }
    // Values are collected as the controls give them; store does the shaping. A volume of 57.8 is
    // kept as 57 and a sensitivity of 1.26 as 1.3.
    StoredSettings s;
    s.effectQuality = (*g.sliders)[GraphicsSettings::kEffects]->value();
    s.waterQuality = (*g.sliders)[GraphicsSettings::kWater]->value();
    s.shadowQuality = (*g.sliders)[GraphicsSettings::kShadows]->value();
    s.reflection = (*g.sliders)[GraphicsSettings::kReflections]->value();
    s.farOfDrawing = (*g.sliders)[GraphicsSettings::kDrawDistance]->value();
    // Read from the slider; the fps member holds only what was loaded.
    s.fps = (*g.sliders)[GraphicsSettings::kFrameRate]->value();
    s.fxaa = (*g.switches)[0]->isOn();
    s.volume = soundSettings->sliders[0]->value();
    s.usersVolume = soundSettings->sliders[1]->value();
    s.microOff = soundSettings->sliders[2]->value();
    s.displayUsers = soundSettings->switches[0]->isOn();
    s.voiceChat = soundSettings->switches[1]->isOn();
    s.backView = controlSettings->switches[0]->isOn();
    s.control = controlSettings->index;
    s.joysens = controlSettings->sliders[0]->value();
    s.camSensX = controlSettings->sliders[1]->value();
    s.camSensY = controlSettings->sliders[2]->value();
    s.store();
    // Leaving the parent may drop the last owning reference; this one keeps the object alive until
    // the method returns.
    auto keep = shared_from_this();
    view().removeFromSuperview();
    // Leaves its parent too, so that opening the settings again does not stack screens.
    removeFromParent();
}

void SettingsViewController::openButtonPlacement(bool showPopUp)
{
    if (showPopUp) {
        auto popUp = std::make_shared<PopUpForSettings>();
        // The usual order for a child screen: join the parent, frame and add the view, then tell
        // the child that the move is complete.
        addChild(popUp);
        popUp->view().setFrame(view().bounds());
        view().addSubview(popUp->viewRef());
        popUp->didMoveToParent(this);
        return;
    }
    // Encoded as an object with the single key "b" and the value 5.
    const std::string json = B{5}.encode();
    // The touch controls are shown and the message is posted before the interface closes, since
    // closing takes this screen away too.
    Skel_SetTouchControlsHidden(0);
    PostJsonToGame(GUIID::DIALOG_PAUSEMENU, json);
    // Takes the pause screen away, and this screen with it; nothing is stored.
    GUIManager::shared().closeInterface(GUIID::DIALOG_PAUSEMENU);
}
