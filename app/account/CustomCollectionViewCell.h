#pragma once
// One server of the server choice grid: name, online count over the limit, a load bar in
// the server's colour, its picture and the red mark of a doubled-reward server. The
// saved server (user defaults "MyServer") is the same record as a JSON object of its
// ten text keys.

#include <memory>
#include <optional>
#include <string>

#include "app/launcher/WebConfigFiles.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layer.h"

namespace ui {
class ImageView;
class Label;
}  // namespace ui

namespace UIColor {
// Red, green and blue (0..1) of the colour; every kit colour has them.
struct RGB {
    double r = 0, g = 0, b = 0;
};
std::optional<RGB> rgbComponents(const ui::Color& colour);
}  // namespace UIColor

namespace account {
// The saved form: an object of the ten keys, every value a string; reading needs all ten.
std::string EncodeSavedServer(const launcher::APIServer& server);
std::optional<launcher::APIServer> DecodeSavedServer(const std::string& json, std::string* error = nullptr);
// The whole text a decimal number ("250", "1e3"); blanks around it fail.
std::optional<double> ParseServerNumber(const std::string& text);
}  // namespace account

class CustomCollectionViewCell : public ui::CollectionViewCell {
public:
    explicit CustomCollectionViewCell(ui::Rect frame = {});
    const char* className() const override { return "CustomCollectionViewCell"; }

    void awakeFromNib();
    void prepareForReuse() override;
    void configure(const ui::Color& colour, const std::string& name, const std::string& x2, const std::string& online,
                   const std::string& maxonline);
    // The largest size, up to the one configure gave, at which the name fits its place as
    // laid out now; the grid draws every card's name at the least of them.
    double nameFittingSize() const;
    void showNameAt(double size);
    // The least readable size of the grid's window (a probe card stands in none): no text
    // of the card is drawn smaller. Set before configure.
    void setLeastTextSize(double size) { leastText_ = size; }

    // Elements, weakly held as outlets are (the cell's views own them).
    std::weak_ptr<ui::Label> online, name, redLabel;
    std::weak_ptr<ui::View> progressFillView, progressViewBG;
    std::shared_ptr<ui::GradientLayer> gradientForCell, gradientForRedLabel;
    ui::ConstraintRef widthOfProgressFill;
    std::weak_ptr<ui::ImageView> image;

private:
    // The name and count stacked over the load bar by the cell's height (see configure).
    void fitTextsToHeight(double height);
    ui::ConstraintRef nameTop_, onlineGap_;
    // The name's right edge: clear of the red mark while it is shown, else the card's margin.
    ui::ConstraintRef nameRight_;
    // The red mark's place and size: full on a phone's card, compact on a low one.
    ui::ConstraintRef markTop_, markWidth_, markHeight_;
    // The picture's mask draws through its view: the view lives as long as the mask.
    std::shared_ptr<ui::ImageView> pictureMask_;
    double leastText_ = ui::kMinimumReadableFontSize;
};
