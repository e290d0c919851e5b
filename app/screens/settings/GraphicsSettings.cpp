// The graphics panel.
//   1. controls and rows
//   2. steps, marks and labels
//   3. taps, drawing pass, reset
#include "app/screens/settings/GraphicsSettings.h"

#include <cmath>

#include "app/shell/UIApplication.h"
#include "app/shell/UIScreen.h"
#include "platform/ui/Canvas.h"
#include "platform/ui/Path.h"

using ui::Color;
using namespace settingsui;

namespace {

// Builds the graphics panel and keeps each slider, its label and its step marks in agreement. A
// drag goes through the change action to stepChanged, which snaps the value and then redraws label
// and marks, or to fpsChanged for the frame rate; a tap computes its own value and ends in the
// same display methods. Sliders, labels, marks and this table share one index, SliderIndex. The
// marks and the frame-rate range are added once, after the first layout with a real size, so fps
// has to be set before that to take effect.
const char* const kGraphicsStepTexts[5][4] = {
    {"Отключено", "Стандартное", "Высокое", nullptr},
    {"Низкое", "Стандартное", "Среднее", "Высокое"},
    {"Выключено", "Низкое", "Среднее", "Высокое"},
    {"Низкое", "Стандартное", "Среднее", "Высокое"},
    {"Очень низкая", "Низкая", "Стандартная", "Высокая"},
};
const char* const kGraphicsCaptions[6] = {"Эффекты", "Вода", "Тени", "Отражения", "Дальность прорисовки",
                                          "Частота кадров"};
constexpr double kGraphicsMarkSize = 12;

std::shared_ptr<ui::ShapeLayer> GraphicsMark(double x, double y, Color colour)
{
    auto mark = std::make_shared<ui::ShapeLayer>();
    mark->setFrame({x, y, kGraphicsMarkSize, kGraphicsMarkSize});
    mark->setPath(ui::BezierPath::ovalIn({0, 0, kGraphicsMarkSize, kGraphicsMarkSize}));
    mark->setFillColor(colour);
    // The slider's parts layer is added earlier and would otherwise lie under the marks; the lower
    // depth, not the order of adding, keeps track and thumb on top.
    mark->setZPosition(-1);
    return mark;
}

// Drops the fraction, as the settings store does when it saves: 59.9 shows "59".
std::string GraphicsWhole(double v) { return std::to_string(static_cast<long long>(std::trunc(v))); }

// Draws its slider's track and thumb; redrawn with the slider's layer.
class GraphicsSliderParts : public ui::Layer {
public:
    explicit GraphicsSliderParts(StepSlider* owner) : owner_(owner) {}
    void drawContent(ui::Canvas& canvas, const ui::Rect& bounds) const override { owner_->drawParts(canvas, bounds); }

private:
    // A plain pointer, because the slider already owns this layer through parts_; a shared one
    // would make an ownership cycle.
    StepSlider* owner_;
};

}  // namespace

// The slider's own layer draws nothing, since drawsContent() is false. The parts layer calls back
// through drawParts to the base slider's drawing, which gives track and thumb a depth of their own
// among the marks.
StepSlider::StepSlider(ui::Rect frame) : ui::Slider(frame), parts_(std::make_shared<GraphicsSliderParts>(this))
{
    parts_->setFrame(bounds());
    layer().addSublayer(parts_);
}

void StepSlider::layoutSubviews()
{
    ui::Slider::layoutSubviews();
    // Follows the slider's size after each layout, so that the track is drawn over its whole
    // current bounds.
    parts_->setFrame(bounds());
}

// ---- 1. controls and rows ----

