// Auto layout.
//   1. constraints, anchors and activation
//   2. the tree's constraint system, kept between passes (the solver is LayoutSolver.cpp)
//   3. building the system from a view tree, solving and applying frames

#include "platform/ui/Layout.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <unordered_map>

#include "platform/ui/LayoutInternal.h"
#include "platform/ui/LayoutSolver.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "src/core/DebugLog.h"

namespace ui {

namespace {
uint64_t gGeneration = 1;
// The view whose frame a layout engine is setting, and whether that moved it.
View* gApplying = nullptr;
bool gApplyingMoved = false;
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
    // Only an active constraint is listed by its items; an inactive one may outlive them
    // (a screen keeps it to change its constant), so its item pointers are not touched.
    if (!active_)
        return;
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
        constantMoved();
}

namespace {
// More moves than this queued for one tree (one never laid out, say) solve it again.
constexpr size_t kMovedLimit = 1u << 16;

View* rootOf(View* v)
{
    while (v->superview())
        v = v->superview();
    return v;
}
}  // namespace

// Nothing else changed: the tree's next pass moves the constant in its kept system.
void LayoutConstraint::constantMoved()
{
    if (!installedOn_) {
        LayoutChanged();
        return;
    }
    auto& moved = rootOf(installedOn_)->layoutState().movedConstants;
    if (moved.size() < kMovedLimit) {
        moved.push_back(this);
    } else {
        moved.clear();
        LayoutChanged();
    }
    installedOn_->setNeedsLayout();
}

void LayoutFrameMoved(View* view)
{
    if (view == gApplying) {
        gApplyingMoved = true;  // the engine setting it keeps it for its next pass
        return;
    }
    View* root = rootOf(view);
    if (root == view) {
        LayoutChanged();  // the root's frame bounds the whole system
        return;
    }
    auto& moved = root->layoutState().movedFrames;
    if (moved.size() < kMovedLimit) {
        moved.push_back(view);
    } else {
        moved.clear();
        LayoutChanged();
    }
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

// ---- 2. the tree's constraint system ----

namespace {

// Asked for every constraint of every pass, at few distinct priorities.
double strengthFor(LayoutPriority p)
{
    static thread_local LayoutPriority lastPriority = -1;
    static thread_local double lastStrength = 0;
    if (p != lastPriority) {
        lastPriority = p;
        lastStrength = std::pow(2.0, p / 50.0);
    }
    return lastStrength;
}
// Each view weakly keeps its current frame, so that what the constraints leave open stays put.
constexpr double kStayStrength = 1e-3;

// A linear expression over the solver's variables. Each edge of a view or guide holds at
// most one variable, so an expression between two attributes has at most four terms.
struct Expr {
    static constexpr int kMaxTerms = 4;
    std::array<LinearSolver::Term, kMaxTerms> terms{};
    int count = 0;
    double constant = 0;

    Expr() = default;
    Expr(double c) : constant(c) {}
    static Expr var(int v)
    {
        Expr e;
        e.addTerm(v, 1);
        return e;
    }
    void addTerm(int var, double c)
    {
        for (int i = 0; i < count; ++i)
            if (terms[(size_t)i].var == var) {
                terms[(size_t)i].coeff += c;
                return;
            }
        if (count < kMaxTerms)
            terms[(size_t)count++] = {var, c};
    }
    Expr operator+(const Expr& o) const
    {
        Expr r = *this;
        for (int i = 0; i < o.count; ++i)
            r.addTerm(o.terms[(size_t)i].var, o.terms[(size_t)i].coeff);
        r.constant += o.constant;
        return r;
    }
    Expr operator*(double k) const
    {
        Expr r = *this;
        for (int i = 0; i < r.count; ++i)
            r.terms[(size_t)i].coeff *= k;
        r.constant *= k;
        return r;
    }
    Expr operator-(const Expr& o) const { return *this + o * -1.0; }
    bool sameTerms(const Expr& o) const
    {
        if (count != o.count)
            return false;
        for (int i = 0; i < count; ++i)
            if (terms[(size_t)i].var != o.terms[(size_t)i].var || terms[(size_t)i].coeff != o.terms[(size_t)i].coeff)
                return false;
        return true;
    }
};

struct Edges {
    Expr left, top, width, height;
};

// What a constraint of the system is kept under: a kit constraint, or a view's intrinsic
// size, stay or fitting target (by kind).
enum RecordKind { kConstraint, kHugWidth, kResistWidth, kHugHeight, kResistHeight, kStayLeft, kStayTop,
                  kStayWidth, kStayHeight, kFitWidth, kFitHeight, kFitMinWidth, kFitMinHeight };
bool IsStay(int kind) { return kind >= kStayLeft && kind <= kStayHeight; }
struct RecordKey {
    const void* owner;
    int kind;
    bool operator==(const RecordKey&) const = default;
};
struct RecordKeyHash {
    size_t operator()(const RecordKey& k) const
    {
        return std::hash<const void*>()(k.owner) * 31 + (size_t)k.kind;
    }
};

}  // namespace

// The system of one tree, kept between layout passes. Each pass lists what the tree asks
// for now (constraints, intrinsic sizes, the stays at the current frames), compares it with
// what the solver holds, and passes on only the differences: a moved constant of a
// preference is changed in place, anything else is removed and added again.
class LayoutEngine {
public:
    // fitting: the root's size is free and pulled toward target at the given priorities.
    void update(View* root, bool fitting = false, Size target = {}, LayoutPriority hp = 0, LayoutPriority vp = 0);
    void apply();
    // After a pass, when only constants and frames moved: the moved constants changed in
    // place, then the weak preferences of the views that moved settled at their frames, in
    // the order a full pass settles them, and the frames that change applied. False (and
    // nothing applied) when that takes a full pass: a constraint the system does not hold,
    // one refused.
    bool refresh(View* root, const std::vector<LayoutConstraint*>& constants, const std::vector<View*>& frames);
    Size fittingSize() { return {solver_.value(fitW_), solver_.value(fitH_)}; }
    // In update: views' own code (intrinsic sizes) runs then and may lay out trees.
    bool busy() const { return busy_; }

private:
    struct Record {
        Expr e;
        LayoutRelation rel = LayoutRelation::Equal;
        double strength = 0;
        bool required = false;
        bool demoted = false;  // a required constraint the solver refused, kept at 999
        LinearSolver::ConstraintId id = LinearSolver::kRefused;
        uint64_t seen = 0;
        size_t want = 0;  // its place in the last pass's wants
    };
    struct Want {
        RecordKey key;
        Record* record;  // null: new
        Expr e;
        LayoutRelation rel;
        double strength;
        bool required;
    };
    // The edges of the views of a pass (stamp); entries of earlier passes are reused, so
    // that a pass allocates nothing for the views it saw before.
    struct PassEdges {
        Edges edges;
        uint64_t stamp = 0;
    };
    struct ViewVars {
        int base;
        uint64_t seen;
        size_t index = 0;     // its place among the last pass's solved views
        uint64_t applied = 0;  // applyChanged's stamp
        uint64_t settled = 0;  // refresh's stamp of the views to settle
        // The solver's required generation at which the required constraints fixed all
        // four of its stays (none needed).
        uint64_t fixedFor = ~uint64_t{0};
        // Of the last pass: the view, its edges and its superview's (null: none).
        View* view = nullptr;
        const Edges* edges = nullptr;
        const Edges* parent = nullptr;
        // The laid-out views placed against this one (their nearest laid-out ancestor), as
        // a list through their places in the pass: the first, and each one's next (-1: none).
        int firstPlaced = -1;
        int nextPlaced = -1;
    };
    // Views of the last pass to settle or apply, by their place in it.
    using Placed = std::pair<size_t, ViewVars*>;

    void collect(View* v, View* parent, int placer);
    bool constraintExpr(LayoutConstraint& c, Expr& out);
    void settleStays(ViewVars& vv);
    void retryRefused();
    bool determined(int var);
    void applyView(ViewVars& vv);
    void applyChanged(std::vector<Placed>& views, size_t given);
    void inPassOrder(std::vector<Placed>& views, uint64_t ViewVars::*stamp);
    const Edges* edgesOf(LayoutItem* item);
    static Expr attribute(const Edges& e, LayoutAttribute a);
    void want(RecordKey key, const Expr& e, LayoutRelation rel, LayoutPriority p);
    Record* settle(const Want& w);
    bool settleStay(RecordKey key, const Expr& e);
    void addWant(RecordKey key, const Expr& e, LayoutRelation rel, double strength, bool required);
    void place(Record& r, const Want& w);
    void drop(Record& r);
    double eval(const Expr& e);
    static Rect clean(Rect r);

    View* root_ = nullptr;
    uint64_t stamp_ = 0;
    int fitW_ = -1, fitH_ = -1;
    int nextVar_ = 0;
    std::vector<int> freeBases_;  // of four variables: left, top, width, height
    std::unordered_map<View*, ViewVars> vars_;  // nodes: the pointers below stay valid
    std::vector<ViewVars*> varsOfBase_;         // by base / 4
    // The views whose frame the last apply changed, but for those whose stays the
    // required constraints fixed: the next refresh settles their stays.
    std::vector<ViewVars*> movedByPass_;
    uint64_t passGeneration_ = 0;  // the solver's required generation at the last apply
    std::vector<Placed> settling_;
    uint64_t applyStamp_ = 0;
    std::vector<int> changedVars_;
    std::vector<Placed> changedViews_;
    // By variable, while the required constraints stay as they are: 1 when they fix it.
    std::vector<uint8_t> determined_;
    uint64_t determinedFor_ = ~uint64_t{0};  // the solver's required generation
    std::vector<std::pair<Record*, LayoutConstraint*>> movedRecords_;
    std::unordered_map<RecordKey, Record, RecordKeyHash> records_;
    bool requiredDropped_ = false;
    size_t demoted_ = 0;
    size_t kept_ = 0;       // records other than stays the tree still asks for
    size_t stays_ = 0;      // stay records held
    size_t staysKept_ = 0;  // stay records this pass asks for
    bool busy_ = false;
    // Per pass.
    std::vector<View*> postOrder_;
    std::vector<ViewVars*> solved_;  // in the pass's order (ViewVars::index)
    std::unordered_map<View*, PassEdges> edges_;  // of this pass (stamp_)
    const Edges* findEdges(View* v) const;
    std::unordered_map<LayoutGuide*, Edges> guides_;
    std::vector<Want> wants_;
    LinearSolver solver_;
};

View::LayoutState::LayoutState() = default;
View::LayoutState::~LayoutState() = default;

// ---- 3. building the system from a view tree, solving and applying frames ----

void LayoutEngine::update(View* root, bool fitting, Size target, LayoutPriority hp, LayoutPriority vp)
{
    busy_ = true;
    root_ = root;
    ++stamp_;
    postOrder_.clear();
    solved_.clear();
    if (edges_.size() > 64 && edges_.size() > 2 * vars_.size() + 64) {
        for (auto it = edges_.begin(); it != edges_.end();)
            it = it->second.stamp != stamp_ - 1 ? edges_.erase(it) : std::next(it);
    }
    guides_.clear();
    wants_.clear();
    determined_.clear();
    kept_ = 0;
    staysKept_ = 0;
    requiredDropped_ = false;
    movedByPass_.clear();
    collect(root_, nullptr, -1);
    if (fitting) {
        if (fitW_ < 0) {
            fitW_ = nextVar_++;
            fitH_ = nextVar_++;
        }
        Edges& e = edges_[root_].edges;
        e.width = Expr::var(fitW_);
        e.height = Expr::var(fitH_);
        want({nullptr, kFitWidth}, e.width - Expr(target.width), LayoutRelation::Equal, hp);
        want({nullptr, kFitHeight}, e.height - Expr(target.height), LayoutRelation::Equal, vp);
        want({nullptr, kFitMinWidth}, e.width, LayoutRelation::GreaterThanOrEqual, kPriorityRequired);
        want({nullptr, kFitMinHeight}, e.height, LayoutRelation::GreaterThanOrEqual, kPriorityRequired);
    }
    // Constraints installed anywhere in the tree whose items are in the tree; a view's own
    // before its superview's, so that sizes are known before the chains that use them.
    for (View* v : postOrder_) {
        for (auto& c : v->constraints()) {
            Expr e;
            if (c->isActive() && constraintExpr(*c, e))
                want({c.get(), kConstraint}, e, c->relation(), c->priority());
        }
    }
    // Intrinsic sizes and the weak preference for the current frames.
    for (ViewVars* vv : solved_) {
        View* v = vv->view;
        const Edges& e = *vv->edges;
        Size s = v->intrinsicContentSize();
        if (s.width != kNoIntrinsicMetric) {
            want({v, kHugWidth}, e.width - Expr(s.width), LayoutRelation::LessThanOrEqual,
                 v->contentHuggingPriority(LayoutAxis::Horizontal));
            want({v, kResistWidth}, e.width - Expr(s.width), LayoutRelation::GreaterThanOrEqual,
                 v->contentCompressionResistancePriority(LayoutAxis::Horizontal));
        }
        if (s.height != kNoIntrinsicMetric) {
            want({v, kHugHeight}, e.height - Expr(s.height), LayoutRelation::LessThanOrEqual,
                 v->contentHuggingPriority(LayoutAxis::Vertical));
            want({v, kResistHeight}, e.height - Expr(s.height), LayoutRelation::GreaterThanOrEqual,
                 v->contentCompressionResistancePriority(LayoutAxis::Vertical));
        }
    }
    // What the tree no longer asks for goes first, so that a replacement never meets the
    // constraint it replaces. The stays are decided once the rest is in (below).
    for (auto it = records_.begin(); kept_ + stays_ != records_.size() && it != records_.end();) {
        if (it->second.seen != stamp_ && !IsStay(it->first.kind)) {
            drop(it->second);
            it = records_.erase(it);
        } else {
            ++it;
        }
    }
    records_.reserve(wants_.size() + 4 * solved_.size());
    for (size_t i = 0; i < wants_.size(); ++i)
        settle(wants_[i])->want = i;
    retryRefused();

    // The weak preference for the current frames, where something could still move them:
    // an edge the required equalities fix needs none (it would only cost rows).
    for (ViewVars* vv : solved_)
        settleStays(*vv);
    for (auto it = records_.begin(); stays_ != staysKept_ && it != records_.end();) {
        if (IsStay(it->first.kind) && it->second.seen != stamp_) {
            drop(it->second);
            it = records_.erase(it);
            --stays_;
        } else {
            ++it;
        }
    }

    // Views that left the tree or the constraint system give their variables back.
    for (auto it = vars_.begin(); solved_.size() != vars_.size() && it != vars_.end();) {
        if (it->second.seen != stamp_) {
            for (int i = 0; i < 4; ++i)
                solver_.releaseVariable(it->second.base + i);
            freeBases_.push_back(it->second.base);
            varsOfBase_[(size_t)it->second.base / 4] = nullptr;
            it = vars_.erase(it);
        } else {
            ++it;
        }
    }
    busy_ = false;
}

void LayoutEngine::want(RecordKey key, const Expr& e, LayoutRelation rel, LayoutPriority p)
{
    addWant(key, e, rel, strengthFor(std::min(p, 999.0f)), p >= kPriorityRequired);
}

// The constraint as an expression over this pass's edges (`expr rel 0`); false when an
// item is not in the tree.
bool LayoutEngine::constraintExpr(LayoutConstraint& c, Expr& out)
{
    auto e1 = edgesOf(c.firstItem());
    if (!e1)
        return false;
    Expr lhs = attribute(*e1, c.firstAttribute());
    Expr rhs(c.constant());
    if (c.secondItem()) {
        auto e2 = edgesOf(c.secondItem());
        if (!e2)
            return false;
        rhs = attribute(*e2, c.secondAttribute()) * c.multiplier() + Expr(c.constant());
    }
    out = lhs - rhs;
    return true;
}

// A required constraint refused earlier may fit now that one went or moved.
void LayoutEngine::retryRefused()
{
    if (demoted_ > 0 && requiredDropped_) {
        for (Want& w : wants_) {
            Record& r = records_[w.key];
            if (r.demoted) {
                drop(r);
                place(r, w);
            }
        }
    }
    for (size_t i = 0; i < demoted_; ++i)
        DebugLog("[Error]: ui: unable to satisfy all required constraints; one is kept at priority 999\n");
}

// An edge the required constraints fix (they do as long as those stay as they are).
bool LayoutEngine::determined(int var)
{
    if (determinedFor_ != solver_.requiredGeneration()) {
        determinedFor_ = solver_.requiredGeneration();
        determined_.clear();
    }
    if ((size_t)var >= determined_.size())
        determined_.resize((size_t)var + 1, 2);
    uint8_t& d = determined_[(size_t)var];
    if (d == 2)
        d = solver_.isDetermined(var) ? 1 : 0;
    return d == 1;
}

// A view whose four stays the required constraints fix is not looked at again (nor its
// layer read) until a required constraint comes or goes.
void LayoutEngine::settleStays(ViewVars& vv)
{
    const uint64_t generation = solver_.requiredGeneration();
    if (vv.fixedFor == generation)
        return;
    View* v = vv.view;
    const Edges& e = *vv.edges;
    const Edges* parent = vv.parent;
    Rect f = v->layer().frame();
    Expr pl = parent ? parent->left : Expr(0), pt = parent ? parent->top : Expr(0);
    bool fixed = settleStay({v, kStayLeft}, e.left - (pl + Expr(f.x())));
    fixed &= settleStay({v, kStayTop}, e.top - (pt + Expr(f.y())));
    fixed &= settleStay({v, kStayWidth}, e.width - Expr(f.width()));
    fixed &= settleStay({v, kStayHeight}, e.height - Expr(f.height()));
    vv.fixedFor = fixed ? generation : ~uint64_t{0};
}

// Brings the solver's constraint of a want to what the want asks: unchanged, a constant
// moved in place, or replaced.
LayoutEngine::Record* LayoutEngine::settle(const Want& w)
{
    Record* r = w.record;
    if (!r) {
        r = &records_[w.key];
        r->seen = stamp_;
        place(*r, w);
        return r;
    }
    if (r->e.sameTerms(w.e) && r->rel == w.rel && r->strength == w.strength && r->required == w.required &&
        !r->demoted) {
        if (r->e.constant == w.e.constant)
            return r;
        if (solver_.setConstant(r->id, w.e.constant)) {
            r->e.constant = w.e.constant;
            if (r->required)
                requiredDropped_ = true;  // moved: a refused one may fit now
            return r;
        }
    }
    drop(*r);
    place(*r, w);
    return r;
}

bool LayoutEngine::refresh(View* root, const std::vector<LayoutConstraint*>& constants, const std::vector<View*>& frames)
{
    if (root != root_ || demoted_ > 0)
        return false;
    movedRecords_.clear();
    for (LayoutConstraint* c : constants) {
        if (!c->isActive())
            continue;  // gone since: that changed the generation
        auto it = records_.find({c, kConstraint});
        if (it == records_.end() || it->second.want >= wants_.size() || wants_[it->second.want].key.owner != c)
            return false;
        movedRecords_.push_back({&it->second, c});
    }
    std::sort(movedRecords_.begin(), movedRecords_.end(),
              [](const auto& a, const auto& b) { return a.first->want < b.first->want; });
    movedRecords_.erase(std::unique(movedRecords_.begin(), movedRecords_.end()), movedRecords_.end());
    busy_ = true;
    requiredDropped_ = false;
    for (auto& [record, c] : movedRecords_) {
        Want& w = wants_[record->want];
        if (!constraintExpr(*c, w.e)) {
            busy_ = false;
            return false;
        }
        w.record = record;
        settle(w);
    }
    retryRefused();
    // The views their owner moved since: their frames are applied again.
    changedViews_.clear();
    ++applyStamp_;
    for (View* v : frames) {
        auto it = vars_.find(v);
        if (it == vars_.end() || it->second.seen != stamp_ || it->second.applied == applyStamp_)
            continue;
        it->second.applied = applyStamp_;
        changedViews_.push_back({it->second.index, &it->second});
    }
    inPassOrder(changedViews_, &ViewVars::applied);
    // Their stays, and those of the views the last pass moved, settle at the new frames in
    // the order of the pass. That pass left out the views the required constraints fix
    // (see applyView); when a required constraint changed since, every view is settled.
    if (solver_.requiredGeneration() != passGeneration_) {
        for (ViewVars* vv : solved_)
            settleStays(*vv);
    } else {
        settling_.clear();
        auto add = [&](ViewVars& vv) {
            if (vv.seen != stamp_ || vv.settled == applyStamp_)
                return;
            vv.settled = applyStamp_;
            settling_.push_back({vv.index, &vv});
        };
        for (const Placed& p : changedViews_)
            add(*p.second);
        for (ViewVars* vv : movedByPass_)
            add(*vv);
        inPassOrder(settling_, &ViewVars::settled);
        for (const Placed& p : settling_)
            settleStays(*p.second);
    }
    movedByPass_.clear();
    busy_ = false;
    applyChanged(changedViews_, changedViews_.size());
    return true;
}

// True when the required constraints fix the edge (no stay is needed).
bool LayoutEngine::settleStay(RecordKey key, const Expr& e)
{
    bool fixed = true;
    for (int i = 0; i < e.count && fixed; ++i)
        fixed = determined(e.terms[(size_t)i].var);
    if (fixed)
        return true;  // a record of an earlier pass goes with the unseen ones
    auto it = records_.find(key);
    Want w{key, nullptr, e, LayoutRelation::Equal, kStayStrength, false};
    if (it != records_.end()) {
        w.record = &it->second;
        it->second.seen = stamp_;
    } else {
        ++stays_;
    }
    ++staysKept_;
    settle(w);
    return false;
}

// A want of this pass; the record of the last pass under the same key is kept.
void LayoutEngine::addWant(RecordKey key, const Expr& e, LayoutRelation rel, double strength, bool required)
{
    auto it = records_.find(key);
    Record* r = nullptr;
    if (it != records_.end()) {
        r = &it->second;
        r->seen = stamp_;
        ++kept_;
    }
    wants_.push_back({key, r, e, rel, strength, required});
}

void LayoutEngine::place(Record& r, const Want& w)
{
    r.e = w.e;
    r.rel = w.rel;
    r.strength = w.strength;
    r.required = w.required;
    r.demoted = false;
    r.id = solver_.add(w.e.terms.data(), (size_t)w.e.count, w.e.constant, w.rel, w.strength, w.required);
    if (r.id == LinearSolver::kRefused) {
        r.demoted = true;
        ++demoted_;
        r.id = solver_.add(w.e.terms.data(), (size_t)w.e.count, w.e.constant, w.rel, strengthFor(999), false);
    }
}

void LayoutEngine::drop(Record& r)
{
    if (r.required && !r.demoted)
        requiredDropped_ = true;
    if (r.demoted)
        --demoted_;
    r.demoted = false;
    solver_.remove(r.id);
    r.id = LinearSolver::kRefused;
}

void LayoutEngine::applyView(ViewVars& vv)
{
    // A laid-out view's edges are its four variables.
    const int b = vv.base;
    double l = solver_.value(b), t = solver_.value(b + 1), w = solver_.value(b + 2), h = solver_.value(b + 3);
    const Edges* parent = vv.parent;
    double pl = parent ? eval(parent->left) : 0, pt = parent ? eval(parent->top) : 0;
    Rect f{l - pl, t - pt, std::max(0.0, w), std::max(0.0, h)};
    View* const outer = gApplying;
    gApplying = vv.view;
    gApplyingMoved = false;
    vv.view->setFrame(clean(f));
    // A view whose stays the required constraints fix needs no settling at its new frame.
    if (gApplyingMoved && vv.fixedFor != solver_.requiredGeneration())
        movedByPass_.push_back(&vv);
    gApplying = outer;
}

void LayoutEngine::apply()
{
    solver_.takeChanged(changedVars_);
    for (ViewVars* vv : solved_)
        applyView(*vv);
    passGeneration_ = solver_.requiredGeneration();
}

// Sorts views by their place in the pass: when many are given, one walk of the pass's
// views picks them (their stamp at applyStamp_) in order for less than a sort costs.
void LayoutEngine::inPassOrder(std::vector<Placed>& views, uint64_t ViewVars::*stamp)
{
    if (std::is_sorted(views.begin(), views.end()))
        return;
    if (views.size() * 16 < solved_.size()) {
        std::sort(views.begin(), views.end());
        return;
    }
    views.clear();
    for (ViewVars* vv : solved_)
        if (vv->*stamp == applyStamp_)
            views.push_back({vv->index, vv});
}

// The frames of the views whose variables the solver changed, of their laid-out
// subviews (placed against them), and of the first `given` views (moved by their owner,
// stamped with applyStamp_ by refresh), in the pass's order.
void LayoutEngine::applyChanged(std::vector<Placed>& views, size_t given)
{
    if (!solver_.takeChanged(changedVars_)) {
        apply();
        return;
    }
    views.resize(given);
    auto add = [&](ViewVars& vv) {
        if (vv.seen != stamp_ || vv.applied == applyStamp_)
            return;
        vv.applied = applyStamp_;
        views.push_back({vv.index, &vv});
    };
    for (int var : changedVars_) {
        const size_t slot = (size_t)var / 4;
        if (slot < varsOfBase_.size() && varsOfBase_[slot])
            add(*varsOfBase_[slot]);
    }
    // Placed against a view that moved: its laid-out subviews, also those under subviews
    // that keep their own frames.
    for (size_t i = given, n = views.size(); i < n; ++i)
        for (int p = views[i].second->firstPlaced; p >= 0; p = solved_[(size_t)p]->nextPlaced)
            add(*solved_[(size_t)p]);
    inPassOrder(views, &ViewVars::applied);
    for (const Placed& p : views)
        applyView(*p.second);
    passGeneration_ = solver_.requiredGeneration();
}

Rect LayoutEngine::clean(Rect r)
{
    auto c = [](double v) {
        // Most edges are whole millionths already (whole points): no rounding call for those.
        double m = v * 1e6;
        if (!(std::fabs(m) < 9e15 && m == (double)(int64_t)m))
            m = std::round(m);
        double q = m / 1e6;
        return q == 0 ? 0.0 : q;
    };
    return {c(r.x()), c(r.y()), c(r.width()), c(r.height())};
}

const Edges* LayoutEngine::findEdges(View* v) const
{
    auto it = edges_.find(v);
    return it != edges_.end() && it->second.stamp == stamp_ ? &it->second.edges : nullptr;
}

// placer: the place in the pass of v's nearest laid-out ancestor (-1: none).
void LayoutEngine::collect(View* v, View* parent, int placer)
{
    // A view laid out as a root before it was added keeps no system of its own.
    if (parent) {
        auto& own = v->layoutState().engine;
        if (own && !own->busy())
            own.reset();
    }
    Edges e;
    Rect f = v->layer().frame();
    Expr pl = parent ? edges_[parent].edges.left : Expr(0);
    Expr pt = parent ? edges_[parent].edges.top : Expr(0);
    ViewVars* laid = nullptr;
    if (v == root_ || v->translatesAutoresizingMaskIntoConstraints()) {
        e.left = pl + Expr(v == root_ ? 0 : f.x());
        e.top = pt + Expr(v == root_ ? 0 : f.y());
        e.width = Expr(f.width());
        e.height = Expr(f.height());
    } else {
        auto [it, fresh] = vars_.try_emplace(v, ViewVars{0, stamp_});
        if (fresh) {
            if (!freeBases_.empty()) {
                it->second.base = freeBases_.back();
                freeBases_.pop_back();
            } else {
                it->second.base = nextVar_;
                nextVar_ += 4;
            }
        }
        laid = &it->second;
        laid->seen = stamp_;
        laid->index = solved_.size();
        laid->view = v;
        laid->fixedFor = ~uint64_t{0};
        laid->firstPlaced = -1;
        laid->nextPlaced = -1;
        if (placer >= 0) {
            ViewVars& above = *solved_[(size_t)placer];
            laid->nextPlaced = above.firstPlaced;
            above.firstPlaced = (int)laid->index;
        }
        int b = laid->base;
        if (varsOfBase_.size() <= (size_t)b / 4)
            varsOfBase_.resize((size_t)b / 4 + 1, nullptr);
        varsOfBase_[(size_t)b / 4] = laid;
        e.left = Expr::var(b);
        e.top = Expr::var(b + 1);
        e.width = Expr::var(b + 2);
        e.height = Expr::var(b + 3);
        placer = (int)laid->index;
        solved_.push_back(laid);
    }
    PassEdges& slot = edges_[v];
    slot.edges = e;
    slot.stamp = stamp_;
    if (laid) {
        laid->edges = &slot.edges;
        laid->parent = parent ? findEdges(parent) : nullptr;
    }
    for (auto& s : v->subviews())
        collect(s.get(), v, placer);
    postOrder_.push_back(v);
}

const Edges* LayoutEngine::edgesOf(LayoutItem* item)
{
    if (!item)
        return nullptr;
    View* owner = item->owningView();
    const Edges* found = findEdges(owner);
    if (!found)
        return nullptr;
    if (item == static_cast<LayoutItem*>(owner))
        return found;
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
    const Edges& o = *found;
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

Expr LayoutEngine::attribute(const Edges& e, LayoutAttribute a)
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

double LayoutEngine::eval(const Expr& e)
{
    double v = e.constant;
    for (int i = 0; i < e.count; ++i)
        v += e.terms[(size_t)i].coeff * solver_.value(e.terms[(size_t)i].var);
    return v;
}

namespace {

View* topmost(View* v)
{
    while (v->superview())
        v = v->superview();
    return v;
}

// Descends only into the subviews that asked for layout or have one below that did (the
// view keeps their list, so the others are not looked at). One asking while its siblings
// are laid out marks this view again, for the tree's next pass.
// The views still to visit are kept on one stack for the whole pass.
bool runLayoutPass(View* v, std::vector<std::shared_ptr<View>>& stack)
{
    bool ran = false;
    if (v->needsLayout()) {
        v->layoutSubviewsPass();
        ran = true;
    }
    if (v->needsLayoutBelow()) {
        const size_t from = stack.size();
        v->takeSubviewsNeedingLayout(stack);
        for (size_t i = from; i < stack.size(); ++i) {
            View* s = stack[i].get();
            ran |= runLayoutPass(s, stack);
        }
        stack.resize(from);
    }
    return ran;
}

}  // namespace

void ResetLayoutEngine(View* root)
{
    if (!root)
        return;
    root->layoutState().engine.reset();
    root->layoutState().solvedGeneration = 0;
}

void LayoutTree(View* any)
{
    if (!any)
        return;
    View* root = topmost(any);
    auto keep = root->weak_from_this().lock();
    for (int iteration = 0; iteration < 8; ++iteration) {
        bool solved = false;
        View::LayoutState& state = root->layoutState();
        if (state.engine && state.engine->busy())
            return;  // asked again from inside its own pass
        if (state.solvedGeneration != gGeneration || !state.movedConstants.empty()) {
            // Only constants moved since the last pass: the kept system takes those (with the
            // frames that moved since) and applies what changes; else a full pass.
            const std::vector<LayoutConstraint*> constants = std::move(state.movedConstants);
            const std::vector<View*> frames = std::move(state.movedFrames);
            state.movedConstants.clear();
            state.movedFrames.clear();
            const bool onlyConstants = state.solvedGeneration == gGeneration;
            state.solvedGeneration = gGeneration;
            if (!state.engine)
                state.engine = std::make_unique<LayoutEngine>();
            if (!onlyConstants || !state.engine->refresh(root, constants, frames)) {
                state.engine->update(root);
                state.engine->apply();
            }
            solved = true;
        }
        std::vector<std::shared_ptr<View>> stack;
        bool ran = runLayoutPass(root, stack);
        if (!ran && !solved && root->layoutState().solvedGeneration == gGeneration)
            break;
        if (!ran && root->layoutState().solvedGeneration == gGeneration)
            break;
    }
    // Asked from inside a pass that took this view's branch before it asked (a view laid out
    // again once the window's scale changed, resized by its superview's layout): the tree's
    // pass does not reach it, so it is laid out here.
    if (any != root && (any->needsLayout() || any->needsLayoutBelow())) {
        std::vector<std::shared_ptr<View>> stack;
        runLayoutPass(any, stack);
    }
}

Size View::systemLayoutSizeFitting(Size target, LayoutPriority hp, LayoutPriority vp)
{
    // A one-off system: the subtree is solved as if it were a root of free size.
    LayoutEngine engine;
    engine.update(this, true, target, hp, vp);
    return engine.fittingSize();
}

}  // namespace ui
