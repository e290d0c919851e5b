/*
 * Supplies two JSON texts that must agree with each other: a catalogue to be served before the
 * family screens open, and a levels message to be routed once they are up. A place in the
 * message's "y" is a kind's id and the number there its level; the pair picks one catalogue entry.
 * The upgrade tests write out texts and sums taken from both, so a number changed here has to be
 * changed there too.
 */
#pragma once
// The family upgrade's catalogue and the server's levels for the family of FamilyFixture.h:
// the warehouse at level 2, the weapon warehouse at the top (7), the member count at 3, and
// 450,000 for upgrades; every kind has levels 1 to 7 in the catalogue.

namespace familyfixture {

// The amounts rise evenly, which makes a wrong row easy to spot: kind 0 at level 3 holds 3 ×
// 500000 = 1500000, and kind 2 at level 3 allows 10 + 3 × 5 = 25 people. A price belongs to the
// level being reached, so going from 2 to 3 in kind 0 costs 300000.
inline const char* kUpgradeCatalogue = R"({"Tasks":[],"Shop":[],"RewardTop":[],"Colors":[],"Upgrade":[
  {"id":0,"level":1,"money":500000,"materials":2000,"masks":10,"gasoline":5,"armour":0,"people":0,"ammo":0,"price":100000},
  {"id":0,"level":2,"money":1000000,"materials":4000,"masks":20,"gasoline":10,"armour":0,"people":0,"ammo":0,"price":200000},
  {"id":0,"level":3,"money":1500000,"materials":6000,"masks":30,"gasoline":15,"armour":0,"people":0,"ammo":0,"price":300000},
  {"id":0,"level":4,"money":2000000,"materials":8000,"masks":40,"gasoline":20,"armour":0,"people":0,"ammo":0,"price":400000},
  {"id":0,"level":5,"money":2500000,"materials":10000,"masks":50,"gasoline":25,"armour":0,"people":0,"ammo":0,"price":500000},
  {"id":0,"level":6,"money":3000000,"materials":12000,"masks":60,"gasoline":30,"armour":0,"people":0,"ammo":0,"price":600000},
  {"id":0,"level":7,"money":3500000,"materials":14000,"masks":70,"gasoline":35,"armour":0,"people":0,"ammo":0,"price":700000},
  {"id":1,"level":1,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":10,"people":0,"ammo":250,"price":150000},
  {"id":1,"level":2,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":20,"people":0,"ammo":500,"price":300000},
  {"id":1,"level":3,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":30,"people":0,"ammo":750,"price":450000},
  {"id":1,"level":4,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":40,"people":0,"ammo":1000,"price":600000},
  {"id":1,"level":5,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":50,"people":0,"ammo":1250,"price":750000},
  {"id":1,"level":6,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":60,"people":0,"ammo":1500,"price":900000},
  {"id":1,"level":7,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":70,"people":0,"ammo":1750,"price":1050000},
  {"id":2,"level":1,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":15,"ammo":0,"price":200000},
  {"id":2,"level":2,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":20,"ammo":0,"price":400000},
  {"id":2,"level":3,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":25,"ammo":0,"price":600000},
  {"id":2,"level":4,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":30,"ammo":0,"price":800000},
  {"id":2,"level":5,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":35,"ammo":0,"price":1000000},
  {"id":2,"level":6,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":40,"ammo":0,"price":1200000},
  {"id":2,"level":7,"money":0,"materials":0,"masks":0,"gasoline":0,"armour":0,"people":45,"ammo":0,"price":1400000}]})";

// The three levels cover both panel states: kinds 0 and 2 have a next level, kind 1 has none. The
// money covers kind 0's next price, 300000, but not kind 2's, 800000.
inline const char* kUpgradeLevels = R"({"t":4,"m":450000,"y":[2,7,3]})";

}  // namespace familyfixture
