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

void LinearSolver::Objective::insert(int s, double c)
{
    if ((size_t)s >= coeffs.size())
        coeffs.resize((size_t)s + 1, 0.0);
    double& v = coeffs[(size_t)s];
    v += c;
    if (nearZero(v))
        v = 0;
    if (v < 0 && (*types)[(size_t)s] != SymType::Dummy)
        negative.insert(s);
    else
        negative.erase(s);
}

void LinearSolver::Objective::erase(int s)
{
    if ((size_t)s < coeffs.size())
        coeffs[(size_t)s] = 0;
    negative.erase(s);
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
    rows_.emplace_back();
    basic_.push_back(0);
    cols_.emplace_back();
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
    objective_.erase(s);
    types_[(size_t)s] = SymType::Free;
    freeSyms_.push_back(s);
}

int LinearSolver::symFor(int var)
{
    if ((size_t)var >= varSyms_.size())
        varSyms_.resize((size_t)var + 1, -1);
    int& s = varSyms_[(size_t)var];
    if (s < 0)
        s = newSym(SymType::External);
    return s;
}

void LinearSolver::setRow(int s, Row&& row)
{
    for (const Cell& c : row.cells)
        cols_[(size_t)c.sym].push_back(s);
    rows_[(size_t)s] = std::move(row);
    basic_[(size_t)s] = 1;
}

LinearSolver::Row LinearSolver::takeRow(int s)
{
    Row row = std::move(rows_[(size_t)s]);
    rows_[(size_t)s] = Row{};
    basic_[(size_t)s] = 0;
    for (const Cell& c : row.cells)
        colErase(c.sym, s);
    return row;
}

void LinearSolver::colErase(int s, int row)
{
    auto& col = cols_[(size_t)s];
    auto it = std::find(col.begin(), col.end(), row);
    if (it != col.end()) {
        *it = col.back();
        col.pop_back();
    }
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
    merge(
        rows_[(size_t)rowSym], from, k, [&](int s) { cols_[(size_t)s].push_back(rowSym); },
        [&](int s) { colErase(s, rowSym); });
}

// Replaces symbol s by its row everywhere (s has just become basic).
void LinearSolver::substitute(int s, const Row& row)
{
    std::vector<int> holders;
    holders.swap(cols_[(size_t)s]);
    for (int r : holders) {
        Row& target = rows_[(size_t)r];
        double c = target.coefficientFor(s);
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

LinearSolver::Row LinearSolver::createRow(const Term* terms, size_t count, double constant, LayoutRelation rel,
                                          double strength, bool required, Constraint& c)
{
    Row row;
    row.constant = constant;
    for (size_t i = 0; i < count; ++i) {
        if (nearZero(terms[i].coeff))
            continue;
        int s = symFor(terms[i].var);
        if (isBasic(s))
            addInto(row, rows_[(size_t)s], terms[i].coeff);
        else
            row.insert(s, terms[i].coeff);
    }
    if (rel != LayoutRelation::Equal) {
        double coeff = rel == LayoutRelation::LessThanOrEqual ? 1.0 : -1.0;
        c.marker = newSym(SymType::Slack);
        c.markerCoeff = coeff;
        row.insert(c.marker, coeff);
        if (!required) {
            c.other = newSym(SymType::Error);
            c.otherCoeff = -coeff;
            row.insert(c.other, -coeff);
            objective_.insert(c.other, strength);
        }
    } else if (!required) {
        c.marker = newSym(SymType::Error);
        c.other = newSym(SymType::Error);
        c.markerCoeff = -1;
        c.otherCoeff = 1;
        row.insert(c.marker, -1.0);
        row.insert(c.other, 1.0);
        objective_.insert(c.marker, strength);
        objective_.insert(c.other, strength);
    } else {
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

LinearSolver::ConstraintId LinearSolver::add(const Term* terms, size_t count, double constant, LayoutRelation rel,
                                             double strength, bool required)
{
    Constraint c;
    c.strength = strength;
    c.required = required;
    c.constant = constant;
    Row row = createRow(terms, count, constant, rel, strength, required, c);
    int subject = chooseSubject(row, c);
    bool ok = true;
    if (subject < 0) {
        bool allDummies = std::all_of(row.cells.begin(), row.cells.end(),
                                      [&](const Cell& x) { return types_[(size_t)x.sym] == SymType::Dummy; });
        if (allDummies) {
            if (nearZero(row.constant))
                subject = c.marker;  // redundant with what is there
            else
                ok = false;
        }
    }
    if (ok && subject < 0) {
        ok = addWithArtificial(std::move(row));
    } else if (ok) {
        row.solveFor(subject);
        substitute(subject, row);
        setRow(subject, std::move(row));
    }
    if (!ok) {
        // Required only (preferences always fit): its symbols never reached another row.
        freeSym(c.marker);
        freeSym(c.other);
        optimize(objective_);
        infeasible_.clear();
        return kRefused;
    }
    optimize(objective_);
    infeasible_.clear();
    c.live = true;
    ++constraintCount_;
    ConstraintId id;
    if (!freeIds_.empty()) {
        id = freeIds_.back();
        freeIds_.pop_back();
        constraints_[(size_t)id] = c;
    } else {
        id = (ConstraintId)constraints_.size();
        constraints_.push_back(c);
    }
    return id;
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
int LinearSolver::markerLeavingRow(int marker) const
{
    constexpr double kMax = std::numeric_limits<double>::max();
    double r1 = kMax, r2 = kMax;
    int first = -1, second = -1, third = -1;
    auto better = [](double r, int s, double best, int bestSym) { return r < best || (r == best && s < bestSym); };
    for (int s : cols_[(size_t)marker]) {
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
    Constraint c = constraints_[(size_t)id];
    constraints_[(size_t)id].live = false;
    freeIds_.push_back(id);
    --constraintCount_;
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
        row.constant -= amount;
        if (restricted(sym) && row.constant < 0)
            infeasible_.push_back(sym);
        return;
    }
    for (int r : cols_[(size_t)sym]) {
        Row& row = rows_[(size_t)r];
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
    Constraint& c = constraints_[(size_t)id];
    if (c.required)
        return false;
    double delta = constant - c.constant;
    c.constant = constant;
    if (delta == 0)
        return true;
    // Either of the constraint's error or slack symbols can take the change; a basic one
    // costs a single row.
    if (!isBasic(c.marker) && isBasic(c.other))
        shift(c.other, delta / c.otherCoeff);
    else
        shift(c.marker, delta / c.markerCoeff);
    dualOptimize();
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

double LinearSolver::value(int var) const
{
    if (var < 0 || (size_t)var >= varSyms_.size())
        return 0;
    int s = varSyms_[(size_t)var];
    return s >= 0 && isBasic(s) ? rows_[(size_t)s].constant : 0;
}

void LinearSolver::releaseVariable(int var)
{
    if (var < 0 || (size_t)var >= varSyms_.size() || varSyms_[(size_t)var] < 0)
        return;
    removeEditVariable(var);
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

int LinearSolver::enteringSymbol(const Objective& objective) const
{
    return objective.negative.empty() ? -1 : *objective.negative.begin();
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
        for (int s : cols_[(size_t)entering]) {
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
