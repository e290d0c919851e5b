// The incremental simplex solver.
//   1. rows: sparse sorted cells
//   2. symbols, the row store and its column index
//   3. adding a constraint (subject choice, the artificial-variable fallback)
//   4. removing a constraint, moving a constant, edit variables
//   5. primal and dual optimization
//
// The tableau is in basic form: each basic symbol has a row (its value as a constant plus
// nonbasic symbols) and appears in no other row. The column index lists, for every symbol,
// the rows that hold it, so a pivot or a moved constant visits those rows only. Ties in
// the pivot rules go to the lowest symbol, which keeps solves repeatable.

#include "platform/ui/LayoutSolver.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace ui {

namespace {
constexpr double kEps = 1.0e-8;
bool nearZero(double v) { return std::fabs(v) < kEps; }
}  // namespace

// ---- 1. rows ----

double LinearSolver::Row::coefficientFor(int s) const
{
    auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& c, int v) { return c.sym < v; });
    return it != cells.end() && it->sym == s ? it->coeff : 0.0;
}

void LinearSolver::Row::insert(int s, double c)
{
    auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& x, int v) { return x.sym < v; });
    if (it != cells.end() && it->sym == s) {
        it->coeff += c;
        if (nearZero(it->coeff))
            cells.erase(it);
    } else if (!nearZero(c)) {
        cells.insert(it, Cell{s, c});
    }
}

void LinearSolver::Row::erase(int s)
{
    auto it = std::lower_bound(cells.begin(), cells.end(), s, [](const Cell& c, int v) { return c.sym < v; });
    if (it != cells.end() && it->sym == s)
        cells.erase(it);
}

void LinearSolver::Row::solveFor(int s)
{
    double k = -1.0 / coefficientFor(s);
    erase(s);
    constant *= k;
    for (auto& c : cells)
        c.coeff *= k;
}

void LinearSolver::Row::solveFor(int lhs, int rhs)
{
    insert(lhs, -1.0);
    solveFor(rhs);
}

void LinearSolver::Row::reverseSign()
{
    constant = -constant;
    for (auto& c : cells)
        c.coeff = -c.coeff;
}

void LinearSolver::Objective::mark(int s, bool isNegative)
{
    if ((size_t)s >= negative.size())
        negative.resize((size_t)s + 1, 0);
    if (isNegative && !negative[(size_t)s]) {
        negative[(size_t)s] = 1;
        heap.push_back(s);
        std::push_heap(heap.begin(), heap.end(), std::greater<int>());
    } else if (!isNegative) {
        negative[(size_t)s] = 0;
    }
}

int LinearSolver::Objective::lowestNegative()
{
    while (!heap.empty() && !negative[(size_t)heap.front()]) {
        std::pop_heap(heap.begin(), heap.end(), std::greater<int>());
        heap.pop_back();
    }
    return heap.empty() ? -1 : heap.front();
}

void LinearSolver::Objective::insert(int s, double c)
{
    if ((size_t)s >= coeffs.size())
        coeffs.resize((size_t)s + 1, 0.0);
    double& v = coeffs[(size_t)s];
    v += c;
    if (nearZero(v))
        v = 0;
    mark(s, v < 0 && (*types)[(size_t)s] != SymType::Dummy);
}

void LinearSolver::Objective::erase(int s)
{
    if ((size_t)s < coeffs.size())
        coeffs[(size_t)s] = 0;
    mark(s, false);
}

void LinearSolver::Objective::add(const Row& row, double k)
{
    constant += row.constant * k;
    for (const Cell& c : row.cells)
        insert(c.sym, c.coeff * k);
}

// ---- 2. symbols and the row store ----

LinearSolver::LinearSolver() { objective_.types = &types_; }
LinearSolver::~LinearSolver() = default;

