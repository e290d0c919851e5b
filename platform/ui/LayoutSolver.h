#pragma once
// Kit-internal: the incremental simplex solver behind auto layout (Cassowary's method for
// linear equalities and inequalities with required and weighted constraints). The tableau
// lives as long as the solver: adding or removing a constraint, changing a constant and
// suggesting a value for an edit variable each touch only the rows that hold the symbols
// involved, so a layout pass after a small change costs little however big the screen.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/ui/Layout.h"

namespace ui {

class LinearSolver {
public:
    struct Term {
        int var;  // the caller's variable id (small non-negative numbers, reused freely)
        double coeff;
    };
    using ConstraintId = int;
    static constexpr ConstraintId kRefused = -1;

    LinearSolver();
    ~LinearSolver();
    LinearSolver(const LinearSolver&) = delete;
    LinearSolver& operator=(const LinearSolver&) = delete;

    // Adds `sum(terms) + constant  rel  0`. A non-required constraint is a preference
    // weighted by strength; a required one that the required constraints already in the
    // system exclude is refused (kRefused) and the system stays as it was.
    ConstraintId add(const Term* terms, size_t count, double constant, LayoutRelation rel, double strength,
                     bool required);
    void remove(ConstraintId id);
    // Moves a constraint to a new constant. A required one moves only when the required
    // constraints still hold with the new constant; otherwise the system stays as it was
    // and false is returned (remove it and add it again to have it refused). A required
    // equality is not moved in place: the tableau is made again (see below).
    bool setConstant(ConstraintId id, double constant);

    // Edit variables: a preference `var == value` whose value is suggested again and again
    // (a drag, a size being fitted). The strength must be below required.
    bool addEditVariable(int var, double strength);
    void removeEditVariable(int var);
    bool hasEditVariable(int var) const { return edits_.count(var) != 0; }
    void suggestValue(int var, double value);

    double value(int var);
    // True when the required equalities alone fix the variable's value: no preference,
    // edit or inequality can move it.
    bool isDetermined(int var);
    // Changes whenever a required constraint comes or goes or the tableau is made again;
    // while it stays the same, so does what isDetermined says (moved constants change no
    // variable's being fixed).
    uint64_t requiredGeneration() const { return requiredGeneration_; }
    // Forgets a variable that no constraint refers to any more (its id may be reused).
    void releaseVariable(int var);
    size_t constraintCount() const { return constraintCount_; }
    // The variables whose value may have changed since the last call, each once; false
    // when that cannot be told (the tableau was made again, or too much changed to keep
    // count): then any may have. Both are forgotten for the next call.
    bool takeChanged(std::vector<int>& vars);

private:
    // Required equalities carry no symbol of their own at first (Cassowary gives each a
    // dummy): in a chain of them every row would hold the dummies of the whole chain before
    // it, where without them such a row is a constant. Such an equality can no longer be
    // taken out of the rows it was substituted into: removing one, or moving its constant,
    // makes the tableau again from the live constraints (at the next use, for a removal).
    // One whose constant was moved once gets a dummy from then on, so that the next moves
    // (an animated constant) shift the rows that depend on it in place.
    enum class SymType : uint8_t { Free, External, Slack, Error, Dummy };
    struct Cell {
        int sym;
        double coeff;
    };
    struct Row {
        double constant = 0;
        std::vector<Cell> cells;  // sorted by symbol
        double coefficientFor(int s) const;
        void insert(int s, double c);
        void erase(int s);
        void solveFor(int s);
        void solveFor(int lhs, int rhs);
        void reverseSign();
    };
    // The objective touches every preference, so it is dense (by symbol) and keeps the
    // symbols other than dummies whose coefficient is negative: those may enter the basis.
    // They sit in a min-heap that forgets lazily: an entry whose symbol is no longer
    // negative is dropped when it comes to the top.
    struct Objective {
        double constant = 0;
        std::vector<double> coeffs;
        std::vector<uint8_t> negative;  // by symbol
        std::vector<int> heap;          // std::greater: the lowest symbol on top
        const std::vector<SymType>* types = nullptr;
        double coefficientFor(int s) const { return (size_t)s < coeffs.size() ? coeffs[(size_t)s] : 0.0; }
        void insert(int s, double c);
        void erase(int s);
        void add(const Row& row, double k);
        int lowestNegative();
        void mark(int s, bool isNegative);
    };
    struct Constraint {
        std::vector<Term> terms;
        LayoutRelation rel = LayoutRelation::Equal;
        int marker = -1, other = -1;
        double markerCoeff = 0, otherCoeff = 0;  // in the row as first built
        double strength = 0;
        double constant = 0;
        uint64_t order = 0;  // when it was added: a rebuild adds in this order
        bool required = false;
        bool live = false;
        bool inTableau = false;
        bool movable = false;  // a required equality given a dummy (moved, or redundant)
    };

