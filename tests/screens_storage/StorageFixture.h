#pragma once
// Openings of the storage screen as the game server sends them, over the inventory's
// fixture catalogue; shared by the screen tests and the whole-app tests.
//
// The player (12 of 50 kg, 25 cells): ten medkits in row 3, a burger in 4, a canister
// (fold 0) in 6, a plate in 9; the bat in active slot 6 (key 1), a canister in slot 0
// (key 2); SIM card 123 (key 0). The storage (6 of 100 kg, 30 cells): five bottles of
// water in row 0, clothes of model 500 in 5, two canisters in 7.

#include <string>

namespace storagefixture {

inline std::string Opening(int tb)
{
    return R"({"o":1,"w":12,"mw":50,"ai":[13,1,6,20,1,0],"sl":25,"tb":)" + std::to_string(tb) +
           R"(,"bw":6,"cw":100,"sb":30,"nm":123,)"
           R"("it":[1,10,3,5,1,4,20,1,6,59,"A123BC 77",9],"ic":[12,5,0,134,500,5,20,2,7]})";
}

}  // namespace storagefixture