int LinearSolver::newSym(SymType t)
{
    if (!freeSyms_.empty()) {
        int s = freeSyms_.back();
        freeSyms_.pop_back();
        types_[(size_t)s] = t;
        return s;
    }
    types_.push_back(t);
    symVars_.push_back(-1);
    rows_.emplace_back();
    basic_.push_back(0);
    cols_.emplace_back();
    colLive_.push_back(0);
    colMark_.push_back(0);
    return (int)types_.size() - 1;
}

// A symbol no constraint uses any more; rounding may have left traces of it in rows.
void LinearSolver::freeSym(int s)
{
    if (s < 0 || types_[(size_t)s] == SymType::Free)
        return;
    if (isBasic(s))
        takeRow(s);
    for (int r : cols_[(size_t)s])
        rows_[(size_t)r].erase(s);
    cols_[(size_t)s].clear();
    colLive_[(size_t)s] = 0;
    objective_.erase(s);
    types_[(size_t)s] = SymType::Free;
    if (int var = symVars_[(size_t)s]; var >= 0) {
        if (varSyms_[(size_t)var] == s)
            varSyms_[(size_t)var] = -1;
        symVars_[(size_t)s] = -1;
    }
    freeSyms_.push_back(s);
}

int LinearSolver::symFor(int var)
{
    if ((size_t)var >= varSyms_.size())
        varSyms_.resize((size_t)var + 1, -1);
    int& s = varSyms_[(size_t)var];
    if (s < 0) {
        s = newSym(SymType::External);
        symVars_[(size_t)s] = var;
    }
    return s;
}

void LinearSolver::setRow(int s, Row&& row)
{
    for (const Cell& c : row.cells)
        colAdd(c.sym, s);
    rows_[(size_t)s] = std::move(row);
    basic_[(size_t)s] = 1;
    touch(s);
}

LinearSolver::Row LinearSolver::takeRow(int s)
{
    Row row = std::move(rows_[(size_t)s]);
    rows_[(size_t)s] = Row{};
    basic_[(size_t)s] = 0;
    touch(s);
    for (const Cell& c : row.cells)
        colDrop(c.sym);
    return row;
}

void LinearSolver::colAdd(int s, int row)
{
    cols_[(size_t)s].push_back(row);
    ++colLive_[(size_t)s];
}

// A row let go of s; its entry stays in the column until the column is cleaned. Finding it
// would cost a walk of the column, which for a symbol of a long chain holds most rows.
void LinearSolver::colDrop(int s)
{
    int& live = colLive_[(size_t)s];
    if (live > 0)
        --live;
    const auto& col = cols_[(size_t)s];
    if (col.size() > 32 && col.size() > 2 * (size_t)live)
        column(s);
}

// The exact column of s: stale and repeated entries dropped.
const std::vector<int>& LinearSolver::column(int s)
{
    auto& col = cols_[(size_t)s];
    if (++colStamp_ == 0) {
        std::fill(colMark_.begin(), colMark_.end(), 0);
        colStamp_ = 1;
    }
    size_t kept = 0;
    for (int r : col) {
        if (!isBasic(r) || colMark_[(size_t)r] == colStamp_ || rows_[(size_t)r].coefficientFor(s) == 0)
            continue;
        colMark_[(size_t)r] = colStamp_;
        col[kept++] = r;
    }
    col.resize(kept);
    colLive_[(size_t)s] = (int)kept;
    return col;
}

// into += k * from, in one pass over both sorted rows; reports symbols that enter or
// leave `into`.
template <class Added, class Dropped>
void LinearSolver::merge(Row& into, const Row& from, double k, Added added, Dropped dropped)
{
    into.constant += from.constant * k;
    scratch_.clear();
    auto a = into.cells.begin(), ae = into.cells.end();
    auto b = from.cells.begin(), be = from.cells.end();
    while (a != ae || b != be) {
        if (b == be || (a != ae && a->sym < b->sym)) {
            scratch_.push_back(*a++);
        } else if (a == ae || b->sym < a->sym) {
            double v = b->coeff * k;
            if (!nearZero(v)) {
                scratch_.push_back({b->sym, v});
                added(b->sym);
            }
            ++b;
        } else {
            double v = a->coeff + b->coeff * k;
            if (nearZero(v))
                dropped(a->sym);
            else
                scratch_.push_back({a->sym, v});
            ++a;
            ++b;
        }
    }
    into.cells.swap(scratch_);
}

