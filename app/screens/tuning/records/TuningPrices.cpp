/*
 * Prices tuning work as a share of the car's price plus a fixed amount. Catalogue entries are
 * looked up by type and, for some types, by tuneId; colours and sliders by selection id alone.
 * Some rules stay in integers and others go through double, and both drop the fraction. A type or
 * id without a rule gives 0, with no error.
 */
#include "app/screens/tuning/records/TuningPrices.h"

#include <algorithm>

namespace tuning {

namespace {
// p·k%: the integer (p × k) ÷ 100, truncated toward zero.
int64_t PercentOf(int64_t p, int64_t k) { return p * k / 100; }
// The real rules: p × f ÷ 100 + c in double precision, truncated toward zero.
int64_t RealRule(int64_t p, double f, double c) { return static_cast<int64_t>(static_cast<double>(p) * f / 100 + c); }
}  // namespace

AddCostForAllDetails& AddCostForAllDetails::shared()
{
    static AddCostForAllDetails instance;
    return instance;
}

int64_t AddCostForAllDetails::costForDetail(int64_t type, int64_t p, int64_t tuneId) const
{
    // Must come before the table lookup, since -1 is no index. A price of 1000000 gives 80000 +
    // 15000 = 95000.
    if (type == -1)
        return RealRule(p, 8, 15000);
    // Keeps the index within the table's 29 entries, 0 to 28.
    if (type < -1 || type > 28)
        return 0;
    const int64_t base = tuningCostTypes[static_cast<size_t>(type)];
    // tuneId plays no part here: type 0 at 1234567 gives 1000 + 12345 = 13345.
    if (type <= 14)
        return base + PercentOf(p, 1);
    if (type <= 19) {
        switch (tuneId) {
        case 0: return base + PercentOf(p, 4);
        case 1: return base + PercentOf(p, 7);
        case 2: return base + PercentOf(p, 5);
        // Leaves the base out; the factor is a percentage, so 2000000 gives 100 + 20 = 120.
        case 3: return RealRule(p, 0.005, 20);
        default: return 0;
        }
    }
    switch (type) {
    case 20:
        if (tuneId >= 0 && tuneId <= 3)
            return base + PercentOf(p, 1);
        return tuneId == 4 ? RealRule(p, 0.003, 150) : 0;
    case 21: return base + PercentOf(p, 4);
    // Capped at 10000, which a price of 19400000 reaches: 9700 + 300.
    case 22: return static_cast<int64_t>(std::min(static_cast<double>(p) * 0.05 / 100 + static_cast<double>(base), 10000.0));
    case 23: return base + PercentOf(p, 30);
    case 24: return base + PercentOf(p, 1);
    case 25:
        if (tuneId == 1008) return base + PercentOf(p, 5);
        if (tuneId == 1009) return base + PercentOf(p, 2);
        if (tuneId == 1010) return base + PercentOf(p, 7);
        return 0;
    case 26: return RealRule(p, 0.1, static_cast<double>(base));
    case 27:
        // The three groups do not overlap and together cover 14 to 44. The base is not used: at
        // 1000000 they give 380, 170000 and 300000.
        if (tuneId == 24 || tuneId == 25 || (tuneId >= 30 && tuneId <= 35) || (tuneId >= 38 && tuneId <= 44))
            return RealRule(p, 0.003, 350);
        if ((tuneId >= 14 && tuneId <= 23) || (tuneId >= 26 && tuneId <= 29))
            return RealRule(p, 7, 100000);
        if (tuneId == 36 || tuneId == 37)
            return RealRule(p, 15, 150000);
        return 0;
    case 28: return base + PercentOf(p, 3);
    default: return 0;
    }
}

Cost& Cost::shared()
{
    static Cost instance;
    return instance;
}

int64_t Cost::price(int64_t p, int64_t id) const
{
    // Ids between the listed ones, such as 5 to 9, fall to the default and cost 0.
    switch (id) {
    case 0: case 1: case 32: return PercentOf(p, 1) + 10000;
    case 2: case 11: case 12: case 13: return PercentOf(p, 1) + 50000;
    case 3: case 4: return PercentOf(p, 1) + 20000;
    case 10: return PercentOf(p, 2) + 20000;
    case 22: return PercentOf(p, 10) + 40000;
    case 23: return PercentOf(p, 7) + 30000;
    case 24: case 25: return PercentOf(p, 3) + 40000;
    case 26: case 27: return PercentOf(p, 5) + 40000;
    case 28: case 29: return PercentOf(p, 5) + 50000;
    case 30: return PercentOf(p, 7) + 100000;
    default: return 0;
    }
}

}  // namespace tuning
