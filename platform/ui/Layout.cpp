// Auto layout.
//   1. constraints, anchors and activation
//   2. the simplex solver (incremental Cassowary, add-only: the system is rebuilt for
//      every solve, which keeps it simple and is fast enough for a screen's few hundred
//      constraints)
//   3. building the system from a view tree, solving and applying frames

#include "platform/ui/Layout.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/ui/LayoutInternal.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
uint64_t gGeneration = 1;
}

void LayoutChanged()
{
    ++gGeneration;
    for (Window* w : Window::allWindows())
        w->setNeedsLayoutPass();
}
uint64_t LayoutGeneration() { return gGeneration; }

// ---- 1. constraints ----

LayoutItem::~LayoutItem()
{
    auto list = referencing_;
    for (LayoutConstraint* c : list)
        c->detachItem(this);
}

std::shared_ptr<LayoutConstraint> LayoutConstraint::make(LayoutItem* first, LayoutAttribute a1, LayoutRelation rel,
                                                         LayoutItem* second, LayoutAttribute a2, double multiplier,
                                                         double constant)
{
    std::shared_ptr<LayoutConstraint> c(new LayoutConstraint());
    c->first_ = first;
    c->a1_ = a1;
    c->rel_ = rel;
    c->second_ = second;
    c->a2_ = second ? a2 : LayoutAttribute::None;
    c->multiplier_ = multiplier;
    c->constant_ = constant;
    return c;
}

LayoutConstraint::~LayoutConstraint()
{
    auto drop = [this](LayoutItem* item) {
        if (!item)
            return;
        auto& v = item->referencing_;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    };
    drop(first_);
    drop(second_);
}

void LayoutConstraint::invalidateLayout()
{
    LayoutChanged();
    if (installedOn_)
        installedOn_->setNeedsLayout();
}

void LayoutConstraint::setConstant(double c)
{
    if (c == constant_)
        return;
    constant_ = c;
    if (active_)
        invalidateLayout();
}

void LayoutConstraint::setPriority(LayoutPriority p)
{
    p = std::clamp(p, 1.0f, 1000.0f);
    if (p == priority_)
        return;
    priority_ = p;
    if (active_)
        invalidateLayout();
}

static View* commonAncestor(View* a, View* b)
{
    if (!b)
        return a;
    for (View* x = a; x; x = x->superview())
        if (b->isDescendantOf(x))
            return x;
    return nullptr;
}

void LayoutConstraint::setActive(bool active)
{
    if (active == active_)
        return;
    if (active) {
        View* va = first_ ? first_->owningView() : nullptr;
        View* vb = second_ ? second_->owningView() : nullptr;
        View* anc = va ? commonAncestor(va, vb) : nullptr;
        if (!anc) {
            DebugLog("[Error]: ui: constraint not activated: its items have no common ancestor\n");
            return;
        }
        auto self = shared_from_this();
        active_ = true;
        installedOn_ = anc;
        first_->referencing_.push_back(this);
        if (second_ && second_ != first_)
            second_->referencing_.push_back(this);
        anc->installConstraint(self);
        invalidateLayout();
    } else {
        auto self = shared_from_this();  // the installing view may hold the last reference
        active_ = false;
        auto drop = [this](LayoutItem* item) {
            if (!item)
                return;
            auto& v = item->referencing_;
            v.erase(std::remove(v.begin(), v.end(), this), v.end());
        };
        drop(first_);
        drop(second_);
        View* on = installedOn_;
        installedOn_ = nullptr;
        LayoutChanged();
        if (on) {
            on->setNeedsLayout();
            on->uninstallConstraint(this);
        }
    }
}

void LayoutConstraint::activate(const std::vector<std::shared_ptr<LayoutConstraint>>& list)
{
    for (auto& c : list)
        if (c)
            c->setActive(true);
}

void LayoutConstraint::deactivate(const std::vector<std::shared_ptr<LayoutConstraint>>& list)
{
    for (auto& c : list)
        if (c)
            c->setActive(false);
}