void LinearSolver::addInto(Row& into, const Row& from, double k)
{
    merge(into, from, k, [](int) {}, [](int) {});
}

void LinearSolver::mergeIntoRow(int rowSym, const Row& from, double k)
{
    touch(rowSym);
    merge(
        rows_[(size_t)rowSym], from, k, [&](int s) { colAdd(s, rowSym); }, [&](int s) { colDrop(s); });
}

// Replaces symbol s by its row everywhere (s has just become basic).
void LinearSolver::substitute(int s, const Row& row)
{
    std::vector<int> holders;
    holders.swap(cols_[(size_t)s]);
    colLive_[(size_t)s] = 0;
    for (int r : holders) {
        if (!isBasic(r))
            continue;  // a stale entry
        Row& target = rows_[(size_t)r];
        double c = target.coefficientFor(s);
        if (c == 0)
            continue;  // stale, or a repeat of a row done already
        target.erase(s);
        mergeIntoRow(r, row, c);
        if (restricted(r) && target.constant < 0)
            infeasible_.push_back(r);
    }
    holders.clear();
    if (cols_[(size_t)s].empty())
        cols_[(size_t)s].swap(holders);  // keep the capacity
    if (double c = objective_.coefficientFor(s); c != 0) {
        objective_.erase(s);
        objective_.add(row, c);
    }
    if (artificial_) {
        if (double c = artificial_->coefficientFor(s); c != 0) {
            artificial_->erase(s);
            addInto(*artificial_, row, c);
        }
    }
}

void LinearSolver::pivot(int leaving, int entering)
{
    Row row = takeRow(leaving);
    row.solveFor(leaving, entering);
    substitute(entering, row);
    setRow(entering, std::move(row));
}

// ---- 3. adding ----

// The constraint's row in the nonbasic symbols, with its own slack and error symbols. A
// required equality has none unless it is movable: then a dummy.
LinearSolver::Row LinearSolver::createRow(Constraint& c)
{
    Row row;
    row.constant = c.constant;
    for (const Term& t : c.terms) {
        if (nearZero(t.coeff))
            continue;
        int s = symFor(t.var);
        if (isBasic(s))
            addInto(row, rows_[(size_t)s], t.coeff);
        else
            row.insert(s, t.coeff);
    }
    c.marker = c.other = -1;
    const double strength = c.strength;
    if (c.rel != LayoutRelation::Equal) {
        double coeff = c.rel == LayoutRelation::LessThanOrEqual ? 1.0 : -1.0;
        c.marker = newSym(SymType::Slack);
        c.markerCoeff = coeff;
        row.insert(c.marker, coeff);
        if (!c.required) {
            c.other = newSym(SymType::Error);
            c.otherCoeff = -coeff;
            row.insert(c.other, -coeff);
            objective_.insert(c.other, strength);
        }
    } else if (!c.required) {
        c.marker = newSym(SymType::Error);
        c.other = newSym(SymType::Error);
        c.markerCoeff = -1;
        c.otherCoeff = 1;
        row.insert(c.marker, -1.0);
        row.insert(c.other, 1.0);
        objective_.insert(c.marker, strength);
        objective_.insert(c.other, strength);
    } else if (c.movable) {
        c.marker = newSym(SymType::Dummy);
        c.markerCoeff = 1;
        row.insert(c.marker, 1.0);
    }
    if (row.constant < 0)
        row.reverseSign();
    return row;
}

