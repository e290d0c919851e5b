#pragma once
// Kit-internal: the incremental simplex solver behind auto layout (Cassowary's method for
// linear equalities and inequalities with required and weighted constraints). The tableau
// lives as long as the solver: adding or removing a constraint, changing a constant and
// suggesting a value for an edit variable each touch only the rows that hold the symbols
// involved, so a layout pass after a small change costs little however big the screen.

#include <cstddef>
#include <cstdint>
#include <set>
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
    // Moves a non-required constraint to a new constant in place. Returns false for a
    // required constraint (remove it and add it again: the new constant may conflict).
    bool setConstant(ConstraintId id, double constant);

    // Edit variables: a preference `var == value` whose value is suggested again and again
    // (a drag, a size being fitted). The strength must be below required.
    bool addEditVariable(int var, double strength);
    void removeEditVariable(int var);
    bool hasEditVariable(int var) const { return edits_.count(var) != 0; }
    void suggestValue(int var, double value);

    double value(int var) const;
    // Forgets a variable that no constraint refers to any more (its id may be reused).
    void releaseVariable(int var);
    size_t constraintCount() const { return constraintCount_; }

private:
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
    struct Objective {
        double constant = 0;
        std::vector<double> coeffs;
        std::set<int> negative;
        const std::vector<SymType>* types = nullptr;
        double coefficientFor(int s) const { return (size_t)s < coeffs.size() ? coeffs[(size_t)s] : 0.0; }
        void insert(int s, double c);
        void erase(int s);
        void add(const Row& row, double k);
    };
    struct Constraint {
        int marker = -1, other = -1;
        double markerCoeff = 0, otherCoeff = 0;  // in the row as first built
        double strength = 0;
        double constant = 0;
        bool required = false;
        bool live = false;
    };

    int newSym(SymType t);
    void freeSym(int s);
    int symFor(int var);
    bool isBasic(int s) const { return basic_[(size_t)s] != 0; }
    bool restricted(int s) const { return types_[(size_t)s] == SymType::Slack || types_[(size_t)s] == SymType::Error; }
    void setRow(int s, Row&& row);
    Row takeRow(int s);
    void colErase(int s, int row);
    template <class Added, class Dropped>
    void merge(Row& into, const Row& from, double k, Added added, Dropped dropped);
    void addInto(Row& into, const Row& from, double k);
    int enteringSymbol(const Row& objective) const;
    int enteringSymbol(const Objective& objective) const;
    void mergeIntoRow(int rowSym, const Row& from, double k);
    void substitute(int s, const Row& row);
    void pivot(int leaving, int entering);
    Row createRow(const Term* terms, size_t count, double constant, LayoutRelation rel, double strength,
                  bool required, Constraint& c);
    int chooseSubject(const Row& row, const Constraint& c) const;
    bool addWithArtificial(Row&& row);
    template <class Obj>
    void optimize(Obj& objective);
    bool dualOptimize();
    int markerLeavingRow(int marker) const;
    void removeErrorEffect(int err, double strength);
    void shift(int sym, double amount);

    std::vector<SymType> types_;
    std::vector<Row> rows_;             // by symbol; meaningful where basic_
    std::vector<uint8_t> basic_;
    std::vector<std::vector<int>> cols_;  // by symbol: the basic symbols of the rows that hold it
    std::vector<int> freeSyms_;
    std::vector<int> varSyms_;  // by caller variable id; -1: none
    std::vector<Constraint> constraints_;
    std::vector<ConstraintId> freeIds_;
    std::unordered_map<int, ConstraintId> edits_;
    std::vector<int> infeasible_;
    std::vector<Cell> scratch_;
    Objective objective_;
    Row* artificial_ = nullptr;
    size_t constraintCount_ = 0;
};

}  // namespace ui
