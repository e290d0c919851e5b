/*
 * Declares two views that draw their own content: a bar filled by a fraction, and an indicator
 * that is started and stopped. The bar keeps a second fraction and a timer beside the progress it
 * reports, for its animated changes. The indicator holds only a style, a running flag and its
 * public settings.
 */
#pragma once
// Progress bar and the spinning activity indicator.

#include <memory>

#include "platform/ui/View.h"

namespace ui {

// Declaring the name is enough, since a shared_ptr member may point to an incomplete type.
class Timer;

enum class ProgressViewStyle { Default, Bar };

class ProgressView : public View {
public:
    explicit ProgressView(ProgressViewStyle style = ProgressViewStyle::Default);
    explicit ProgressView(Rect frame);
    const char* className() const override { return "ProgressView"; }
    double progress() const { return progress_; }
    // Clamped to 0..1. Animated: the bar grows with the kit's clock (0.25 s).
    void setProgress(double p, bool animated = false);
    ProgressViewStyle style() const { return style_; }
    // Empty until a colour is chosen, which tells "not set" apart from any real colour.
    std::optional<Color> progressTintColor;
    std::optional<Color> trackTintColor;
    // The bar asks for a height only, 2.5 for Bar and 4 otherwise; its width must come from the
    // layout.
    Size intrinsicContentSize() const override { return {kNoIntrinsicMetric, style_ == ProgressViewStyle::Bar ? 2.5 : 4}; }
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }
    void setTintColors(Color progress, Color track);

private:
    ProgressViewStyle style_;
    double progress_ = 0;
    double shown_ = 0;
    std::shared_ptr<Timer> timer_;
};

enum class ActivityIndicatorStyle { Medium, Large };

class ActivityIndicatorView : public View {
public:
    explicit ActivityIndicatorView(ActivityIndicatorStyle style = ActivityIndicatorStyle::Medium);
    ~ActivityIndicatorView() override;
    const char* className() const override { return "ActivityIndicatorView"; }
    void startAnimating();
    void stopAnimating();
    bool isAnimating() const { return animating_; }
    bool hidesWhenStopped = true;
    Color color = Color::gray();
    Size intrinsicContentSize() const override;
    void draw(Canvas& canvas, const Rect& rect) override;
    bool drawsContent() const override { return true; }

private:
    ActivityIndicatorStyle style_;
    bool animating_ = false;
};

}  // namespace ui