int LinearSolver::chooseSubject(const Row& row, const Constraint& c) const
{
    for (const Cell& cell : row.cells)
        if (types_[(size_t)cell.sym] == SymType::External)
            return cell.sym;
    if (c.marker >= 0 && restricted(c.marker) && row.coefficientFor(c.marker) < 0)
        return c.marker;
    if (c.other >= 0 && restricted(c.other) && row.coefficientFor(c.other) < 0)
        return c.other;
    return -1;
}

// Puts a constraint into the tableau; false (and the tableau as it was) for a required one
// the required constraints there exclude.
bool LinearSolver::insert(Constraint& c)
{
    Row row = createRow(c);
    c.inTableau = true;
    int subject = chooseSubject(row, c);
    bool ok = true;
    const bool allDummies = std::all_of(row.cells.begin(), row.cells.end(),
                                        [&](const Cell& x) { return types_[(size_t)x.sym] == SymType::Dummy; });
    if (subject < 0 && allDummies) {
        // Redundant with what is there, or in conflict with it. A redundant one keeps a
        // dummy as its row's subject: when what implies it goes, or moves in place, the
        // dummy's row is what still holds it (or shows the conflict).
        ok = nearZero(row.constant);
        if (ok) {
            if (c.marker < 0) {
                c.movable = true;
                c.marker = newSym(SymType::Dummy);
                c.markerCoeff = 1;
                row.insert(c.marker, 1.0);
            }
            row.solveFor(c.marker);
            substitute(c.marker, row);
            setRow(c.marker, std::move(row));
        } else {
            c.inTableau = false;
        }
    } else if (subject < 0) {
        ok = addWithArtificial(std::move(row));
    } else {
        row.solveFor(subject);
        substitute(subject, row);
        setRow(subject, std::move(row));
    }
    if (!ok) {
        // Required only (preferences always fit): its symbols never reached another row.
        freeSym(c.marker);
        freeSym(c.other);
        c.marker = c.other = -1;
        c.inTableau = false;
    }
    optimize(objective_);
    infeasible_.clear();
    return ok;
}

LinearSolver::ConstraintId LinearSolver::add(const Term* terms, size_t count, double constant, LayoutRelation rel,
                                             double strength, bool required)
{
    ensureBuilt();
    if (required)
        ++requiredGeneration_;
    Constraint c;
    c.terms.assign(terms, terms + count);
    c.rel = rel;
    c.strength = strength;
    c.required = required;
    c.constant = constant;
    if (!insert(c))
        return kRefused;
    c.live = true;
    c.order = nextOrder_++;
    ++constraintCount_;
    ConstraintId id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        constraints_[(size_t)id] = std::move(c);
    } else {
        id = (ConstraintId)constraints_.size();
        constraints_.push_back(std::move(c));
    }
    return id;
}

// The tableau made again from the live constraints in the order they came, as a solver
// built from scratch with them would be. False when a required one no longer fits (it is
// then left out).
bool LinearSolver::rebuild()
{
    dirty_ = false;
    ++requiredGeneration_;
    touchedAll_ = true;
    touched_.clear();
    types_.clear();
    symVars_.clear();
    rows_.clear();
    basic_.clear();
    cols_.clear();
    colLive_.clear();
    colMark_.clear();
    colStamp_ = 0;
    freeSyms_.clear();
    std::fill(varSyms_.begin(), varSyms_.end(), -1);
    objective_ = Objective{};
    objective_.types = &types_;
    infeasible_.clear();
    artificial_ = nullptr;
    std::vector<ConstraintId> order;
    for (size_t i = 0; i < constraints_.size(); ++i)
        if (constraints_[i].live)
            order.push_back((ConstraintId)i);
    std::sort(order.begin(), order.end(),
              [&](ConstraintId a, ConstraintId b) { return constraints_[(size_t)a].order < constraints_[(size_t)b].order; });
    bool all = true;
    for (ConstraintId id : order)
        all = insert(constraints_[(size_t)id]) && all;
    return all;
}

