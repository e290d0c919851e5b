// Sections: 1. colours and the saved record  2. the cell's views  3. filling

#include "app/account/CustomCollectionViewCell.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include <nlohmann/json.hpp>

#include "platform/ui/Image.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/Layout.h"
#include "platform/ui/OneSize.h"
#include "platform/ui/Path.h"

// ---- 1. colours and the saved record ----

std::optional<UIColor::RGB> UIColor::rgbComponents(const ui::Color& colour) { return RGB{colour.r, colour.g, colour.b}; }

namespace account {

namespace {
using SavedServerField = std::string launcher::APIServer::*;
constexpr std::pair<const char*, SavedServerField> kSavedServerFields[] = {
    {"online", &launcher::APIServer::online},       {"maxonline", &launcher::APIServer::maxonline},
    {"color", &launcher::APIServer::color},         {"x2", &launcher::APIServer::x2},
    {"key", &launcher::APIServer::key},             {"name", &launcher::APIServer::name},
    {"firstname", &launcher::APIServer::firstname}, {"url", &launcher::APIServer::url},
    {"ip", &launcher::APIServer::ip},               {"port", &launcher::APIServer::port},
};
}  // namespace

std::string EncodeSavedServer(const launcher::APIServer& server)
{
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    for (const auto& [key, field] : kSavedServerFields)
        j[key] = server.*field;
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<launcher::APIServer> DecodeSavedServer(const std::string& text, std::string* error)
{
    const auto j = nlohmann::json::parse(text, nullptr, false);
    if (!j.is_object()) {
        if (error)
            *error = "the saved server is not an object";
        return std::nullopt;
    }
    launcher::APIServer server;
    for (const auto& [key, field] : kSavedServerFields) {
        const auto it = j.find(key);
        if (it == j.end() || !it->is_string()) {
            if (error)
                *error = std::string("the saved server has no text \"") + key + "\"";
            return std::nullopt;
        }
        server.*field = it->get<std::string>();
    }
    return server;
}

std::optional<double> ParseServerNumber(const std::string& text)
{
    if (text.empty() || std::isspace(static_cast<unsigned char>(text.front())) ||
        std::isspace(static_cast<unsigned char>(text.back())))
        return std::nullopt;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size())
        return std::nullopt;
    return value;
}

}  // namespace account

// ---- 2. the cell's views ----

namespace {
const ui::Color kServerCellOrange = ui::Color::rgb(243, 79, 20);
const ui::Color kServerCellRed = ui::Color::rgb(210, 25, 7);
// The name and the count under it as a phone's card (about 81 points high) holds them. A
// lower card (a 4:3 window's, about 49) shrinks the margins and the name with its height,
// so that both stand above the load bar; the count never goes below the readable size.
constexpr double kNameTop = 10, kNameTopShare = 0.125;
constexpr double kNameSize = 15, kNameSizeShare = 0.25;
constexpr double kOnlineGap = 4, kOnlineGapShare = 0.05;
constexpr double kOnlineSizeShare = 0.15;
// The red mark at the card's right edge, in the name's row. On a phone's card it is 28 x 16
// points; a low card (a 4:3 window's, about 49 high and 108 wide) would leave a name beside
// it under 40 points, too little for a short name ("Локальный"), so there the mark is as
// small as its text at the least readable size allows. The name ends 2 points short of it
// while it is shown, else at the card's margin.
struct MarkForm {
    double top, width, height, textSize;
};
constexpr MarkForm kFullMark{8, 28, 16, 11};
constexpr MarkForm kCompactMark{6, 15, 12, ui::kMinimumReadableFontSize};
constexpr double kCompactMarkBelowHeight = 56;
constexpr double kNameGapToMark = 2, kNameRight = -6;
}  // namespace

