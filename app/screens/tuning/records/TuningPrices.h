#pragma once
// Tuning prices, computed on the device from the car's price: catalogue entries by their
// type and tuneId, colours and slider values by their selection id. Whole amounts of
// game money; pure.

#include <array>
#include <cstdint>

namespace tuning {

// The car price "j" the records take, either sign: every rule's p × k (k at most 100) and
// its real form stay within 64 bits. A record with a price beyond it does not decode.
inline constexpr int64_t kMaxCarPrice = INT64_MAX / 100;

class AddCostForAllDetails {
public:
    static AddCostForAllDetails& shared();
    const int64_t minCostCar = 2000000;
    const int64_t addCostIsTrue = 5000;
    const int64_t addCostIsFalse = 15000;
    // Base prices by catalogue type.
    const std::array<int64_t, 29> tuningCostTypes{1000,  1000,  500,   600,   1000,   5000,  400,   1000,
                                                  1000,  10000, 450,   450,   1000,   1000,  700,   15000,
                                                  15000, 15000, 15000, 15000, 50000,  150000, 300, 150000,
                                                  10000, 15000, 10000, 0,     50000};
    int64_t costForDetail(int64_t type, int64_t carPrice, int64_t tuneId) const;
};

class Cost {
public:
    static Cost& shared();
    int64_t price(int64_t carPrice, int64_t selectionId) const;
};

}  // namespace tuning