void LinearSolver::ensureBuilt()
{
    if (dirty_)
        rebuild();
}

// Finds a feasible basis with the new row through an artificial variable; false when the
// row cannot be brought to zero (the required constraints conflict). On failure the
// artificial row never left the basis, so dropping it restores the system.
bool LinearSolver::addWithArtificial(Row&& row)
{
    int art = newSym(SymType::Slack);
    Row objective = row;
    setRow(art, std::move(row));
    artificial_ = &objective;
    optimize(objective);
    artificial_ = nullptr;
    bool success = nearZero(objective.constant);
    if (isBasic(art)) {
        Row r = takeRow(art);
        if (success && !r.cells.empty()) {
            int entering = -1;
            for (const Cell& cell : r.cells)
                if (restricted(cell.sym)) {
                    entering = cell.sym;
                    break;
                }
            if (entering < 0) {
                success = false;
            } else {
                r.solveFor(art, entering);
                substitute(entering, r);
                setRow(entering, std::move(r));
            }
        }
    }
    freeSym(art);
    return success;
}

// ---- 4. removing, moving constants, edit variables ----

void LinearSolver::removeErrorEffect(int err, double strength)
{
    if (err < 0 || types_[(size_t)err] != SymType::Error)
        return;
    if (isBasic(err))
        objective_.add(rows_[(size_t)err], -strength);
    else
        objective_.insert(err, -strength);
}

// The row to pivot a nonbasic marker into, keeping the restricted rows feasible.
int LinearSolver::markerLeavingRow(int marker)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    double r1 = kMax, r2 = kMax;
    int first = -1, second = -1, third = -1;
    auto better = [](double r, int s, double best, int bestSym) { return r < best || (r == best && s < bestSym); };
    for (int s : column(marker)) {
        const Row& row = rows_[(size_t)s];
        double c = row.coefficientFor(marker);
        if (c == 0)
            continue;
        if (types_[(size_t)s] == SymType::External) {
            if (third < 0 || s < third)
                third = s;
        } else if (c < 0) {
            double r = -row.constant / c;
            if (better(r, s, r1, first)) {
                r1 = r;
                first = s;
            }
        } else {
            double r = row.constant / c;
            if (better(r, s, r2, second)) {
                r2 = r;
                second = s;
            }
        }
    }
    return first >= 0 ? first : second >= 0 ? second : third;
}

void LinearSolver::remove(ConstraintId id)
{
    if (id < 0 || (size_t)id >= constraints_.size() || !constraints_[(size_t)id].live)
        return;
    Constraint c = std::move(constraints_[(size_t)id]);
    constraints_[(size_t)id] = Constraint{};
    freeIds_.push_back(id);
    --constraintCount_;
    if (c.required)
        ++requiredGeneration_;
    if (dirty_ || !c.inTableau)
        return;  // the next rebuild leaves it out
    if (c.required && c.rel == LayoutRelation::Equal && c.marker < 0) {
        // Its row was substituted into those that came after it, with nothing to mark it
        // there: the tableau is made again, at the next use.
        dirty_ = true;
        return;
    }
    removeErrorEffect(c.marker, c.strength);
    removeErrorEffect(c.other, c.strength);
    if (isBasic(c.marker)) {
        takeRow(c.marker);
    } else {
        int leaving = markerLeavingRow(c.marker);
        if (leaving >= 0) {
            Row row = takeRow(leaving);
            row.solveFor(leaving, c.marker);
            substitute(c.marker, row);
        }
    }
    freeSym(c.marker);
    freeSym(c.other);
    optimize(objective_);
    infeasible_.clear();
}