CustomCollectionViewCell::CustomCollectionViewCell(ui::Rect frame)
    : ui::CollectionViewCell(frame),
      gradientForCell(std::make_shared<ui::GradientLayer>()),
      gradientForRedLabel(std::make_shared<ui::GradientLayer>())
{
    // The cell's layout (what an interface file would hold): picture left, name and
    // count right of it, the load bar along the bottom, the red mark in the top right.
    ui::View& content = contentView();
    auto picture = ui::make<ui::ImageView>();
    picture->setName("serverImage");
    auto nameLabel = ui::make<ui::Label>();
    nameLabel->setName("serverName");
    nameLabel->setFont(ui::Font::named("Montserrat-Bold", 15));
    nameLabel->setTextColor(ui::Color::white());
    nameLabel->setAdjustsFontSizeToFitWidth(true);
    auto onlineLabel = ui::make<ui::Label>();
    onlineLabel->setName("serverOnline");
    auto mark = ui::make<ui::Label>();
    mark->setName("serverRedLabel");
    {
        // The text in a child label, drawn over the mark's gradient (the kit draws a
        // layer's own content under its sublayers).
        auto text = ui::make<ui::Label>();
        text->setName("serverRedLabelText");
        text->setText("x2");
        text->setFont(ui::Font::named("Montserrat-Bold", kFullMark.textSize));
        text->setTextColor(ui::Color::white());
        text->setTextAlignment(ui::TextAlignment::Center);
        text->setAutoresizingMask(ui::kFlexibleWidth | ui::kFlexibleHeight);
        mark->addSubview(text);
    }
    auto barBackground = ui::make<ui::View>();
    barBackground->setName("serverProgressBG");
    barBackground->setBackgroundColor(ui::Color{0, 0, 0, 0.35});
    auto fill = ui::make<ui::View>();
    fill->setName("serverProgressFill");
    for (const auto& v : std::initializer_list<std::shared_ptr<ui::View>>{picture, nameLabel, onlineLabel, mark,
                                                                          barBackground, fill}) {
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
        content.addSubview(v);
    }
    widthOfProgressFill = fill->widthAnchor().equalToConstant(0);
    nameTop_ = nameLabel->topAnchor().equalTo(content.topAnchor(), kNameTop);
    onlineGap_ = onlineLabel->topAnchor().equalTo(nameLabel->bottomAnchor(), kOnlineGap);
    nameRight_ = nameLabel->rightAnchor().equalTo(content.rightAnchor(), kNameRight);
    markTop_ = mark->topAnchor().equalTo(content.topAnchor(), kFullMark.top);
    markWidth_ = mark->widthAnchor().equalToConstant(kFullMark.width);
    markHeight_ = mark->heightAnchor().equalToConstant(kFullMark.height);
    ui::LayoutConstraint::activate({
        picture->leftAnchor().equalTo(content.leftAnchor(), 6),
        picture->centerYAnchor().equalTo(content.centerYAnchor(), -4),
        picture->widthAnchor().equalTo(content.widthAnchor(), 0.27, 0),
        picture->heightAnchor().equalTo(content.heightAnchor(), 0.68, 0),
        nameLabel->leftAnchor().equalTo(picture->rightAnchor(), 4),
        nameRight_,
        nameTop_,
        onlineLabel->leftAnchor().equalTo(nameLabel->leftAnchor()),
        onlineGap_,
        markTop_,
        mark->rightAnchor().equalTo(content.rightAnchor()),
        markWidth_,
        markHeight_,
        barBackground->leftAnchor().equalTo(content.leftAnchor(), 8),
        barBackground->rightAnchor().equalTo(content.rightAnchor(), -8),
        barBackground->bottomAnchor().equalTo(content.bottomAnchor(), -8),
        barBackground->heightAnchor().equalToConstant(5),
        fill->leftAnchor().equalTo(barBackground->leftAnchor()),
        fill->topAnchor().equalTo(barBackground->topAnchor()),
        fill->bottomAnchor().equalTo(barBackground->bottomAnchor()),
        widthOfProgressFill,
    });
    online = onlineLabel;
    name = nameLabel;
    redLabel = mark;
    progressFillView = fill;
    progressViewBG = barBackground;
    image = picture;
    awakeFromNib();
}

void CustomCollectionViewCell::fitTextsToHeight(double height)
{
    nameTop_->setConstant(std::min(kNameTop, kNameTopShare * height));
    onlineGap_->setConstant(std::min(kOnlineGap, kOnlineGapShare * height));
    if (auto label = name.lock())
        label->setFont(label->font().withSize(std::min(kNameSize, kNameSizeShare * height)));
}

double CustomCollectionViewCell::nameFittingSize() const
{
    const auto label = name.lock();
    return label ? ui::FittingSize(*label, ui::AttributedString(label->text()), label->font(),
                                   std::max(leastText_, ui::LeastReadableFontSize(*label)))
                 : kNameSize;
}