GraphicsSettings::GraphicsSettings()
{
    labelH = MakeCaption("Качество графики");
    labelH->setTextColor(Color::rgb(182, 191, 217));
    content().addSubview(labelH);
    std::vector<std::shared_ptr<ui::Slider>> s;
    std::vector<std::shared_ptr<ui::Label>> labels;
    for (int i = 0; i < 6; ++i) {
        const double maximum = i == kEffects ? 2 : i == kFrameRate ? 60 : 3;
        // The frame rate has no steps or marks, so a plain slider does; the others need the
        // separate parts layer. The ranges are 0 to 2 for effects, 30 to 60 for the frame rate and
        // 0 to 3 for the rest.
        auto slider = i == kFrameRate ? MakeSlider(30, maximum, i) : MakeSlider<StepSlider>(0, maximum, i);
        slider->setName("graphicsSlider" + std::to_string(i));
        slider->addAction(ui::kValueChanged, [this](ui::Control& c) {
            auto& sl = static_cast<ui::Slider&>(c);
            if (indexOf(sl) == kFrameRate)
                fpsChanged(sl);
            else
                stepChanged(sl);
        });
        OnTap(*slider, [this](ui::GestureRecognizer& g) { setValueOnTapWithGesture(g); });
        auto caption = MakeCaption(kGraphicsCaptions[i]);
        auto label = MakeValueLabel(i);
        label->setName("graphicsLabel" + std::to_string(i));
        content().addSubview(caption);
        content().addSubview(slider);
        content().addSubview(label);
        captions_.push_back(caption);
        s.push_back(slider);
        labels.push_back(label);
    }
    // Layout values: the steps of a new installation until the screen loads stored ones.
    const double initial[6] = {1, 1, 0, 0, 1, 30};
    for (int i = 0; i < 6; ++i)
        s[i]->setValue(initial[i]);
    // indexOf searches this member, so until it is set a change action finds -1 and does nothing.
    // Both lists must be in place before the showStep calls below, which would otherwise return
    // without writing a label.
    sliders = s;
    labelsForSliders = labels;
    for (int i = 0; i < kFrameRate; ++i)
        showStep(*s[i]);
    labels[kFrameRate]->setText("30");
    ssaaLabel = MakeCaption("Сглаживание (SSAA)");
    auto ssaa = MakeSwitch(0);
    ssaa->setName("graphicsSwitch0");
    ssaa->addAction(ui::kValueChanged, [this](ui::Control& c) { changeSetting(static_cast<ui::Switch&>(c)); });
    content().addSubview(ssaaLabel);
    content().addSubview(ssaa);
    switches = std::vector<std::shared_ptr<ui::Switch>>{ssaa};
}

int GraphicsSettings::indexOf(const ui::Slider& slider) const
{
    if (sliders)
        for (size_t i = 0; i < sliders->size(); ++i)
            if ((*sliders)[i].get() == &slider)
                return static_cast<int>(i);
    // A slider that is not in the list, or a call before the list exists; the step methods and the
    // tap handler ignore it.
    return -1;
}

void GraphicsSettings::layoutSubviews()
{
    View::layoutSubviews();
    if (bounds().size.width <= 0 || bounds().size.height <= 0)
        return;
    // Has to come before drawingPass, which works out the mark positions from the sliders' bounds.
    place();
    if (!styled_) {
        styled_ = true;
        drawingPass();
    }
}

void GraphicsSettings::place()
{
    // Row 0 is the heading; the six sliders and the switch follow.
    std::vector<ui::Label*> rowCaptions{nullptr};
    for (auto& c : captions_)
        rowCaptions.push_back(c.get());
    // The switch's caption closes the list: heading, six sliders and switch make 8 rows, with the
    // switch in row 7.
    rowCaptions.push_back(ssaaLabel.get());
    layoutRows(rowCaptions, 8);
    labelH->setFrame({controlX(), rowCentre(0) - kRowHeight / 2, bounds().size.width - controlX() - 24, kRowHeight});
    if (!sliders || !labelsForSliders || !switches)
        return;
    for (int i = 0; i < 6; ++i) {
        PlaceScaled(*(*sliders)[i], sliderScale(), labelH->frame().origin.x, rowCentre(i + 1));
        (*labelsForSliders)[i]->setFrame(valueFrame(i + 1));
    }
    PlaceScaled(*(*switches)[0], switchScale(), controlX(), rowCentre(7));
}

// ---- 2. steps, marks and labels ----

const char* GraphicsSettings::stepText(int sliderIndex, double value)
{
    // Lets through whole values from 0 to 3, so the cast below is a valid column; 1.5 and NaN fail
    // the last test. Effects has no fourth step, and its null entry becomes an empty text too.
    if (sliderIndex < 0 || sliderIndex >= kFrameRate || value < 0 || value > 3 || value != std::floor(value))
        return "";
    const char* text = kGraphicsStepTexts[sliderIndex][static_cast<int>(value)];
    return text ? text : "";
}

void GraphicsSettings::snapToStep(ui::Slider& slider, double v)
{
    const int index = indexOf(slider);
    // In a drag v is the slider's own value, so 0, or 2 on the effects slider, is on a step
    // already and needs no move.
    if (index < 0 || index >= kFrameRate || v <= 0)
        return;
    double step;
    if (index == kEffects) {
        if (v >= 2)
            return;
        step = v < 0.5 ? 0 : v < 1.5 ? 1 : 2;
    } else {
        // Limits lie halfway between steps and belong to the upper one: 1.4 goes to 1, 1.5 to 2
        // and 2.5 to 3.
        step = v < 0.5 ? 0 : v < 1.5 ? 1 : v < 2.5 ? 2 : 3;
    }
    slider.setValue(step, false);
}

void GraphicsSettings::showStep(ui::Slider& slider)
{
    const int index = indexOf(slider);
    if (index < 0 || index >= kFrameRate || !labelsForSliders)
        return;
    const char* text = stepText(index, slider.value());
    // Between steps the text is empty and the label keeps its last one.
    if (*text)
        (*labelsForSliders)[index]->setText(text);
    // Before the drawing pass circles is empty, so the constructor's calls update the text alone.
    if (index < static_cast<int>(circles.size()))
        for (size_t n = 0; n < circles[index].size(); ++n)
            circles[index][n]->setFillColor(slider.value() >= static_cast<double>(n + 1) ? SwitchOnThumb()
                                                                                       : Color::white());
}