// The constraint's own symbol `sym` (coefficient a in its first row) takes up a change d
// of the constant: the tableau stays true with sym + d/a in place of sym.
void LinearSolver::shift(int sym, double amount)
{
    if (isBasic(sym)) {
        Row& row = rows_[(size_t)sym];
        touch(sym);
        shifted_.push_back({sym, row.constant});
        row.constant -= amount;
        if (restricted(sym) && row.constant < 0)
            infeasible_.push_back(sym);
        return;
    }
    for (int r : column(sym)) {
        Row& row = rows_[(size_t)r];
        touch(r);
        shifted_.push_back({r, row.constant});
        row.constant += row.coefficientFor(sym) * amount;
        if (restricted(r) && row.constant < 0)
            infeasible_.push_back(r);
    }
    objective_.constant += objective_.coefficientFor(sym) * amount;
}

bool LinearSolver::setConstant(ConstraintId id, double constant)
{
    if (id < 0 || (size_t)id >= constraints_.size() || !constraints_[(size_t)id].live)
        return false;
    ensureBuilt();
    Constraint& c = constraints_[(size_t)id];
    double delta = constant - c.constant;
    if (delta == 0)
        return true;
    if (c.required && c.rel == LayoutRelation::Equal && c.marker < 0) {
        // No symbol of its own takes the change: the tableau is made again with the new
        // constant (and with the old one when the new one does not fit), the constraint
        // now with a dummy for the next move.
        const double old = c.constant;
        c.constant = constant;
        c.movable = true;
        if (rebuild())
            return true;
        c.constant = old;
        rebuild();
        return false;
    }
    if (!c.required) {
        c.constant = constant;
        // Either of the constraint's error or slack symbols can take the change; a basic one
        // costs a single row.
        if (!isBasic(c.marker) && isBasic(c.other))
            shift(c.other, delta / c.otherCoeff);
        else
            shift(c.marker, delta / c.markerCoeff);
        dualOptimize();
        return true;
    }
    // A required one with a symbol of its own (the dummy of a movable equality, the slack of
    // an inequality): the symbol takes the change; the rows it reaches are those that
    // depend on the constraint. A dummy that no longer comes to zero is a conflict with
    // the required constraints that made it redundant; a bound the dual simplex cannot
    // satisfy again is one with the required bounds.
    shifted_.clear();
    const double objectiveBefore = objective_.constant;
    shift(c.marker, delta / c.markerCoeff);
    for (const Shifted& r : shifted_) {
        if (types_[(size_t)r.sym] == SymType::Dummy && !nearZero(rows_[(size_t)r.sym].constant)) {
            for (auto back = shifted_.rbegin(); back != shifted_.rend(); ++back)
                rows_[(size_t)back->sym].constant = back->constant;
            objective_.constant = objectiveBefore;
            infeasible_.clear();
            return false;
        }
    }
    if (!dualOptimize()) {
        // Back to the old constant; the pivots made on the way keep the same system, which
        // the dual simplex brings back to its feasible optimum.
        shift(c.marker, -delta / c.markerCoeff);
        for (size_t r = 0; r < rows_.size(); ++r)
            if (isBasic((int)r) && restricted((int)r) && rows_[r].constant < 0)
                infeasible_.push_back((int)r);
        dualOptimize();
        infeasible_.clear();
        return false;
    }
    c.constant = constant;
    return true;
}

bool LinearSolver::addEditVariable(int var, double strength)
{
    if (var < 0 || edits_.count(var))
        return false;
    Term t{var, 1.0};
    ConstraintId id = add(&t, 1, 0.0, LayoutRelation::Equal, strength, false);
    edits_[var] = id;
    return true;
}

void LinearSolver::removeEditVariable(int var)
{
    auto it = edits_.find(var);
    if (it == edits_.end())
        return;
    remove(it->second);
    edits_.erase(it);
}

void LinearSolver::suggestValue(int var, double value)
{
    auto it = edits_.find(var);
    if (it != edits_.end())
        setConstant(it->second, -value);
}