void LayoutConstraint::detachItem(LayoutItem* item)
{
    auto keep = active_ ? shared_from_this() : nullptr;
    if (active_)
        setActive(false);
    if (first_ == item)
        first_ = nullptr;
    if (second_ == item)
        second_ = nullptr;
}

static ConstraintRef anchorConstraint(const LayoutAnchor& a, LayoutRelation rel, const LayoutAnchor* b, double mult,
                                      double constant)
{
    return LayoutConstraint::make(a.item(), a.attribute(), rel, b ? b->item() : nullptr,
                                  b ? b->attribute() : LayoutAttribute::None, mult, constant);
}

ConstraintRef LayoutAnchor::equalTo(const LayoutAnchor& o, double c) const
{
    return anchorConstraint(*this, LayoutRelation::Equal, &o, 1, c);
}
ConstraintRef LayoutAnchor::greaterThanOrEqualTo(const LayoutAnchor& o, double c) const
{
    return anchorConstraint(*this, LayoutRelation::GreaterThanOrEqual, &o, 1, c);
}
ConstraintRef LayoutAnchor::lessThanOrEqualTo(const LayoutAnchor& o, double c) const
{
    return anchorConstraint(*this, LayoutRelation::LessThanOrEqual, &o, 1, c);
}
ConstraintRef LayoutAnchor::equalToConstant(double c) const
{
    return anchorConstraint(*this, LayoutRelation::Equal, nullptr, 0, c);
}
ConstraintRef LayoutAnchor::greaterThanOrEqualToConstant(double c) const
{
    return anchorConstraint(*this, LayoutRelation::GreaterThanOrEqual, nullptr, 0, c);
}
ConstraintRef LayoutAnchor::lessThanOrEqualToConstant(double c) const
{
    return anchorConstraint(*this, LayoutRelation::LessThanOrEqual, nullptr, 0, c);
}
ConstraintRef LayoutAnchor::equalTo(const LayoutAnchor& o, double m, double c) const
{
    return anchorConstraint(*this, LayoutRelation::Equal, &o, m, c);
}
ConstraintRef LayoutAnchor::greaterThanOrEqualTo(const LayoutAnchor& o, double m, double c) const
{
    return anchorConstraint(*this, LayoutRelation::GreaterThanOrEqual, &o, m, c);
}
ConstraintRef LayoutAnchor::lessThanOrEqualTo(const LayoutAnchor& o, double m, double c) const
{
    return anchorConstraint(*this, LayoutRelation::LessThanOrEqual, &o, m, c);
}

// ---- 2. simplex solver ----

namespace {

constexpr double kEps = 1.0e-8;
bool nearZero(double v) { return std::fabs(v) < kEps; }

enum class SymType { Invalid, External, Slack, Error, Dummy };

struct Row {
    double constant = 0;
    std::map<int, double> cells;

