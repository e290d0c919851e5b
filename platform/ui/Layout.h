#pragma once
// Auto layout: linear constraints between anchors of views and layout guides, solved
// with priorities and inequalities (an incremental Cassowary-style simplex solver,
// LayoutSolver.cpp, whose system each tree keeps between layout passes).

#include <memory>
#include <string>
#include <vector>

namespace ui {

class View;
class LayoutConstraint;

enum class LayoutAttribute { Left, Right, Top, Bottom, Leading, Trailing, Width, Height, CenterX, CenterY, None };
enum class LayoutRelation { LessThanOrEqual = -1, Equal = 0, GreaterThanOrEqual = 1 };

using LayoutPriority = float;
constexpr LayoutPriority kPriorityRequired = 1000;
constexpr LayoutPriority kPriorityDefaultHigh = 750;
constexpr LayoutPriority kPriorityDefaultLow = 250;
constexpr LayoutPriority kPriorityFittingSize = 50;
constexpr double kNoIntrinsicMetric = -1;

enum class LayoutAxis { Horizontal, Vertical };

// Something constraints can refer to: a view or a layout guide. The kit owns the items;
// a constraint refers to them and is deactivated when either leaves the view tree.
class LayoutItem {
public:
    virtual ~LayoutItem();
    // The view whose tree the item belongs to (a guide's owning view).
    virtual View* owningView() = 0;
    const std::vector<LayoutConstraint*>& referencingConstraints() const { return referencing_; }

private:
    friend class LayoutConstraint;
    std::vector<LayoutConstraint*> referencing_;
};

class LayoutConstraint : public std::enable_shared_from_this<LayoutConstraint> {
public:
    static std::shared_ptr<LayoutConstraint> make(LayoutItem* first, LayoutAttribute a1, LayoutRelation rel,
                                                  LayoutItem* second, LayoutAttribute a2, double multiplier,
                                                  double constant);
    ~LayoutConstraint();

    LayoutItem* firstItem() const { return first_; }
    LayoutAttribute firstAttribute() const { return a1_; }
    LayoutRelation relation() const { return rel_; }
    LayoutItem* secondItem() const { return second_; }
    LayoutAttribute secondAttribute() const { return a2_; }
    double multiplier() const { return multiplier_; }
    double constant() const { return constant_; }
    // A change re-solves at the next layout pass (inside View::animate, the frames that
    // change because of it animate when the block calls layoutIfNeeded).
    void setConstant(double c);
    LayoutPriority priority() const { return priority_; }
    void setPriority(LayoutPriority p);
    const std::string& identifier() const { return identifier_; }
    void setIdentifier(std::string id) { identifier_ = std::move(id); }

    // Active constraints are kept by the kit until deactivated or until an item leaves
    // the tree. Activation without a common ancestor logs an error and does nothing.
    bool isActive() const { return active_; }
    void setActive(bool active);
    static void activate(const std::vector<std::shared_ptr<LayoutConstraint>>& list);
    static void deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& list);

    // Kit internals.
    View* installedOn() const { return installedOn_; }
    void detachItem(LayoutItem* item);

private:
    LayoutConstraint() = default;
    void invalidateLayout();
    void constantMoved();
    LayoutItem* first_ = nullptr;
    LayoutItem* second_ = nullptr;
    LayoutAttribute a1_ = LayoutAttribute::None, a2_ = LayoutAttribute::None;
    LayoutRelation rel_ = LayoutRelation::Equal;
    double multiplier_ = 1, constant_ = 0;
    LayoutPriority priority_ = kPriorityRequired;
    std::string identifier_;
    bool active_ = false;
    View* installedOn_ = nullptr;
};

using ConstraintRef = std::shared_ptr<LayoutConstraint>;

class LayoutAnchor {
public:
    LayoutAnchor(LayoutItem* item, LayoutAttribute attr) : item_(item), attr_(attr) {}
    LayoutItem* item() const { return item_; }
    LayoutAttribute attribute() const { return attr_; }

    ConstraintRef equalTo(const LayoutAnchor& other, double constant = 0) const;
    ConstraintRef greaterThanOrEqualTo(const LayoutAnchor& other, double constant = 0) const;
    ConstraintRef lessThanOrEqualTo(const LayoutAnchor& other, double constant = 0) const;
    // Dimension anchors only.
    ConstraintRef equalToConstant(double c) const;
    ConstraintRef greaterThanOrEqualToConstant(double c) const;
    ConstraintRef lessThanOrEqualToConstant(double c) const;
    ConstraintRef equalTo(const LayoutAnchor& other, double multiplier, double constant) const;
    ConstraintRef greaterThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const;
    ConstraintRef lessThanOrEqualTo(const LayoutAnchor& other, double multiplier, double constant) const;

private:
    LayoutItem* item_;
    LayoutAttribute attr_;
};

// A rectangle of a view that constraints can refer to: the safe area, the margins, or
// a scroll view's content and frame.
class LayoutGuide : public LayoutItem {
public:
    enum class Kind { SafeArea, Margins, ScrollContent, ScrollFrame, Plain };
    LayoutGuide(View* owner, Kind kind) : owner_(owner), kind_(kind) {}
    View* owningView() override { return owner_; }
    Kind kind() const { return kind_; }

    LayoutAnchor leadingAnchor() { return {this, LayoutAttribute::Leading}; }
    LayoutAnchor trailingAnchor() { return {this, LayoutAttribute::Trailing}; }
    LayoutAnchor leftAnchor() { return {this, LayoutAttribute::Left}; }
    LayoutAnchor rightAnchor() { return {this, LayoutAttribute::Right}; }
    LayoutAnchor topAnchor() { return {this, LayoutAttribute::Top}; }
    LayoutAnchor bottomAnchor() { return {this, LayoutAttribute::Bottom}; }
    LayoutAnchor widthAnchor() { return {this, LayoutAttribute::Width}; }
    LayoutAnchor heightAnchor() { return {this, LayoutAttribute::Height}; }
    LayoutAnchor centerXAnchor() { return {this, LayoutAttribute::CenterX}; }
    LayoutAnchor centerYAnchor() { return {this, LayoutAttribute::CenterY}; }

private:
    View* owner_;
    Kind kind_;
};

// Lays out the tree of the given view's topmost ancestor now (solves the constraints,
// applies frames, runs layoutSubviews). Used by View::layoutIfNeeded.
void LayoutTree(View* anyViewInTree);

}  // namespace ui