bool LinearSolver::isDetermined(int var)
{
    ensureBuilt();
    if (var < 0 || (size_t)var >= varSyms_.size())
        return false;
    int s = varSyms_[(size_t)var];
    if (s < 0 || !isBasic(s))
        return false;
    for (const Cell& c : rows_[(size_t)s].cells)
        if (types_[(size_t)c.sym] != SymType::Dummy)
            return false;
    return true;
}

double LinearSolver::value(int var)
{
    ensureBuilt();
    if (var < 0 || (size_t)var >= varSyms_.size())
        return 0;
    int s = varSyms_[(size_t)var];
    return s >= 0 && isBasic(s) ? rows_[(size_t)s].constant : 0;
}

bool LinearSolver::takeChanged(std::vector<int>& vars)
{
    vars.clear();
    ensureBuilt();
    const bool known = !touchedAll_;
    if (known) {
        if (++colStamp_ == 0) {
            std::fill(colMark_.begin(), colMark_.end(), 0);
            colStamp_ = 1;
        }
        for (int s : touched_) {
            if ((size_t)s >= symVars_.size() || symVars_[(size_t)s] < 0 || colMark_[(size_t)s] == colStamp_)
                continue;
            colMark_[(size_t)s] = colStamp_;
            vars.push_back(symVars_[(size_t)s]);
        }
    }
    touched_.clear();
    touchedAll_ = false;
    return known;
}

void LinearSolver::releaseVariable(int var)
{
    removeEditVariable(var);
    ensureBuilt();
    if (var < 0 || (size_t)var >= varSyms_.size() || varSyms_[(size_t)var] < 0)
        return;
    freeSym(varSyms_[(size_t)var]);
    varSyms_[(size_t)var] = -1;
}

// ---- 5. optimization ----

// The lowest symbol whose increase lowers the objective.
int LinearSolver::enteringSymbol(const Row& objective) const
{
    for (const Cell& c : objective.cells)
        if (types_[(size_t)c.sym] != SymType::Dummy && c.coeff < 0)
            return c.sym;
    return -1;
}

int LinearSolver::enteringSymbol(Objective& objective) const
{
    return objective.lowestNegative();
}

// Primal simplex: the tableau is feasible; pivot until no symbol lowers the objective.
template <class Obj>
void LinearSolver::optimize(Obj& objective)
{
    for (;;) {
        int entering = enteringSymbol(objective);
        if (entering < 0)
            return;
        int leaving = -1;
        double ratio = std::numeric_limits<double>::infinity();
        for (int s : column(entering)) {
            if (types_[(size_t)s] == SymType::External)
                continue;
            const Row& row = rows_[(size_t)s];
            double c = row.coefficientFor(entering);
            if (c < 0) {
                double q = -row.constant / c;
                if (q < ratio || (q == ratio && s < leaving)) {
                    ratio = q;
                    leaving = s;
                }
            }
        }
        if (leaving < 0)
            return;  // unbounded; error terms keep every objective bounded
        pivot(leaving, entering);
    }
}

// Dual simplex: the objective is optimal but moved constants left rows negative; pivot
// until every restricted row is feasible again.
bool LinearSolver::dualOptimize()
{
    while (!infeasible_.empty()) {
        int leaving = infeasible_.back();
        infeasible_.pop_back();
        if (!isBasic(leaving))
            continue;
        const Row& row = rows_[(size_t)leaving];
        if (nearZero(row.constant) || row.constant >= 0)
            continue;
        int entering = -1;
        double ratio = std::numeric_limits<double>::max();
        for (const Cell& c : row.cells) {
            if (c.coeff > 0 && types_[(size_t)c.sym] != SymType::Dummy) {
                double r = objective_.coefficientFor(c.sym) / c.coeff;
                if (r < ratio) {
                    ratio = r;
                    entering = c.sym;
                }
            }
        }
        if (entering < 0) {
            infeasible_.clear();
            return false;  // only a required conflict gets here, and those are never moved in place
        }
        pivot(leaving, entering);
    }
    return true;
}

}  // namespace ui