    void add(double v) { constant += v; }
    void insert(int s, double c)
    {
        double& v = cells[s];
        v += c;
        if (nearZero(v))
            cells.erase(s);
    }
    void insert(const Row& o, double c)
    {
        constant += o.constant * c;
        for (auto& [s, v] : o.cells)
            insert(s, v * c);
    }
    void remove(int s) { cells.erase(s); }
    void reverseSign()
    {
        constant = -constant;
        for (auto& kv : cells)
            kv.second = -kv.second;
    }
    void solveFor(int s)
    {
        double coeff = -1.0 / cells[s];
        cells.erase(s);
        constant *= coeff;
        for (auto& kv : cells)
            kv.second *= coeff;
    }
    void solveFor(int lhs, int rhs)
    {
        insert(lhs, -1.0);
        solveFor(rhs);
    }
    double coefficientFor(int s) const
    {
        auto it = cells.find(s);
        return it == cells.end() ? 0.0 : it->second;
    }
    void substitute(int s, const Row& row)
    {
        auto it = cells.find(s);
        if (it == cells.end())
            return;
        double c = it->second;
        cells.erase(it);
        insert(row, c);
    }
};

struct Term {
    int var;
    double coeff;
};

struct Expr {
    std::vector<Term> terms;
    double constant = 0;
    Expr() = default;
    Expr(double c) : constant(c) {}
    static Expr var(int v) { Expr e; e.terms.push_back({v, 1}); return e; }
    Expr operator+(const Expr& o) const
    {
        Expr r = *this;
        r.terms.insert(r.terms.end(), o.terms.begin(), o.terms.end());
        r.constant += o.constant;
        return r;
    }
    Expr operator*(double k) const
    {
        Expr r = *this;
        for (auto& t : r.terms)
            t.coeff *= k;
        r.constant *= k;
        return r;
    }
    Expr operator-(const Expr& o) const { return *this + o * -1.0; }
};

class Simplex {
public:
    // Returns false when a required constraint cannot be satisfied (the system is left
    // as before the call).
    bool add(const Expr& e, LayoutRelation rel, double strength, bool required)
    {
        int marker = -1, other = -1;
        Row row = createRow(e, rel, strength, required, marker, other);
        int subject = chooseSubject(row, marker, other);
        if (subject < 0 && allDummies(row)) {
            if (!nearZero(row.constant))
                return false;
            subject = marker;
        }
        if (subject < 0) {
            if (!addWithArtificial(row))
                return false;
        } else {
            row.solveFor(subject);
            substitute(subject, row);
            rows_[subject] = row;
        }
        optimize(objective_);
        return true;
    }

    double value(int var) const
    {
        auto it = varSyms_.find(var);
        if (it == varSyms_.end())
            return 0;
        auto r = rows_.find(it->second);
        return r == rows_.end() ? 0 : r->second.constant;
    }

private:
    int newSym(SymType t)
    {
        types_.push_back(t);
        return (int)types_.size() - 1;
    }
    SymType type(int s) const { return s >= 0 && s < (int)types_.size() ? types_[s] : SymType::Invalid; }
    int symFor(int var)
    {
        auto it = varSyms_.find(var);
        if (it != varSyms_.end())
            return it->second;
        int s = newSym(SymType::External);
        varSyms_[var] = s;
        return s;
    }

    Row createRow(const Expr& e, LayoutRelation rel, double strength, bool required, int& marker, int& other)
    {
        Row row;
        row.constant = e.constant;
        for (auto& t : e.terms) {
            if (nearZero(t.coeff))
                continue;
            int s = symFor(t.var);
            auto it = rows_.find(s);
            if (it != rows_.end())
                row.insert(it->second, t.coeff);
            else
                row.insert(s, t.coeff);
        }
        if (rel != LayoutRelation::Equal) {
            double coeff = rel == LayoutRelation::LessThanOrEqual ? 1.0 : -1.0;
            int slack = newSym(SymType::Slack);
            marker = slack;
            row.insert(slack, coeff);
            if (!required) {
                int err = newSym(SymType::Error);
                other = err;
                row.insert(err, -coeff);
                objective_.insert(err, strength);
            }
        } else if (!required) {
            int plus = newSym(SymType::Error), minus = newSym(SymType::Error);
            marker = plus;
            other = minus;
            row.insert(plus, -1.0);
            row.insert(minus, 1.0);
            objective_.insert(plus, strength);
            objective_.insert(minus, strength);
        } else {
            int dummy = newSym(SymType::Dummy);
            marker = dummy;
            row.insert(dummy, 1.0);
        }
        if (row.constant < 0)
            row.reverseSign();
        return row;
    }

    int chooseSubject(const Row& row, int marker, int other) const
    {
        for (auto& [s, c] : row.cells)
            if (type(s) == SymType::External)
                return s;
        auto pivotable = [&](int s) { return type(s) == SymType::Slack || type(s) == SymType::Error; };
        if (pivotable(marker) && row.coefficientFor(marker) < 0)
            return marker;
        if (pivotable(other) && row.coefficientFor(other) < 0)
            return other;
        return -1;
    }

    bool allDummies(const Row& row) const
    {
        for (auto& [s, c] : row.cells)
            if (type(s) != SymType::Dummy)
                return false;
        return true;
    }