void GraphicsSettings::fpsChanged(ui::Slider& slider)
{
    if (labelsForSliders)
        (*labelsForSliders)[kFrameRate]->setText(GraphicsWhole(slider.value()));
}

// ---- 3. taps, drawing pass, reset ----

void GraphicsSettings::setValueOnTapWithGesture(ui::GestureRecognizer& tap)
{
    auto* slider = dynamic_cast<ui::Slider*>(tap.view());
    const int index = slider ? indexOf(*slider) : -1;
    if (index < 0)
        return;
    const double f = TapFraction(tap, *slider);
    if (index == kFrameRate) {
        // Maps the tap onto 30 up to the current maximum: halfway gives 45 with a maximum of 60,
        // and 75 with 120.
        slider->setValue(f * (slider->maximumValue() - 30) + 30, true);
        fpsChanged(*slider);
        return;
    }
    // The fraction is scaled to the slider's last step before snapping: 0.6 is 1.2 on effects and
    // lands on 1, but 1.8 on water and lands on 2.
    snapToStep(*slider, f * (index == kEffects ? 2 : 3));
    showStep(*slider);
}

std::optional<int> GraphicsSettings::screenMaximumFrameRate() const
{
    if (!window() && !UIApplication::shared().firstWindow())
        return std::nullopt;
    return UIScreen::main().maximumFramesPerSecond;
}

void GraphicsSettings::drawingPass()
{
    if (!sliders || !switches || !labelsForSliders)
        return;
    // 1. step marks, drawn into each step slider's layer behind its own parts
    circles.clear();
    for (int i = 0; i < kFrameRate; ++i) {
        ui::Slider& slider = *(*sliders)[i];
        const double w = slider.bounds().size.width, h = slider.bounds().size.height;
        // Left edges of the marks between the two ends: three effect steps need one, four steps
        // need two. A width of 150 gives 75 for effects, 47 and 97 for the others.
        std::vector<double> xs = i == kEffects ? std::vector<double>{w / 2}
                                               : std::vector<double>{w / 3 - 3, w * 2 / 3 - 3};
        std::vector<std::shared_ptr<ui::ShapeLayer>> marks;
        for (size_t n = 0; n < xs.size(); ++n) {
            auto mark = GraphicsMark(xs[n], (h - 10) / 2,
                                     slider.value() >= static_cast<double>(n + 1) ? SwitchOnThumb() : Color::white());
            slider.layer().addSublayer(mark);
            marks.push_back(mark);
        }
        // The end marks keep their colours and stay out of circles, so showStep leaves them alone.
        slider.layer().addSublayer(GraphicsMark(3, (h - 12) / 2, SwitchOnThumb()));
        slider.layer().addSublayer(GraphicsMark(w - 14, (h - 12) / 2, Color::white()));
        circles.push_back(std::move(marks));
    }
    // 2. styles: the place and scale of each control were set by place()
    for (auto& s : *switches) {
        s->setBackgroundColor(Color::rgb(71, 73, 96));
        s->layer().setCornerRadius(16);
    }
    // 3. and 4. the frame-rate range and the stored limit
    const auto maximum = screenMaximumFrameRate();
    ui::Slider& rate = *(*sliders)[kFrameRate];
    // With no window to ask, the slider keeps the range and value it had, and fps is not applied.
    if (!maximum)
        return;
    // The range is set before the value, so that a stored limit of 90 on a 120 Hz screen falls
    // inside it.
    rate.setMaximumValue(*maximum);
    if (fps) {
        rate.setValue(*fps, false);
        fpsChanged(rate);
    }
}

void GraphicsSettings::resetToDefaults()
{
    if (!sliders || !labelsForSliders)
        return;
    const double steps[kFrameRate] = {1, 0, 0, 0, 1};
    for (int i = 0; i < kFrameRate; ++i) {
        (*sliders)[i]->setValue(steps[i], true);
        // Label and marks are brought up to date here directly, as the value was set by code and
        // not by a drag.
        showStep(*(*sliders)[i]);
    }
    // The frame rate goes to the screen's maximum, not to the 30 of the constructor; without a
    // window it is left as it is.
    if (const auto maximum = screenMaximumFrameRate()) {
        (*sliders)[kFrameRate]->setValue(*maximum, true);
        (*labelsForSliders)[kFrameRate]->setText(std::to_string(*maximum));
    }
    if (switches && !switches->empty()) {
        (*switches)[0]->setOn(false, true);
        ColourThumb(*(*switches)[0]);
    }
}
