/*
 * Builds list cells in two stages. The tagged constructor creates and styles the subviews; the
 * constructor used from code delegates to it, then adds them to the cell and activates the
 * constraints. A cell made through the tag therefore has its subviews but no hierarchy or layout
 * from here. The sound settings cell takes another path: it is searched for among the objects
 * loaded from its interface file, and its label arrives through setOutlet().
 */
#include "app/shell/ui/ListCells.h"

#include "src/core/DebugLog.h"

using namespace ui;

namespace {
// Shared by the constructor and prepareForReuse(), so a recycled swatch gets the same border as a
// new one.
const Color kSwatchBorder = Color::rgb(77, 88, 119);

// The autoresizing mask is turned off here, so a label from this helper needs constraints from
// whoever places it. Text too wide for the label shrinks from `size`.
std::shared_ptr<Label> boldLabel(double size)
{
    auto l = make<Label>();
    l->setFont(Font::named("Montserrat-Bold", size));
    l->setTextColor(Color::white());
    l->setTextAlignment(TextAlignment::Left);
    l->setAdjustsFontSizeToFitWidth(true);
    l->setTranslatesAutoresizingMaskIntoConstraints(false);
    return l;
}
}  // namespace

// ---- ColorCell ----

ColorCell::ColorCell(FromInterfaceFile) : colorView(make<View>()), priceColorLabel(boldLabel(10))
{
    colorView->layer().setCornerRadius(5);
    colorView->layer().setBorderWidth(2);
    colorView->layer().setBorderColor(kSwatchBorder);
    colorView->setTranslatesAutoresizingMaskIntoConstraints(false);
    priceColorLabel->layer().setCornerRadius(5);
    // Clipping keeps what the label draws inside its rounded corners.
    priceColorLabel->setClipsToBounds(true);
}

ColorCell::ColorCell() : ColorCell(FromInterfaceFile{})
{
    layer().setCornerRadius(3);
    addSubview(colorView);
    addSubview(priceColorLabel);
    // Sizes are fixed, whatever the cell's width: the swatch covers 0 to 40 from the leading edge,
    // and the label starts 5 further on, covering 45 to 145.
    LayoutConstraint::activate({
        colorView->heightAnchor().equalToConstant(40),
        colorView->leadingAnchor().equalTo(leadingAnchor()),
        colorView->widthAnchor().equalToConstant(40),
        colorView->centerYAnchor().equalTo(centerYAnchor()),
        priceColorLabel->leadingAnchor().equalTo(colorView->trailingAnchor(), 5),
        priceColorLabel->widthAnchor().equalToConstant(100),
        priceColorLabel->centerYAnchor().equalTo(centerYAnchor()),
        priceColorLabel->heightAnchor().equalToConstant(20),
    });
}

// The price label comes back hidden as well as empty, so code that fills a recycled cell must
// unhide it besides setting the text. The swatch's background colour is not reset here and has to
// be set again for each item.
void ColorCell::prepareForReuse()
{
    CollectionViewCell::prepareForReuse();
    priceColorLabel->setHidden(true);
    colorView->layer().setBorderColor(kSwatchBorder);
    priceColorLabel->setText("");
}

// ---- PinCodeCollectionCell ----

PinCodeCollectionCell::PinCodeCollectionCell(FromInterfaceFile) : numberButton(make<Button>())
{
    numberButton->titleLabel().setTextAlignment(TextAlignment::Center);
    numberButton->setTranslatesAutoresizingMaskIntoConstraints(false);
}

PinCodeCollectionCell::PinCodeCollectionCell() : PinCodeCollectionCell(FromInterfaceFile{})
{
    layer().setCornerRadius(7);
    setBackgroundColor(Color::rgb(76, 78, 92));
    setClipsToBounds(true);
    setExclusiveTouch(true);
    addSubview(numberButton);
    // The button is pinned to the cell's top and leading edges and takes its full width and
    // height, so the whole key is the button's area.
    LayoutConstraint::activate({numberButton->topAnchor().equalTo(topAnchor()),
                                numberButton->leadingAnchor().equalTo(leadingAnchor()),
                                numberButton->widthAnchor().equalTo(widthAnchor()),
                                numberButton->heightAnchor().equalTo(heightAnchor())});
}

// Reads `number` at the time of the call, so set it first and call again after changing it. A cell
// left at the default shows "0".
void PinCodeCollectionCell::configure()
{
    numberButton->setTitle(std::to_string(number), kStateNormal);
    numberButton->setTitleColor(Color::rgb(149, 158, 184), kStateNormal);
    numberButton->titleLabel().setFont(Font::named("Montserrat-Bold", 15));
}

// ---- RatingCell ----

RatingCell::RatingCell(FromInterfaceFile, const std::string& id)
    : TableViewCell(id),
      backgroundMedalView(make<View>()),
      medalView(make<ImageView>()),
      nameBackGroundView(make<ImageView>(Image::named("nameBackgroundView"))),
      nameLabel(boldLabel(11)),
      pointsBackGroundView(make<ImageView>(Image::named("nameBackgroundView"))),
      pointsLabel(boldLabel(11))
{
    backgroundMedalView->setBackgroundColor(Color::rgb(109, 121, 153));
    backgroundMedalView->layer().setCornerRadius(7.5);
    // Only the left corners are rounded here and only the right ones on pointsLabel, so the medal,
    // name and points panels, which touch each other, look like one rounded bar.
    backgroundMedalView->layer().setMaskedCorners(kCornerMinXMinY | kCornerMinXMaxY);
    pointsLabel->layer().setCornerRadius(7.5);
    pointsLabel->layer().setMaskedCorners(kCornerMaxXMinY | kCornerMaxXMaxY);
    pointsLabel->setClipsToBounds(true);
    // The casts give the list a single element type, View*, which the braced loop needs. The two
    // labels are absent because boldLabel() has already turned their masks off.
    for (View* v : {backgroundMedalView.get(), static_cast<View*>(medalView.get()), static_cast<View*>(nameBackGroundView.get()),
                    static_cast<View*>(pointsBackGroundView.get())})
        v->setTranslatesAutoresizingMaskIntoConstraints(false);
}