    bool addWithArtificial(const Row& row)
    {
        int art = newSym(SymType::Slack);
        rows_[art] = row;
        artificial_ = std::make_unique<Row>(row);
        optimize(*artificial_);
        bool success = nearZero(artificial_->constant);
        artificial_.reset();
        auto it = rows_.find(art);
        if (it != rows_.end()) {
            Row r = it->second;
            rows_.erase(it);
            if (r.cells.empty())
                return success;
            int entering = -1;
            for (auto& [s, c] : r.cells)
                if (type(s) == SymType::Slack || type(s) == SymType::Error) {
                    entering = s;
                    break;
                }
            if (entering < 0)
                return false;
            r.solveFor(art, entering);
            substitute(entering, r);
            rows_[entering] = r;
        }
        for (auto& kv : rows_)
            kv.second.remove(art);
        objective_.remove(art);
        return success;
    }

    void substitute(int s, const Row& row)
    {
        for (auto& kv : rows_)
            kv.second.substitute(s, row);
        objective_.substitute(s, row);
        if (artificial_)
            artificial_->substitute(s, row);
    }

    void optimize(Row& objective)
    {
        for (int guard = 0; guard < 100000; ++guard) {
            int entering = -1;
            for (auto& [s, c] : objective.cells)
                if (type(s) != SymType::Dummy && c < 0) {
                    entering = s;
                    break;
                }
            if (entering < 0)
                return;
            int leaving = -1;
            double ratio = INFINITY;
            for (auto& [s, r] : rows_) {
                if (type(s) == SymType::External)
                    continue;
                double c = r.coefficientFor(entering);
                if (c < 0) {
                    double q = -r.constant / c;
                    if (q < ratio) {
                        ratio = q;
                        leaving = s;
                    }
                }
            }
            if (leaving < 0)
                return;  // unbounded objective; cannot happen with error terms
            Row row = rows_[leaving];
            rows_.erase(leaving);
            row.solveFor(leaving, entering);
            substitute(entering, row);
            rows_[entering] = row;
        }
    }

    std::vector<SymType> types_;
    std::map<int, int> varSyms_;
    std::map<int, Row> rows_;
    Row objective_;
    std::unique_ptr<Row> artificial_;
};

double strengthFor(LayoutPriority p) { return std::pow(2.0, p / 50.0); }

// ---- 3. building and solving a tree ----

struct Edges {
    Expr left, top, width, height;
};

class TreeSolver {
public:
    explicit TreeSolver(View* root) : root_(root) {}

    // fitting: the root's size is free and pulled toward target at the given priorities.
    bool solve(bool fitting = false, Size target = {}, LayoutPriority hp = 0, LayoutPriority vp = 0)
    {
        collect(root_, nullptr);
        if (fitting) {
            int w = newVar(), h = newVar();
            Edges& e = edges_[root_];
            e.width = Expr::var(w);
            e.height = Expr::var(h);
            fitW_ = w;
            fitH_ = h;
            addConstraint(e.width - Expr(target.width), LayoutRelation::Equal, hp);
            addConstraint(e.height - Expr(target.height), LayoutRelation::Equal, vp);
            addConstraint(e.width, LayoutRelation::GreaterThanOrEqual, kPriorityRequired);
            addConstraint(e.height, LayoutRelation::GreaterThanOrEqual, kPriorityRequired);
        }
        // Constraints installed anywhere in the tree whose items are in the tree.
        for (View* v : order_) {
            for (auto& c : v->constraints()) {
                if (!c->isActive())
                    continue;
                auto e1 = edgesOf(c->firstItem());
                if (!e1)
                    continue;
                Expr lhs = attribute(*e1, c->firstAttribute());
                Expr rhs(c->constant());
                if (c->secondItem()) {
                    auto e2 = edgesOf(c->secondItem());
                    if (!e2)
                        continue;
                    rhs = attribute(*e2, c->secondAttribute()) * c->multiplier() + Expr(c->constant());
                }
                addConstraint(lhs - rhs, c->relation(), c->priority());
            }
        }
        // Intrinsic sizes and the weak preference for the current frames.
        for (View* v : solved_) {
            Edges& e = edges_[v];
            Size s = v->intrinsicContentSize();
            if (s.width != kNoIntrinsicMetric) {
                addConstraint(e.width - Expr(s.width), LayoutRelation::LessThanOrEqual,
                              v->contentHuggingPriority(LayoutAxis::Horizontal));
                addConstraint(e.width - Expr(s.width), LayoutRelation::GreaterThanOrEqual,
                              v->contentCompressionResistancePriority(LayoutAxis::Horizontal));
            }
            if (s.height != kNoIntrinsicMetric) {
                addConstraint(e.height - Expr(s.height), LayoutRelation::LessThanOrEqual,
                              v->contentHuggingPriority(LayoutAxis::Vertical));
                addConstraint(e.height - Expr(s.height), LayoutRelation::GreaterThanOrEqual,
                              v->contentCompressionResistancePriority(LayoutAxis::Vertical));
            }
        }
        for (View* v : solved_) {
            Edges& e = edges_[v];
            Rect f = v->layer().frame();
            Expr pl = parentLeft(v), pt = parentTop(v);
            stay(e.left - (pl + Expr(f.x())));
            stay(e.top - (pt + Expr(f.y())));
            stay(e.width - Expr(f.width()));
            stay(e.height - Expr(f.height()));
        }
        return true;
    }

