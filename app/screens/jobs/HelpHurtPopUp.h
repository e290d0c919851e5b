#pragma once
// The wound screen's help panel: going to hospital at once or waiting for a doctor, and
// being revived by other players with adrenaline. Only its close button acts, and only by
// telling the delegate; the delegate takes the panel away.

#include <memory>
#include <string>

#include "platform/ui/Control.h"
#include "platform/ui/Label.h"

// The wound screens' named pictures: the app's image when it has one, else a simple shape.
class HurtArtView : public ui::View {
public:
    explicit HurtArtView(std::string art);
    const char* className() const override { return "HurtArtView"; }
    bool drawsContent() const override { return true; }
    void draw(ui::Canvas& canvas, const ui::Rect& rect) override;

private:
    std::string art_;
};

class HelpPopUpDelegate {
public:
    virtual ~HelpPopUpDelegate() = default;
    virtual void helpPopUpClosed() = 0;
};

class HelpHurtPopUp : public ui::Button {
public:
    // Lays itself out once, by the size classes it sees now.
    HelpHurtPopUp();
    const char* className() const override { return "HelpHurtPopUp"; }

    void closeHelpView();

    std::weak_ptr<HelpPopUpDelegate> delegate;
    std::shared_ptr<ui::Button> closePopButton;
    std::shared_ptr<ui::View> backgroundViewPop;
    std::shared_ptr<ui::Label> helpLabel;
    std::shared_ptr<ui::Label> textLabel;
    std::shared_ptr<ui::View> doctorView;
    std::shared_ptr<ui::Label> firstLabel;
    std::shared_ptr<ui::View> lineView;
    std::shared_ptr<ui::View> friendsView;
    std::shared_ptr<ui::Label> secondLabel;

private:
    void setupRegularLayout();
    void setupCompactLayout(double titleFontSize);
    void addSubviewsAndCommonConstraints(double closeSize, double textGap);
};
