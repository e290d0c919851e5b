/*
 * Builds one screen that puts the UI toolkit's layers, controls, text, images, transforms and
 * scrolling lists side by side. viewDidLoad creates the views in code and adds them to the root,
 * where later siblings lie above earlier ones. Most have fixed frames counted from the left, a
 * column holds its distance from the right edge, and the table and the collection are placed by
 * constraints. Demo is also the data source of both lists, so they call back into it for counts
 * and cells. MakeDemoScreen hands out the controller, and nothing is built until its view loads.
 */
#include "tests/ui/DemoScreen.h"

#include "platform/ui/AlertController.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"

using namespace ui;

namespace uitest {

namespace {

// Adds nothing to the base cell; it gives registerCell a type of the screen's own to create, with
// the inherited constructors.
class RowCell : public TableViewCell {
public:
    using TableViewCell::TableViewCell;
};

class SwatchCell : public CollectionViewCell {
public:
    // The look that swatches share is set once here and survives reuse. The fill differs by item,
    // so cellForItem sets it.
    SwatchCell()
    {
        layer().setCornerRadius(6);
        layer().setBorderWidth(2);
        layer().setBorderColor(Color::rgb(77, 88, 119));
    }
};

// The data source and delegate bases are inherited privately, so handing over this as one of them
// works inside the class but not from outside.
class Demo : public ViewController, TableViewDataSource, TableViewDelegate, CollectionViewDataSource, CollectionViewDelegate {
public:
    const char* className() const override { return "Demo"; }
    // Order matters in a few places: the blur needs the stripes already behind it, and both lists
    // must be in the root before constraints tie them to it and to each other.
    void viewDidLoad() override
    {
        View& root = view();
        root.setBackgroundColor(Color::rgb(24, 26, 36));

        // Gradient layer with a stop outside 0..1, and a radial one.
        auto grad = make<View>(Rect{10, 10, 200, 60});
        grad->setName("gradient");
        auto g = std::make_shared<GradientLayer>();
        // Sublayer frames are in the view's own coordinates, so this starts at 0, 0 and repeats
        // the view's size.
        g->setFrame({0, 0, 200, 60});
        g->setColors({Color::rgb(206, 14, 3), Color::rgb(247, 85, 20)});
        // The first stop lies half a width before the left edge, so the visible part starts a
        // third of the way through the blend: 0.5 / 1.5. Red is then about 220 at the left, not
        // 206.
        g->setLocations({-0.5, 1.0});
        // Start and end are fractions of the layer, here the middle of the left and right edges,
        // which makes the blend run horizontally.
        g->setStartPoint({0, 0.5});
        g->setEndPoint({1, 0.5});
        grad->layer().addSublayer(g);
        grad->layer().setCornerRadius(12);
        // The colour is in a sublayer, which the corner radius alone would not cut; clipping
        // rounds it too.
        grad->setClipsToBounds(true);
        root.addSubview(grad);
        auto radial = make<View>(Rect{220, 10, 60, 60});
        auto rg = std::make_shared<GradientLayer>();
        rg->setType(GradientType::Radial);
        rg->setFrame({0, 0, 60, 60});
        // Both stops have the same red, green and blue and differ in alpha, so the glow fades out
        // without shifting its hue.
        rg->setColors({Color::rgb(255, 186, 8), Color::rgb(255, 186, 8, 0)});
        rg->setStartPoint({0.5, 0.5});
        rg->setEndPoint({1, 1});
        radial->layer().addSublayer(rg);
        root.addSubview(radial);

        // Card with shadow, per-corner radius and a border.
        auto card = make<View>(Rect{290, 10, 140, 60});
        card->setName("card");
        card->setBackgroundColor(Color::rgb(109, 121, 153));
        card->layer().setCornerRadius(14);
        // Rounds two opposite corners, top left and bottom right, so a radius applied to the wrong
        // corners is easy to see.
        card->layer().setMaskedCorners(kCornerMinXMinY | kCornerMaxXMaxY);
        card->layer().setBorderWidth(2);
        card->layer().setBorderColor(Color::white());
        // The shadow falls outside the card's bounds, so clipping is not switched on here as it
        // was for the gradient.
        card->layer().setShadowOpacity(0.8);
        card->layer().setShadowRadius(6);
        card->layer().setShadowOffset({0, 4});
        root.addSubview(card);

        // Labels: Cyrillic, attributed runs, wrapping and shrinking.
        auto title = make<Label>(Rect{10, 80, 300, 24});
        title->setName("title");
        title->setText("Список игроков — Ёжик");
        title->setFont(Font::named("Montserrat-Bold", 17));
        title->setTextColor(Color::white());
        root.addSubview(title);
        // One string made of four runs, each with its own attributes. The third uses a larger
        // font, so the line has to align sizes 14 and 16 on one baseline.
        AttributedString at("Цена: ", TextAttributes{Font::named("Montserrat-Regular", 14), Color::white()});
        // A run's decoration is a field set after construction, which is why the struck and the
        // underlined attributes are named variables.
        TextAttributes strike{Font::named("Montserrat-Regular", 14), Color::rgb(180, 180, 180)};
        strike.strikethrough = UnderlineStyle::Single;
        at.append("1500", strike);
        at.append(" 990 ₽", TextAttributes{Font::named("Montserrat-ExtraBold", 16), Color::rgb(255, 186, 8)});
        TextAttributes under{Font::named("Montserrat-Regular", 14), Color::white()};
        under.underline = UnderlineStyle::Single;
        at.append(" купить", under);
        auto price = make<Label>(Rect{10, 104, 300, 24});
        price->setAttributedText(at);
        root.addSubview(price);
        auto wrap = make<Label>(Rect{10, 128, 200, 40});
        wrap->setText("Длинный текст, который переносится на вторую строку");
        // Two lines at most; text that needs more than that in 200 points of width would not show
        // in full.
        wrap->setNumberOfLines(2);
        wrap->setFont(Font::named("Montserrat-Regular", 12));
        wrap->setTextColor(Color::white(0.8));
        root.addSubview(wrap);
        auto shrink = make<Label>(Rect{220, 128, 110, 20});
        shrink->setName("shrink");
        shrink->setText("Сжимается по ширине");
        shrink->setFont(Font::named("Montserrat-Bold", 15));
        // The font may drop below 15 points so that the text fits the 110 points of width instead
        // of being cut.
        shrink->setAdjustsFontSizeToFitWidth(true);
        shrink->setTextColor(Color::white());
        root.addSubview(shrink);

        // Images: an asset, a bitmap, a missing asset (placeholder), a template.
        auto img = make<ImageView>(Rect{10, 175, 32, 32});
        img->setImage(Image::named("testChecker"));
        root.addSubview(img);
        // An 8 by 8 bitmap with four bytes a pixel: red, green, blue, alpha.
        std::vector<uint8_t> px(8 * 8 * 4);
        for (int i = 0; i < 64; ++i) {
            // Red rises by 4 a pixel in reading order, from 0 to 63 * 4 = 252, so it fits a byte
            // without wrapping. A flipped or transposed bitmap would show.
            px[i * 4] = (uint8_t)(i * 4);
            px[i * 4 + 1] = 200;
            px[i * 4 + 2] = 255;
            px[i * 4 + 3] = 255;
        }
        auto bmp = make<ImageView>(Rect{50, 175, 32, 32});
        bmp->setImage(Image::fromRGBA(8, 8, px.data(), px.size()));
        root.addSubview(bmp);
        auto missing = make<ImageView>(Rect{90, 175, 32, 32});
        missing->setName("missing");
        missing->setImage(Image::named("noSuchAsset"));
        root.addSubview(missing);
        auto tinted = make<ImageView>(Rect{130, 175, 32, 32});
        // Uses the same asset as the first image view, but as a template: its shape is kept and
        // the tint set below supplies the colour.
        tinted->setImage(Image::named("testChecker")->withRenderingMode(Image::RenderingMode::AlwaysTemplate));
        tinted->setTintColor(Color::rgb(52, 199, 89));
        root.addSubview(tinted);

        // Buttons per state, a switch, a slider, progress, activity, page control.
        auto button = make<Button>(Rect{170, 175, 110, 34});
        button->setName("buy");
        button->setTitle("Купить");
        button->setTitleColor(Color::white());
        button->titleLabel().setFont(Font::named("Montserrat-Bold", 14));
        button->setBackgroundColor(Color::rgb(226, 49, 12));
        button->layer().setCornerRadius(8);
        root.addSubview(button);
        auto sw = make<Switch>(Rect{290, 177, 51, 31});
        sw->setOn(true);
        root.addSubview(sw);
        auto slider = make<Slider>(Rect{350, 177, 120, 31});
        slider->setValue(0.4);
        root.addSubview(slider);
        auto progress = make<ProgressView>(Rect{10, 220, 150, 6});
        progress->setProgress(0.65);
        progress->setTintColors(Color::rgb(255, 186, 8), Color::white(1, 0.2));
        root.addSubview(progress);
        auto spinner = make<ActivityIndicatorView>(ActivityIndicatorStyle::Medium);
        // The constructor takes a style and not a rectangle, so the frame is set separately; the
        // page control and search bar are handled alike.
        spinner->setFrame({170, 212, 20, 20});
        spinner->color = Color::white();
        // From here on this part of the screen changes with time, so two pictures of it need not
        // be equal.
        spinner->startAnimating();
        root.addSubview(spinner);
        auto pages = make<PageControl>();
        pages->setFrame({200, 210, 100, 26});
        pages->setNumberOfPages(4);
        // Pages count from 0, so this marks the second of the four dots.
        pages->setCurrentPage(1);
        root.addSubview(pages);

        // Text field with a placeholder, a secure one, a search bar and a text view.
        auto field = make<TextField>(Rect{10, 240, 140, 30});
        field->setName("field");
        field->setBorderStyle(BorderStyle::RoundedRect);
        // Visible because the field is given no text.
        field->setPlaceholder("Никнейм");
        field->setFont(Font::named("Montserrat-Regular", 13));
        root.addSubview(field);
        auto secure = make<TextField>(Rect{160, 240, 120, 30});
        secure->setBorderStyle(BorderStyle::RoundedRect);
        secure->setSecureTextEntry(true);
        // Secure entry shows only when there is text to hide, so this field gets some.
        secure->setText("пароль");
        root.addSubview(secure);
        auto search = make<SearchBar>();
        search->setFrame({290, 236, 180, 40});
        search->setPlaceholder("Поиск игрока");
        search->setSearchIcon(Image::named("testChecker"));
        // The search bar wraps a text field of its own, and text colour and font are set on that
        // inner field.
        search->searchTextField().setTextColor(Color::white());
        search->searchTextField().setFont(Font::named("Montserrat-Regular", 13));
        root.addSubview(search);
        // The right-hand side keeps its distance from the right edge, one view under the
        // other, so that it stays inside the window and clear of the rows at the left in the
        // narrowest one.
        const double right = root.bounds().width();
        // Starts 128 from the right edge and is 118 wide, which leaves a gap of 10. The flexible
        // left margin set below keeps that gap when the root is resized later.
        auto text = make<TextView>(Rect{right - 128, 10, 118, 56});
        text->setName("notes");
        text->setText("Многострочный\nтекст в поле");
        text->setFont(Font::named("Montserrat-Regular", 12));
        text->setEditable(false);
        text->layer().setCornerRadius(6);
        text->setAutoresizingMask(kFlexibleLeftMargin);
        root.addSubview(text);

        // Shape layer with a partial stroke, a replicator and a masked view.
        auto shapes = make<View>(Rect{right - 128, 74, 118, 50});
        shapes->setName("shapes");
        shapes->setAutoresizingMask(kFlexibleLeftMargin);
        auto arc = std::make_shared<ShapeLayer>();
        BezierPath p;
        // A full turn that starts at the top instead of at the right, so a partial stroke grows
        // from twelve o'clock. Radius 18 plus half the line width is 21, which stays inside the
        // view from the centre at 24, 25.
        p.addArc({24, 25}, 18, -M_PI / 2, 3 * M_PI / 2, true);
        arc->setPath(p);
        // No fill, so that only the ring is drawn and not a disc.
        arc->setFillColor(std::nullopt);
        arc->setStrokeColor(Color::rgb(255, 186, 8));
        arc->setLineWidth(6);
        arc->setLineCap(LineCap::Round);
        // Draws the first 0.7 of the path, 252 of its 360 degrees.
        arc->setStrokeEnd(0.7);
        shapes->layer().addSublayer(arc);
        auto rep = std::make_shared<ReplicatorLayer>();
        rep->setFrame({50, 15, 68, 20});
        // Five copies, each 14 further right: the last starts at 56 and ends at 68, the width of
        // the frame. Alpha drops by 0.18 a copy, from 1 to 0.28.
        rep->setInstanceCount(5);
        rep->setInstanceTransform(Transform3D::translation(14, 0));
        rep->setInstanceAlphaOffset(-0.18);
        auto dot = std::make_shared<Layer>();
        dot->setFrame({0, 4, 12, 12});
        // Half of the 12 point side, which turns the square into a circle.
        dot->setCornerRadius(6);
        dot->setBackgroundColor(Color::white());
        rep->addSublayer(dot);
        shapes->layer().addSublayer(rep);
        root.addSubview(shapes);
        // The masked view stands in the gap beside the shrinking label, clear of the column
        // at the narrowest window.
        auto masked = make<View>(Rect{340, 105, 60, 60});
        masked->setName("circle");
        masked->setBackgroundColor(Color::rgb(226, 49, 12));
        auto mask = std::make_shared<ShapeLayer>();
        // The mask is in the view's own coordinates, and the oval touches the four sides of the 60
        // point square, so the red background shows as a circle.
        mask->setPath(BezierPath::ovalIn({0, 0, 60, 60}));
        masked->layer().setMask(mask);
        root.addSubview(masked);
        // The column under the shapes, right of the slider and the search bar.
        auto column = make<View>(Rect{right - 88, 130, 78, 150});
        column->setName("column");
        column->setAutoresizingMask(kFlexibleLeftMargin);
        root.addSubview(column);
        // y-flipped and rotated labels (transforms).
        auto flipped = make<Label>(Rect{0, 0, 78, 20});
        flipped->setText("Отражение");
        flipped->setFont(Font::named("Montserrat-Regular", 12));
        flipped->setTextColor(Color::white());
        // The frame was set before the transform, which then mirrors the label about its centre
        // and leaves it in the same place.
        flipped->setTransform(AffineTransform::scale(1, -1));
        column->addSubview(flipped);
        auto rotated = make<Label>(Rect{4, 110, 70, 20});
        rotated->setText("Поворот");
        rotated->setFont(Font::named("Montserrat-Regular", 12));
        rotated->setTextColor(Color::white());
        // Turns the label by 30 degrees about its centre. Its ends swing up and down to about 94
        // and 146, so it clears the stripes above, which end at 84, and stays within the column's
        // 150.
        rotated->setTransform(AffineTransform::rotation(-M_PI / 6));
        column->addSubview(rotated);

        // Blur over a striped area, with a label inside.
        for (int i = 0; i < 6; ++i) {
            // Stripes 6 wide with gaps of 6, from 24 to 84 in height. The blur covers 34 to 74, so
            // sharp stripe ends stay visible above and below it for comparison.
            auto stripe = make<View>(Rect{i * 12.0, 24, 6, 60});
            stripe->setBackgroundColor(i % 2 ? Color::rgb(255, 186, 8) : Color::rgb(109, 121, 153));
            column->addSubview(stripe);
        }
        auto blur = make<VisualEffectView>(BlurStyle::Dark);
        blur->setName("blur");
        blur->setFrame({3, 34, 60, 40});
        auto blurLabel = make<Label>(Rect{0, 0, 60, 40});
        blurLabel->setText("Блюр");
        blurLabel->setTextAlignment(TextAlignment::Center);
        blurLabel->setTextColor(Color::white());
        // Goes into the content view, which lies above the effect, so the text itself stays sharp.
        blur->contentView().addSubview(blurLabel);
        column->addSubview(blur);

        // A table and a collection, laid out by constraints.
        table_ = make<TableView>();
        table_->setBackgroundColor(Color::white(1, 0.05));
        // The identifier must match the one cellForRow dequeues with, and it is registered before
        // the table gets its data source.
        table_->registerCell<RowCell>("RowCell");
        table_->rowHeight = 30;
        table_->setDataSource(this);
        table_->setTableDelegate(this);
        // Otherwise the view's frame would be turned into constraints of its own, which would
        // conflict with those activated below.
        table_->setTranslatesAutoresizingMaskIntoConstraints(false);
        root.addSubview(table_);
        // With the insets of 6, a row holds as many 40 point squares as fit with gaps of at least
        // 6. In a width of 258 that is five, so 14 items take three rows.
        FlowLayout fl;
        fl.itemSize = {40, 40};
        fl.minimumInteritemSpacing = 6;
        fl.minimumLineSpacing = 6;
        fl.sectionInset = {6, 6, 6, 6};
        collection_ = make<CollectionView>(fl);
        collection_->registerCell<SwatchCell>("SwatchCell");
        collection_->setDataSource(this);
        collection_->setCollectionDelegate(this);
        collection_->setTranslatesAutoresizingMaskIntoConstraints(false);
        collection_->setBackgroundColor(Color::white(1, 0.05));
        root.addSubview(collection_);
        // The table takes 0.4 of the root's width and the collection what is left. In a root 480
        // wide the table spans 10 to 202 and the collection 212 to 470. Both start at 285, below
        // the fixed views, and end 10 above the bottom.
        LayoutConstraint::activate({
            table_->leftAnchor().equalTo(root.leftAnchor(), 10),
            table_->topAnchor().equalTo(root.topAnchor(), 285),
            table_->widthAnchor().equalTo(root.widthAnchor(), 0.4, 0),
            table_->bottomAnchor().equalTo(root.bottomAnchor(), -10),
            collection_->leftAnchor().equalTo(table_->rightAnchor(), 10),
            collection_->topAnchor().equalTo(table_->topAnchor()),
            collection_->bottomAnchor().equalTo(table_->bottomAnchor()),
            collection_->rightAnchor().equalTo(root.rightAnchor(), -10),
        });
    }