    Size fittingSize() const { return {simplex_.value(fitW_), simplex_.value(fitH_)}; }

    void apply()
    {
        for (View* v : solved_) {
            Edges& e = edges_[v];
            double l = eval(e.left), t = eval(e.top), w = eval(e.width), h = eval(e.height);
            double pl = eval(parentLeft(v)), pt = eval(parentTop(v));
            Rect f{l - pl, t - pt, std::max(0.0, w), std::max(0.0, h)};
            v->setFrame(clean(f));
        }
    }

    size_t constraintCount() const { return count_; }

private:
    static Rect clean(Rect r)
    {
        auto c = [](double v) {
            double q = std::round(v * 1e6) / 1e6;
            return q == 0 ? 0.0 : q;
        };
        return {c(r.x()), c(r.y()), c(r.width()), c(r.height())};
    }

    int newVar() { return nextVar_++; }

    Expr parentLeft(View* v)
    {
        View* p = v->superview();
        if (!p || !edges_.count(p))
            return Expr(0);
        return edges_[p].left;
    }
    Expr parentTop(View* v)
    {
        View* p = v->superview();
        if (!p || !edges_.count(p))
            return Expr(0);
        return edges_[p].top;
    }

    void collect(View* v, View* parent)
    {
        order_.push_back(v);
        Edges e;
        Rect f = v->layer().frame();
        Expr pl = parent ? edges_[parent].left : Expr(0);
        Expr pt = parent ? edges_[parent].top : Expr(0);
        if (v == root_ || v->translatesAutoresizingMaskIntoConstraints()) {
            e.left = pl + Expr(v == root_ ? 0 : f.x());
            e.top = pt + Expr(v == root_ ? 0 : f.y());
            e.width = Expr(f.width());
            e.height = Expr(f.height());
        } else {
            e.left = Expr::var(newVar());
            e.top = Expr::var(newVar());
            e.width = Expr::var(newVar());
            e.height = Expr::var(newVar());
            solved_.push_back(v);
        }
        edges_[v] = e;
        for (auto& s : v->subviews())
            collect(s.get(), v);
    }