void CustomCollectionViewCell::showNameAt(double size)
{
    if (auto label = name.lock(); label && label->font().size != size)
        label->setFont(label->font().withSize(size));
}

void CustomCollectionViewCell::awakeFromNib()
{
    layer().setCornerRadius(7);
    if (auto mark = redLabel.lock()) {
        mark->layer().setCornerRadius(3);
        mark->layer().setMaskedCorners(ui::kCornerMinXMinY | ui::kCornerMinXMaxY);
    }
}

void CustomCollectionViewCell::prepareForReuse()
{
    gradientForCell->removeFromSuperlayer();
    gradientForRedLabel->removeFromSuperlayer();
}

// ---- 3. filling ----

void CustomCollectionViewCell::configure(const ui::Color& colour, const std::string& serverName,
                                         const std::string& x2, const std::string& onlineText,
                                         const std::string& maxonline)
{
    const ui::Rect b = bounds();
    gradientForCell->setZPosition(-1);
    gradientForCell->setColors({ui::Color{0, 0, 0, 0.7}, colour.withAlpha(0.5)});
    gradientForCell->setLocations({-0.1, 0.7});
    gradientForCell->setFrame(b);
    gradientForCell->setCornerRadius(layer().cornerRadius());
    layer().addSublayer(gradientForCell);

    fitTextsToHeight(b.size.height);
    if (auto label = name.lock())
        label->setText(serverName);
    if (auto fill = progressFillView.lock())
        fill->setBackgroundColor(colour);

    if (auto mark = redLabel.lock()) {
        const MarkForm& form = b.size.height < kCompactMarkBelowHeight ? kCompactMark : kFullMark;
        markTop_->setConstant(form.top);
        markWidth_->setConstant(form.width);
        markHeight_->setConstant(form.height);
        for (const auto& child : mark->subviews())
            if (auto* text = dynamic_cast<ui::Label*>(child.get()))
                text->setFont(text->font().withSize(std::max(form.textSize, leastText_)));
        gradientForRedLabel->setZPosition(-1);
        gradientForRedLabel->setColors({kServerCellOrange, kServerCellRed});
        gradientForRedLabel->setStartPoint({1, 0.5});
        gradientForRedLabel->setEndPoint({0, 0.5});
        // The mark's size as just set: its bounds follow at the next layout.
        gradientForRedLabel->setFrame({0, 0, form.width, form.height});
        mark->layer().addSublayer(gradientForRedLabel);
        mark->setHidden(x2 != "true");
        nameRight_->setConstant(mark->isHidden() ? kNameRight : -(form.width + kNameGapToMark));
    }

    if (auto label = online.lock()) {
        const ui::Font font = ui::Font::named(
            "Montserrat-Bold", std::max(leastText_, kOnlineSizeShare * b.size.height));
        ui::AttributedString text(onlineText, ui::TextAttributes(font, ui::Color::white()));
        text.append("/" + maxonline, ui::TextAttributes(font, ui::Color::lightGray()));
        label->setAttributedText(text);
    }

    // A count that is not a number, or no limit, leaves the bar empty.
    const auto players = account::ParseServerNumber(onlineText);
    const auto limit = account::ParseServerNumber(maxonline);
    double share = players && limit && *limit > 0 ? *players / *limit : 0;
    if (!std::isfinite(share) || share < 0)
        share = 0;
    widthOfProgressFill->setConstant(b.size.width * share * 0.84);

    if (auto picture = image.lock()) {
        const double w = std::trunc(b.size.width * 0.27), h = std::trunc(b.size.height * 0.68);
        auto shape = ui::make<ui::ImageView>(ui::Rect{0, 0, w, h});
        shape->setImage(ui::Image::named("Mask Group"));
        shape->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->setContentMode(ui::ContentMode::ScaleAspectFit);
        picture->layer().setMask(shape->layerRef());
        pictureMask_ = shape;
        const auto rgb = UIColor::rgbComponents(colour);
        const bool black = !rgb || (rgb->r == 0 && rgb->g == 0 && rgb->b == 0);
        picture->setBackgroundColor(black ? ui::Color::red() : colour);
    }
}