RatingCell::RatingCell(const std::string& id) : RatingCell(FromInterfaceFile{}, id)
{
    View& cell = *this;
    cell.addSubview(backgroundMedalView);
    backgroundMedalView->addSubview(medalView);
    cell.addSubview(nameBackGroundView);
    nameBackGroundView->addSubview(nameLabel);
    cell.addSubview(pointsBackGroundView);
    pointsBackGroundView->addSubview(pointsLabel);
    // The subviews are added before this because constraints between views need a common ancestor.
    // In a cell 600 wide and 51 high, the medal panel runs from 18 to about 80, the name panel on
    // to about 347, and the points panel takes the rest up to 580. The panels are 41 high and the
    // medal is a square of about 32.5, both its sides coming from the panel's height. The labels
    // repeat their backgrounds' edges, so a change to one must be made to the other.
    LayoutConstraint::activate({
        backgroundMedalView->leadingAnchor().equalTo(cell.leadingAnchor(), 18),
        backgroundMedalView->topAnchor().equalTo(cell.topAnchor(), 5),
        backgroundMedalView->widthAnchor().equalTo(cell.widthAnchor(), 0.1036960986, 0),
        backgroundMedalView->bottomAnchor().equalTo(cell.bottomAnchor(), -5),
        medalView->centerXAnchor().equalTo(backgroundMedalView->centerXAnchor()),
        medalView->centerYAnchor().equalTo(backgroundMedalView->centerYAnchor()),
        medalView->widthAnchor().equalTo(backgroundMedalView->heightAnchor(), 0.7926829268, 0),
        medalView->heightAnchor().equalTo(backgroundMedalView->heightAnchor(), 0.7926829268, 0),
        nameBackGroundView->leadingAnchor().equalTo(backgroundMedalView->trailingAnchor()),
        nameBackGroundView->topAnchor().equalTo(cell.topAnchor(), 5),
        nameBackGroundView->widthAnchor().equalTo(cell.widthAnchor(), 0.4445585216, 0),
        nameBackGroundView->bottomAnchor().equalTo(cell.bottomAnchor(), -5),
        nameLabel->leadingAnchor().equalTo(backgroundMedalView->trailingAnchor()),
        nameLabel->topAnchor().equalTo(cell.topAnchor(), 5),
        nameLabel->widthAnchor().equalTo(cell.widthAnchor(), 0.4445585216, 0),
        nameLabel->bottomAnchor().equalTo(cell.bottomAnchor(), -5),
        pointsBackGroundView->leadingAnchor().equalTo(nameLabel->trailingAnchor()),
        pointsBackGroundView->trailingAnchor().equalTo(cell.trailingAnchor(), -20),
        pointsBackGroundView->topAnchor().equalTo(cell.topAnchor(), 5),
        pointsBackGroundView->bottomAnchor().equalTo(cell.bottomAnchor(), -5),
        pointsLabel->leadingAnchor().equalTo(nameLabel->trailingAnchor()),
        pointsLabel->trailingAnchor().equalTo(cell.trailingAnchor(), -20),
        pointsLabel->topAnchor().equalTo(cell.topAnchor(), 5),
        pointsLabel->bottomAnchor().equalTo(cell.bottomAnchor(), -5),
    });
    // Chosen once, at construction: 17 unless the vertical size class is compact, where the 11
    // given to boldLabel() stays.
    if (traitCollection().vertical != SizeClass::Compact) {
        nameLabel->setFont(Font::named("Montserrat-Bold", 17));
        pointsLabel->setFont(Font::named("Montserrat-Bold", 17));
    }
}

// ---- SoundSettingsCollectionViewCell ----

std::shared_ptr<SoundSettingsCollectionViewCell> SoundSettingsCollectionViewCell::fromInterfaceFile()
{
    auto objects = InterfaceFile::load("SoundSettingsCollectionViewCell");
    // The file may yield objects of several kinds; the first one of this class wins, and an empty
    // list falls through to the fallback.
    for (auto& o : objects)
        if (auto cell = std::dynamic_pointer_cast<SoundSettingsCollectionViewCell>(o))
            return cell;
    DebugLog("[Error]: SoundSettingsCollectionViewCell: its interface file gave no cell\n");
    // The result is never null, but this cell has had no outlet connected: its nickLabel is an
    // empty weak pointer, so callers must check lock() before using it.
    return std::make_shared<SoundSettingsCollectionViewCell>();
}

// False means the outlet was not taken: an unknown name or an empty list. Only the first view is
// used. If it is not a Label, nickLabel becomes empty and the result is still true.
bool SoundSettingsCollectionViewCell::setOutlet(const std::string& name, const std::vector<std::shared_ptr<View>>& views)
{
    if (name != "nickLabel" || views.empty())
        return false;
    // The pointer is weak, so the label lives only as long as something else, such as its parent
    // view, owns it.
    nickLabel = std::dynamic_pointer_cast<Label>(views.front());
    return true;
}