    const Edges* edgesOf(LayoutItem* item)
    {
        if (!item)
            return nullptr;
        View* owner = item->owningView();
        auto it = edges_.find(owner);
        if (it == edges_.end())
            return nullptr;
        if (item == static_cast<LayoutItem*>(owner))
            return &it->second;
        auto* guide = dynamic_cast<LayoutGuide*>(item);
        if (!guide)
            return nullptr;
        auto g = guides_.find(guide);
        if (g != guides_.end())
            return &g->second;
        EdgeInsets in;
        if (guide->kind() == LayoutGuide::Kind::SafeArea)
            in = owner->safeAreaInsets();
        else if (guide->kind() == LayoutGuide::Kind::Margins)
            in = owner->layoutMargins();
        const Edges& o = it->second;
        Edges ge;
        ge.left = o.left + Expr(in.left);
        ge.top = o.top + Expr(in.top);
        ge.width = o.width - Expr(in.left + in.right);
        ge.height = o.height - Expr(in.top + in.bottom);
        if (guide->kind() == LayoutGuide::Kind::ScrollContent) {
            if (auto* sv = dynamic_cast<ScrollView*>(owner)) {
                Size cs = sv->contentSize();
                ge.left = o.left;
                ge.top = o.top;
                ge.width = Expr(cs.width);
                ge.height = Expr(cs.height);
            }
        }
        return &(guides_[guide] = ge);
    }

    static Expr attribute(const Edges& e, LayoutAttribute a)
    {
        switch (a) {
        case LayoutAttribute::Left:
        case LayoutAttribute::Leading:
            return e.left;
        case LayoutAttribute::Right:
        case LayoutAttribute::Trailing:
            return e.left + e.width;
        case LayoutAttribute::Top:
            return e.top;
        case LayoutAttribute::Bottom:
            return e.top + e.height;
        case LayoutAttribute::Width:
            return e.width;
        case LayoutAttribute::Height:
            return e.height;
        case LayoutAttribute::CenterX:
            return e.left + e.width * 0.5;
        case LayoutAttribute::CenterY:
            return e.top + e.height * 0.5;
        case LayoutAttribute::None:
            return Expr(0);
        }
        return Expr(0);
    }

    void addConstraint(const Expr& e, LayoutRelation rel, LayoutPriority p)
    {
        ++count_;
        bool required = p >= kPriorityRequired;
        if (!simplex_.add(e, rel, strengthFor(std::min(p, 999.0f)), required)) {
            DebugLog("[Error]: ui: unable to satisfy all required constraints; one is kept at priority 999\n");
            simplex_.add(e, rel, strengthFor(999), false);
        }
    }

    void stay(const Expr& e) { simplex_.add(e, LayoutRelation::Equal, 1e-3, false); }

    double eval(const Expr& e) const
    {
        double v = e.constant;
        for (auto& t : e.terms)
            v += t.coeff * simplex_.value(t.var);
        return v;
    }

    View* root_;
    int nextVar_ = 0;
    int fitW_ = -1, fitH_ = -1;
    size_t count_ = 0;
    std::vector<View*> order_;
    std::vector<View*> solved_;
    std::map<View*, Edges> edges_;
    std::map<LayoutGuide*, Edges> guides_;
    Simplex simplex_;
};

View* topmost(View* v)
{
    while (v->superview())
        v = v->superview();
    return v;
}

bool runLayoutPass(View* v)
{
    bool ran = false;
    if (v->needsLayout()) {
        v->layoutSubviewsPass();
        ran = true;
    }
    for (auto& s : std::vector<std::shared_ptr<View>>(v->subviews()))
        ran |= runLayoutPass(s.get());
    return ran;
}

}  // namespace

void LayoutTree(View* any)
{
    if (!any)
        return;
    View* root = topmost(any);
    auto keep = root->weak_from_this().lock();
    for (int iteration = 0; iteration < 8; ++iteration) {
        bool solved = false;
        if (root->layoutState().solvedGeneration != gGeneration) {
            root->layoutState().solvedGeneration = gGeneration;
            TreeSolver solver(root);
            solver.solve();
            solver.apply();
            solved = true;
        }
        bool ran = runLayoutPass(root);
        if (!ran && !solved && root->layoutState().solvedGeneration == gGeneration)
            break;
        if (!ran && root->layoutState().solvedGeneration == gGeneration)
            break;
    }
}

Size View::systemLayoutSizeFitting(Size target, LayoutPriority hp, LayoutPriority vp)
{
    TreeSolver solver(this);
    solver.solve(true, target, hp, vp);
    return solver.fittingSize();
}

}  // namespace ui