    int newSym(SymType t);
    void colAdd(int s, int row);
    void colDrop(int s);
    const std::vector<int>& column(int s);
    void freeSym(int s);
    int symFor(int var);
    bool isBasic(int s) const { return basic_[(size_t)s] != 0; }
    bool restricted(int s) const { return types_[(size_t)s] == SymType::Slack || types_[(size_t)s] == SymType::Error; }
    void setRow(int s, Row&& row);
    Row takeRow(int s);
    template <class Added, class Dropped>
    void merge(Row& into, const Row& from, double k, Added added, Dropped dropped);
    void addInto(Row& into, const Row& from, double k);
    int enteringSymbol(const Row& objective) const;
    int enteringSymbol(Objective& objective) const;
    void mergeIntoRow(int rowSym, const Row& from, double k);
    void substitute(int s, const Row& row);
    void pivot(int leaving, int entering);
    Row createRow(Constraint& c);
    bool insert(Constraint& c);
    bool rebuild();
    void ensureBuilt();
    int chooseSubject(const Row& row, const Constraint& c) const;
    bool addWithArtificial(Row&& row);
    template <class Obj>
    void optimize(Obj& objective);
    bool dualOptimize();
    int markerLeavingRow(int marker);
    void removeErrorEffect(int err, double strength);
    void shift(int sym, double amount);

    std::vector<SymType> types_;
    std::vector<Row> rows_;             // by symbol; meaningful where basic_
    std::vector<uint8_t> basic_;
    // By symbol: the basic symbols of the rows that hold it, and maybe of rows that held it
    // once or twice over (dropped lazily; column() gives the exact list). colLive_ counts
    // the rows that hold it, so a column is cleaned once half of it is stale.
    std::vector<std::vector<int>> cols_;
    std::vector<int> colLive_;
    std::vector<uint32_t> colMark_;  // by symbol: cleaning stamp
    uint32_t colStamp_ = 0;
    std::vector<int> freeSyms_;
    std::vector<int> varSyms_;  // by caller variable id; -1: none
    std::vector<int> symVars_;  // by symbol: its caller variable; -1: none
    // Symbols whose row (or basic state) changed since takeChanged, repeats allowed;
    // touchedAll_ once it would outgrow the tableau or the tableau was made again.
    std::vector<int> touched_;
    bool touchedAll_ = true;
    void touch(int s)
    {
        if (touchedAll_)
            return;
        if (touched_.size() > 4 * rows_.size() + 256) {
            touchedAll_ = true;
            touched_.clear();
            return;
        }
        touched_.push_back(s);
    }
    std::vector<Constraint> constraints_;
    std::vector<ConstraintId> freeIds_;
    std::unordered_map<int, ConstraintId> edits_;
    std::vector<int> infeasible_;
    // Rows a shift moved, with their constants before it (a refused required move puts
    // them back).
    struct Shifted {
        int sym;
        double constant;
    };
    std::vector<Shifted> shifted_;
    std::vector<Cell> scratch_;
    Objective objective_;
    Row* artificial_ = nullptr;
    size_t constraintCount_ = 0;
    uint64_t nextOrder_ = 0;
    bool dirty_ = false;  // a required equality went: rebuild before the next use
    uint64_t requiredGeneration_ = 0;
};

}  // namespace ui