    // Six rows of 30 points make 180, so a shorter table has something to scroll.
    int numberOfRows(TableView&, int) override { return 6; }
    std::shared_ptr<TableViewCell> cellForRow(TableView& t, IndexPath p) override
    {
        // The cell may have served another row before, so whatever depends on the row, its
        // background and text, is set again each time.
        auto c = t.dequeueReusableCell("RowCell", p);
        // Even rows get a faint white and odd ones are cleared explicitly, or a reused cell would
        // keep the colour of its old row.
        c->setBackgroundColor(p.row % 2 ? Color::clear() : Color::white(1, 0.08));
        c->textLabel().setText("Игрок " + std::to_string(p.row + 1));
        c->textLabel().setTextColor(Color::white());
        c->textLabel().setFont(Font::named("Montserrat-Regular", 13));
        return c;
    }
    int numberOfItems(CollectionView&, int) override { return 14; }
    std::shared_ptr<CollectionViewCell> cellForItem(CollectionView& cv, IndexPath p) override
    {
        auto c = cv.dequeueReusableCell("SwatchCell", p);
        // Red steps through five values from 0 to 1 and blue through seven from 1 down to 0. The
        // pair repeats only after 35 items, so these 14 all differ; item 13 gets red 0.75 and blue
        // 0.
        c->setBackgroundColor(Color{(p.row % 5) / 4.0, 0.4, 1 - (p.row % 7) / 6.0, 1});
        return c;
    }

    // Null until viewDidLoad has run. The root holds both views as well, so these members are
    // second owners.
    std::shared_ptr<TableView> table_;
    std::shared_ptr<CollectionView> collection_;
};

}  // namespace

// Each call returns a new controller with its own views, so changes to one screen do not reach
// another.
std::shared_ptr<ViewController> MakeDemoScreen() { return std::make_shared<Demo>(); }

}  // namespace uitest
