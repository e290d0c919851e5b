/*
 * Constant tables that tell which animations make up each group, and under which id and flags each
 * one is listed. A group has a name array and an AnimDesc array that run in parallel: entry i of
 * one belongs to entry i of the other. The table at the end ties each pair to its group row,
 * together with a hand-written entry count. The number in an array's name is its row index, so 38
 * and 75 to 109, whose rows have no names, are skipped. Nothing is computed here, and the arrays
 * can be reached only through that last table.
 */
#include "src/animation/AnimGroupTable.h"

// The group descriptor rows (row index = group id); each row binds its templates to model
// 25, the standard pedestrian clump. Rows without names play nothing until named. The falls
// that leave a ped lying until he gets up (KO_shot_face and KO_shot_stom as knock-downs, the
// four KO_ by direction, FLOOR_hit and FLOOR_hit_f, the two bike falls) are partial without
// the fade at their end, so they hold their last pose: faded, the ped would stand up
// unposed while he is meant to be down.

namespace {

// Position matters, because the AnimDesc at the same index supplies the id: KO_shot_face at index
// 17 gets id 17 and CLIMB_jump2fall at 198 gets id 198. A name inserted in the middle moves the
// later ones onto wrong ids, and a lost comma does the same, since the compiler joins two adjacent
// strings into one. Some names repeat, such as KO_shot_front at 13 to 16 and idle_stance at 3, 135
// and 136, which puts one animation under several ids.
const char* const kAnimGroupNames0[] = {"walk_civi", "run_civi", "sprint_panic", "idle_stance", "walk_start", "run_stop", "run_stopR", "idle_hbhb", "idle_hbhb", "idle_tired", "idle_armed", "idle_chat", "idle_taxi", "KO_shot_front", "KO_shot_front", "KO_shot_front", "KO_shot_front", "KO_shot_face", "KO_shot_stom", "KO_shot_arml", "KO_shot_armR", "KO_shot_legl", "KO_shot_legR", "KD_left", "KD_right", "KO_skid_front", "KO_spin_R", "KO_skid_back", "KO_spin_L", "SHOT_partial", "SHOT_leftP", "SHOT_partial", "SHOT_rightP", "HIT_front", "HIT_L", "HIT_back", "HIT_R", "FLOOR_hit", "HIT_bodyblow", "HIT_chest", "HIT_head", "HIT_walk", "HIT_wall", "FLOOR_hit_f", "HIT_behind", "FightSh_FWD", "FightSh_Left", "FightSh_BWD", "FightSh_Right", "FIGHTIDLE", "FIGHT2IDLE", "FightShF", "FIGHTbodyblow", "FIGHThead", "FIGHTkick", "FIGHTknee", "FightA_1", "FightA_3", "FIGHTrndhse", "FIGHTlngkck", "FIGHTppunch", "FightA_2", "FIGHTelbowL", "FIGHTelbowR", "FIGHTbkickL", "FIGHTbkickR", "bomber", "FightA_M", "FIGHTppunch", "FightA_G", "WEAPON_throwu", "FIGHTsh_back", "car_jackedRHS", "car_LjackedRHS", "car_jackedLHS", "car_LjackedLHS", "CAR_Qjack", "CAR_Qjacked", "CAR_align_LHS", "CAR_alignHI_LHS", "CAR_open_LHS", "CAR_doorlocked_LHS", "CAR_pullout_LHS", "CAR_pulloutL_LHS", "CAR_getin_LHS", "CAR_getinL_LHS", "CAR_closedoor_LHS", "CAR_closedoorL_LHS", "CAR_rolldoor", "CAR_rolldoorLO", "CAR_jumpin_LHS", "CAR_getout_LHS", "CAR_getoutL_LHS", "CAR_close_LHS", "CAR_align_RHS", "CAR_alignHI_RHS", "CAR_open_RHS", "CAR_doorlocked_RHS", "CAR_pullout_RHS", "CAR_pulloutL_RHS", "CAR_getin_RHS", "CAR_getinL_RHS", "CAR_closedoor_RHS", "CAR_closedoorL_RHS", "CAR_shuffle_RHS", "CAR_Lshuffle_RHS", "CAR_sit", "CAR_Lsit", "CAR_sitp", "CAR_sitpLO", "DRIVE_L", "Drive_R", "Drive_LO_l", "Drive_LO_R", "Driveby_L", "Driveby_R", "DrivebyL_L", "DrivebyL_R", "CAR_LB", "DRIVE_BOAT", "DRIVE_BOAT_L", "DRIVE_BOAT_R", "DRIVE_BOAT_back", "BIKE_pickupR", "BIKE_pickupL", "BIKE_pullupR", "BIKE_pullupL", "BIKE_elbowR", "BIKE_elbowL", "BIKE_fall_off", "BIKE_fallR", "CAR_getout_RHS", "CAR_getoutL_RHS", "CAR_close_RHS", "car_hookertalk", "idle_stance", "idle_stance", "CAR_crawloutRHS", "CAR_crawloutRHS", "CAR_rollout_LHS", "CAR_rollout_LHS", "Getup", "Getup", "Getup", "Getup_front", "JUMP_launch", "JUMP_glide", "JUMP_land", "FALL_fall", "FALL_glide", "FALL_land", "FALL_collapse", "FALL_back", "FALL_front", "EV_step", "EV_dive", "XPRESSscratch", "roadcross", "TURN_180", "ARRESTgun", "DROWN", "DUCK_down", "DUCK_low", "WEAPON_crouch", "RBLOCK_Cshoot", "handsup", "handsCOWER", "FUCKU", "PHONE_in", "PHONE_out", "PHONE_talk", "SEAT_down", "SEAT_up", "SEAT_idle", "SEAT_down", "ATM", "abseil", "Gun_2_IDLE", "Gun_stand", "GunCrouchBwd", "GunCrouchFwd", "GunMove_BWD", "GunMove_FWD", "GunMove_L", "GunMove_R", "gum_eat", "Crouch_Roll_L", "Crouch_Roll_R", "cower", "endchat_03", "walk_drunk", "Swim_Tread", "CLIMB_idle", "CLIMB_jump", "CLIMB_jump_B", "CLIMB_Pull", "CLIMB_Stand", "CLIMB_Stand_finish", "CLIMB_jump2fall"};
// In this group the id equals the index, 0 to 198. The usual value for a partial entry is 0x18;
// the lying falls have 0x10, which is the same without bit 0x8, the fade. They are ids 17, 18, 25
// to 28, 37, 43, 129 and 130. Adding 0x8 to one of them would bring back the fade at its end.
// KO_shot_front, ids 13 to 16, has 0x1050, in which 0x8 is clear as well.
const AnimDesc kAnimGroupDescs0[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}, {5, 0x44}, {6, 0x18}, {7, 0x18}, {8, 0x18}, {9, 0x18}, {10, 0x18}, {11, 0x18}, {12, 0x18}, {13, 0x1050}, {14, 0x1050}, {15, 0x1050}, {16, 0x1050}, {17, 0x10}, {18, 0x10}, {19, 0x18}, {20, 0x18}, {21, 0x18}, {22, 0x18}, {23, 0x18}, {24, 0x18}, {25, 0x10}, {26, 0x10}, {27, 0x10}, {28, 0x10}, {29, 0x418}, {30, 0x18}, {31, 0x418}, {32, 0x18}, {33, 0x58}, {34, 0x18}, {35, 0x18}, {36, 0x18}, {37, 0x10}, {38, 0x18}, {39, 0x18}, {40, 0x18}, {41, 0x18}, {42, 0x18}, {43, 0x10}, {44, 0x18}, {45, 0x18}, {46, 0x1e2}, {47, 0x18}, {48, 0x18}, {49, 0x18}, {50, 0x18}, {51, 0x18}, {52, 0x18}, {53, 0x18}, {54, 0x18}, {55, 0x18}, {56, 0x18}, {57, 0x18}, {58, 0x18}, {59, 0x18}, {60, 0x18}, {61, 0x18}, {62, 0x18}, {63, 0x18}, {64, 0x18}, {65, 0x18}, {66, 0x18}, {67, 0x18}, {68, 0x18}, {69, 0x18}, {70, 0x18}, {71, 0x18}, {72, 0x18}, {73, 0x18}, {74, 0x18}, {75, 0x18}, {76, 0x18}, {77, 0x18}, {78, 0x18}, {79, 0x18}, {80, 0x18}, {81, 0x18}, {82, 0x18}, {83, 0x18}, {84, 0x18}, {85, 0x18}, {86, 0x18}, {87, 0x18}, {88, 0x18}, {89, 0x18}, {90, 0x18}, {91, 0x18}, {92, 0x18}, {93, 0x18}, {94, 0x18}, {95, 0x18}, {96, 0x18}, {97, 0x18}, {98, 0x18}, {99, 0x18}, {100, 0x18}, {101, 0x18}, {102, 0x18}, {103, 0x18}, {104, 0x18}, {105, 0x18}, {106, 0x4}, {107, 0x18}, {108, 0x18}, {109, 0x18}, {110, 0x2014}, {111, 0x18}, {112, 0x18}, {113, 0x18}, {114, 0x18}, {115, 0x18}, {116, 0x18}, {117, 0x18}, {118, 0x18}, {119, 0x18}, {120, 0x18}, {121, 0x18}, {122, 0x18}, {123, 0x18}, {124, 0x18}, {125, 0x18}, {126, 0x18}, {127, 0x18}, {128, 0x18}, {129, 0x10}, {130, 0x10}, {131, 0x18}, {132, 0x18}, {133, 0x18}, {134, 0x18}, {135, 0x2}, {136, 0x2}, {137, 0x18}, {138, 0x18}, {139, 0xd4}, {140, 0xd4}, {141, 0x18}, {142, 0x18}, {143, 0x18}, {144, 0x18}, {145, 0x18}, {146, 0x18}, {147, 0x18}, {148, 0x18}, {149, 0x18}, {150, 0x18}, {151, 0x18}, {152, 0x18}, {153, 0x18}, {154, 0x18}, {155, 0x18}, {156, 0x18}, {157, 0x18}, {158, 0x18}, {159, 0x18}, {160, 0x18}, {161, 0x18}, {162, 0x18}, {163, 0x18}, {164, 0x18}, {165, 0x18}, {166, 0x18}, {167, 0x18}, {168, 0x18}, {169, 0x18}, {170, 0x18}, {171, 0x18}, {172, 0x18}, {173, 0x18}, {174, 0x18}, {175, 0x18}, {176, 0x18}, {177, 0x18}, {178, 0x18}, {179, 0x18}, {180, 0x18}, {181, 0x18}, {182, 0x18}, {183, 0x18}, {184, 0x18}, {185, 0x18}, {186, 0xf8}, {187, 0x18}, {188, 0x18}, {189, 0x18}, {190, 0x18}, {191, 0x18}, {192, 0x18}, {193, 0x18}, {194, 0x18}, {195, 0x18}, {196, 0x18}, {197, 0x18}, {198, 0x18}};
// The left side comes first and the right side follows in the same order, so the counterpart of an
// entry lies four ids further on: VAN_open_back_LHS is 200 and VAN_open_back_RHS is 204.
const char* const kAnimGroupNames1[] = {"VAN_open_back_LHS", "VAN_getin_Back_LHS", "VAN_close_back_LHS", "VAN_getout_back_LHS", "VAN_open_back_RHS", "VAN_getin_Back_RHS", "VAN_close_back_RHS", "VAN_getout_back_RHS"};
// The man group ends at id 198 and this one starts at 200; no group here uses 199. From this table
// on, index and id differ: id 205 is at index 5, VAN_getin_Back_RHS.
const AnimDesc kAnimGroupDescs1[] = {{200, 0x18}, {201, 0x18}, {202, 0x18}, {203, 0x18}, {204, 0x18}, {205, 0x18}, {206, 0x18}, {207, 0x18}};
// Five ids share three animations: COACH_opnL serves 208 and 209, COACH_inL serves 210 and 211,
// and COACH_outL has 212. Removing a repeated string as a duplicate would pair COACH_inL with 209
// and leave the row's count of 5 one past the end.
const char* const kAnimGroupNames2[] = {"COACH_opnL", "COACH_opnL", "COACH_inL", "COACH_inL", "COACH_outL"};
const AnimDesc kAnimGroupDescs2[] = {{208, 0x18}, {209, 0x18}, {210, 0x18}, {211, 0x18}, {212, 0x18}};
// The four bike groups list the same 18 actions in the same order and change only the prefix:
// BIKEs_, BIKEv_, BIKEh_ or BIKEd_. The order has to stay equal in all four, because they share
// ids 213 to 230; 219, for example, is the pushes entry in each of them.
const char* const kAnimGroupNames3[] = {"BIKEs_Ride", "BIKEs_Still", "BIKEs_Left", "BIKEs_Right", "BIKEs_Back", "BIKEs_Fwd", "BIKEs_pushes", "BIKEs_jumponR", "BIKEs_jumponL", "BIKEs_kick", "BIKEs_hit", "BIKEs_getoffRHS", "BIKEs_getoffLHS", "BIKEs_getoffBACK", "BIKEs_drivebyLHS", "BIKEs_drivebyRHS", "BIKEs_drivebyFT", "BIKEs_passenger"};
// With shared ids, an id alone does not identify a bike animation: 226 is BIKEs_getoffBACK here
// and BIKEv_getoffBACK in the next group. That entry differs from the two side dismounts by bit
// 0x40, 0x58 against 0x18.
const AnimDesc kAnimGroupDescs3[] = {{213, 0x4}, {214, 0x2014}, {215, 0x2010}, {216, 0x2010}, {217, 0x2010}, {218, 0x2010}, {219, 0x2016}, {220, 0x18}, {221, 0x18}, {222, 0x18}, {223, 0x18}, {224, 0x18}, {225, 0x18}, {226, 0x58}, {227, 0x2014}, {228, 0x2014}, {229, 0x2014}, {230, 0x2004}};
const char* const kAnimGroupNames4[] = {"BIKEv_Ride", "BIKEv_Still", "BIKEv_Left", "BIKEv_Right", "BIKEv_Back", "BIKEv_Fwd", "BIKEv_pushes", "BIKEv_jumponR", "BIKEv_jumponL", "BIKEv_kick", "BIKEv_hit", "BIKEv_getoffRHS", "BIKEv_getoffLHS", "BIKEv_getoffBACK", "BIKEv_drivebyLHS", "BIKEv_drivebyRHS", "BIKEv_drivebyFT", "BIKEv_passenger"};
// Equal to the other three bike tables pair by pair. A flag changed in one of them alone makes the
// same id behave differently from one bike group to the next.
const AnimDesc kAnimGroupDescs4[] = {{213, 0x4}, {214, 0x2014}, {215, 0x2010}, {216, 0x2010}, {217, 0x2010}, {218, 0x2010}, {219, 0x2016}, {220, 0x18}, {221, 0x18}, {222, 0x18}, {223, 0x18}, {224, 0x18}, {225, 0x18}, {226, 0x58}, {227, 0x2014}, {228, 0x2014}, {229, 0x2014}, {230, 0x2004}};
const char* const kAnimGroupNames5[] = {"BIKEh_Ride", "BIKEh_Still", "BIKEh_Left", "BIKEh_Right", "BIKEh_Back", "BIKEh_Fwd", "BIKEh_pushes", "BIKEh_jumponR", "BIKEh_jumponL", "BIKEh_kick", "BIKEh_hit", "BIKEh_getoffRHS", "BIKEh_getoffLHS", "BIKEh_getoffBACK", "BIKEh_drivebyLHS", "BIKEh_drivebyRHS", "BIKEh_drivebyFT", "BIKEh_passenger"};
const AnimDesc kAnimGroupDescs5[] = {{213, 0x4}, {214, 0x2014}, {215, 0x2010}, {216, 0x2010}, {217, 0x2010}, {218, 0x2010}, {219, 0x2016}, {220, 0x18}, {221, 0x18}, {222, 0x18}, {223, 0x18}, {224, 0x18}, {225, 0x18}, {226, 0x58}, {227, 0x2014}, {228, 0x2014}, {229, 0x2014}, {230, 0x2004}};
const char* const kAnimGroupNames6[] = {"BIKEd_Ride", "BIKEd_Still", "BIKEd_Left", "BIKEd_Right", "BIKEd_Back", "BIKEd_Fwd", "BIKEd_pushes", "BIKEd_jumponR", "BIKEd_jumponL", "BIKEd_kick", "BIKEd_hit", "BIKEd_getoffRHS", "BIKEd_getoffLHS", "BIKEd_getoffBACK", "BIKEd_drivebyLHS", "BIKEd_drivebyRHS", "BIKEd_drivebyFT", "BIKEd_passenger"};
// The bike ids have no room to grow at the end: 230 is the passenger entry and 231 already begins
// the quad group.
const AnimDesc kAnimGroupDescs6[] = {{213, 0x4}, {214, 0x2014}, {215, 0x2010}, {216, 0x2010}, {217, 0x2010}, {218, 0x2010}, {219, 0x2016}, {220, 0x18}, {221, 0x18}, {222, 0x18}, {223, 0x18}, {224, 0x18}, {225, 0x18}, {226, 0x58}, {227, 0x2014}, {228, 0x2014}, {229, 0x2014}, {230, 0x2004}};
// Fourteen entries against the bikes' 18: Still, pushes, jumponR and jumponL have no counterpart.
// Positions therefore do not line up with the bike arrays; Left is index 1 here and index 2 there.
const char* const kAnimGroupNames7[] = {"QUAD_ride", "QUAD_Left", "QUAD_Right", "QUAD_back", "QUAD_FWD", "QUAD_kick", "QUAD_hit", "QUAD_getoff_RHS", "QUAD_getoff_LHS", "QUAD_getoff_B", "QUAD_driveby_LHS", "QUAD_driveby_RHS", "QUAD_driveby_FT", "QUAD_passenger"};
// The quad has ids of its own, 231 to 244, but the flags match the bike action of the same kind,
// such as 0x4 for the ride and 0x2004 for the passenger. No fixed offset converts a bike id: Left
// goes from 215 to 232, a step of 17, and the passenger from 230 to 244, a step of 14.
const AnimDesc kAnimGroupDescs7[] = {{231, 0x4}, {232, 0x2010}, {233, 0x2010}, {234, 0x2010}, {235, 0x2010}, {236, 0x18}, {237, 0x18}, {238, 0x18}, {239, 0x18}, {240, 0x58}, {241, 0x2014}, {242, 0x2014}, {243, 0x2014}, {244, 0x2004}};
// These four names also occur in the man group under other ids: FightA_1 is 56 there and 245 here,
// FIGHTIDLE is 49 there and 248 here.
const char* const kAnimGroupNames8[] = {"FightA_1", "FightA_3", "FightA_M", "FIGHTIDLE"};
// Ids start over at 245 in each of the weapon rows, 8 to 32 and 70 to 74, so a weapon entry is
// identified by group and id together. This group stops at 248; unlike the five-entry melee groups
// it has nothing under 249.
const AnimDesc kAnimGroupDescs8[] = {{245, 0x58}, {246, 0x58}, {247, 0x418}, {248, 0x2}};
// FIGHTbodyblow fills 245, 246 and 249, all flagged 0x58, so these three ids give the same motion
// in the same way.
const char* const kAnimGroupNames9[] = {"FIGHTbodyblow", "FIGHTbodyblow", "FIGHTppunch", "FIGHTIDLE", "FIGHTbodyblow"};
// The 0x418 under 247 is 0x18 plus bit 0x400, the value SHOT_partial carries in the man group.
const AnimDesc kAnimGroupDescs9[] = {{245, 0x58}, {246, 0x58}, {247, 0x418}, {248, 0x2}, {249, 0x58}};
// In the five-entry melee groups index 3 is the entry flagged 0x2, here WEAPON_knifeidle. The
// third attack comes after it, at 249, and not beside the first two.
const char* const kAnimGroupNames10[] = {"knife_1", "knife_2", "knife_part", "WEAPON_knifeidle", "knife_3"};
const AnimDesc kAnimGroupDescs10[] = {{245, 0x58}, {246, 0x58}, {247, 0x418}, {248, 0x2}, {249, 0x58}};
// The number in a name is not its position: Bat_4 sits at index 4 under id 249, and the list has
// no Bat_3.
const char* const kAnimGroupNames11[] = {"Bat_1", "Bat_2", "BAT_PART", "Bat_IDLE", "Bat_4"};
// Differs from the knife table in two places: 247 has 0x18 where the knife has 0x418, and 249 has
// 0x18 where it has 0x58. The golfclub, sword, dildo and flowers groups follow this pattern, not
// the knife's.
const AnimDesc kAnimGroupDescs11[] = {{245, 0x58}, {246, 0x58}, {247, 0x18}, {248, 0x2}, {249, 0x18}};
// WEAPON_bat_h occurs twice and its flags depend on the slot: 0x58 under 245 and 0x2 under 248.
// BAT_PART is also the 247 entry of the baseball group.
const char* const kAnimGroupNames12[] = {"WEAPON_bat_h", "WEAPON_golfclub", "BAT_PART", "WEAPON_bat_h", "WEAPON_bat_v"};
const AnimDesc kAnimGroupDescs12[] = {{245, 0x58}, {246, 0x58}, {247, 0x18}, {248, 0x2}, {249, 0x18}};
const char* const kAnimGroupNames13[] = {"WEAPON_csaw", "WEAPON_csawlo", "csaw_part"};
// With ids 245 to 247 only, the group has no idle entry at 248. The chainsaw's idle is in the
// playercsaw movement group instead, as IDLE_csaw under id 3.
const AnimDesc kAnimGroupDescs13[] = {{245, 0x58}, {246, 0x58}, {247, 0x418}};
// The four-entry firearm groups keep the order fire, crouched fire, reload, crouched reload for
// ids 245 to 248. Id 248 is thus a crouched reload here, while in the melee groups it is the entry
// flagged 0x2.
const char* const kAnimGroupNames14[] = {"python_fire", "python_crouchfire", "python_reload", "python_crouchreload"};
// All four values are 0x18, including 248. A table copied from a melee group to start a new
// firearm would bring the wrong flags for 245, 246 and 248.
const AnimDesc kAnimGroupDescs14[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// An fp_ group repeats the names and flags of the plain weapon; what sets its row apart is the
// pair of strings in the last table, here fp_python against python. The arrays are separate
// copies, so an edit to one does not reach the other.
const char* const kAnimGroupNames15[] = {"python_fire", "python_crouchfire", "python_reload", "python_crouchreload"};
const AnimDesc kAnimGroupDescs15[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames16[] = {"colt45_fire", "colt45_crouchfire", "colt45_reload", "colt45_crouchreload"};
const AnimDesc kAnimGroupDescs16[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames17[] = {"colt45_fire", "colt45_crouchfire", "colt45_reload", "colt45_crouchreload"};
const AnimDesc kAnimGroupDescs17[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// The shotgun has no reload entries, so 247 and 248 do not exist in this group or in its fp_ copy.
const char* const kAnimGroupNames18[] = {"shotgun_fire", "shotgun_crouchfire"};
const AnimDesc kAnimGroupDescs18[] = {{245, 0x18}, {246, 0x18}};
const char* const kAnimGroupNames19[] = {"shotgun_fire", "shotgun_crouchfire"};
const AnimDesc kAnimGroupDescs19[] = {{245, 0x18}, {246, 0x18}};
const char* const kAnimGroupNames20[] = {"buddy_fire", "buddy_crouchfire", "buddy_reload", "buddy_crouchreload"};
const AnimDesc kAnimGroupDescs20[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames21[] = {"buddy_fire", "buddy_crouchfire", "buddy_reload", "buddy_crouchreload"};
const AnimDesc kAnimGroupDescs21[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// The position gives the meaning, so TEC_reload has to stay at index 2: the id 247 beside it is
// the reload of the other four-entry firearms too.
const char* const kAnimGroupNames22[] = {"TEC_fire", "TEC_crouchfire", "TEC_reload", "TEC_crouchreload"};
const AnimDesc kAnimGroupDescs22[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames23[] = {"TEC_fire", "TEC_crouchfire", "TEC_reload", "TEC_crouchreload"};
const AnimDesc kAnimGroupDescs23[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames24[] = {"UZI_fire", "UZI_crouchfire", "UZI_reload", "UZI_crouchreload"};
const AnimDesc kAnimGroupDescs24[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames25[] = {"UZI_fire", "UZI_crouchfire", "UZI_reload", "UZI_crouchreload"};
const AnimDesc kAnimGroupDescs25[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// The rifle says load where the handguns say reload, but the slots are the same: RIFLE_load is 247
// and RIFLE_crouchload is 248.
const char* const kAnimGroupNames26[] = {"RIFLE_fire", "RIFLE_crouchfire", "RIFLE_load", "RIFLE_crouchload"};
const AnimDesc kAnimGroupDescs26[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames27[] = {"RIFLE_fire", "RIFLE_crouchfire", "RIFLE_load", "RIFLE_crouchload"};
const AnimDesc kAnimGroupDescs27[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// M60_fire stands for both fire and crouched fire, which keeps 246 filled and the reload at 247.
// Listing it once would move M60_reload to 246. There is no entry for 248.
const char* const kAnimGroupNames28[] = {"M60_fire", "M60_fire", "M60_reload"};
const AnimDesc kAnimGroupDescs28[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}};
// The sniper has a row of its own but the rifle's animations, and its row gives "rifle" as the
// second string. Renaming a RIFLE_ animation therefore touches four arrays: 26, 27, 29 and 30.
const char* const kAnimGroupNames29[] = {"RIFLE_fire", "RIFLE_crouchfire", "RIFLE_load", "RIFLE_crouchload"};
const AnimDesc kAnimGroupDescs29[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames30[] = {"RIFLE_fire", "RIFLE_crouchfire", "RIFLE_load", "RIFLE_crouchload"};
const AnimDesc kAnimGroupDescs30[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// The slots depart from the firearm order: 247, a reload for the guns, is WEAPON_start_throw here.
// WEAPON_throwu is also in the man group, under id 70.
const char* const kAnimGroupNames31[] = {"WEAPON_throw", "WEAPON_throwu", "WEAPON_start_throw"};
const AnimDesc kAnimGroupDescs31[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}};
// One entry, so 245 is the only valid id in this group; index 1, the crouched fire of the guns,
// would already lie past the end of both arrays.
const char* const kAnimGroupNames32[] = {"FLAME_fire"};
const AnimDesc kAnimGroupDescs32[] = {{245, 0x18}};
const char* const kAnimGroupNames33[] = {"CPR"};
// From here ids do not rise with the row: this group uses 253 and the sunbathe group after it 250.
// Ids 251 and 252 appear in no table here.
const AnimDesc kAnimGroupDescs33[] = {{253, 0x18}};
const char* const kAnimGroupNames34[] = {"batherdown"};
// 0xd2 has 0x10 set and 0x8 clear, as on the lying falls of the man group, with 0x2, 0x40 and 0x80
// added.
const AnimDesc kAnimGroupDescs34[] = {{250, 0xd2}};
const char* const kAnimGroupNames35[] = {"stretch", "time", "shldr", "strleg"};
// Each of the four values is the common 0x18 plus bit 0x4.
const AnimDesc kAnimGroupDescs35[] = {{254, 0x1c}, {255, 0x1c}, {256, 0x1c}, {257, 0x1c}};
const char* const kAnimGroupNames36[] = {"riot_angry", "riot_angry_b", "riot_chant", "riot_punches", "riot_shout", "riot_challenge", "riot_fuku"};
// The first five entries have 0x1a, while riot_challenge and riot_fuku have 0x18, without bit 0x2.
// Flags go by position, so a name moved without its pair would pick up the wrong value.
const AnimDesc kAnimGroupDescs36[] = {{258, 0x1a}, {259, 0x1a}, {260, 0x1a}, {261, 0x1a}, {262, 0x1a}, {263, 0x18}, {264, 0x18}};
const char* const kAnimGroupNames37[] = {"strip_A", "strip_B", "strip_C", "strip_D", "strip_E", "strip_F", "strip_G"};
// The same two values as in the riot group, but not in one run: strip_E (269) and strip_G (271)
// have 0x18, with strip_F (270) at 0x1a between them.
const AnimDesc kAnimGroupDescs37[] = {{265, 0x1a}, {266, 0x1a}, {267, 0x1a}, {268, 0x1a}, {269, 0x18}, {270, 0x1a}, {271, 0x18}};
// Rows 39 to 69 are movement sets that reuse ids 0 to 4 of the man group in its order: walk, run,
// sprint, idle, walk start. The same id thus gives another style in another group; id 0 is
// walk_civi in man and walk_player here.
const char* const kAnimGroupNames39[] = {"walk_player", "run_player", "sprint_panic", "IDLE_STANCE", "walk_start"};
// Equal to the first five pairs of the man table. These sets stop at id 4, so a movement such as
// run_stop, id 5, exists only in the man group.
const AnimDesc kAnimGroupDescs39[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// run_rocket fills both the run and the sprint slot, so ids 1 and 2 give the same motion. The
// repeat is needed: without it idle_rocket would move to id 2 and the walk start to id 3.
const char* const kAnimGroupNames40[] = {"walk_rocket", "run_rocket", "run_rocket", "idle_rocket", "walk_start_rocket"};
const AnimDesc kAnimGroupDescs40[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// Takes its walk, idle and walk start from the player group; only the run and the sprint differ,
// as run_1armed and SPRINT_civi.
const char* const kAnimGroupNames41[] = {"walk_player", "run_1armed", "SPRINT_civi", "IDLE_STANCE", "walk_start"};
const AnimDesc kAnimGroupDescs41[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// All five entries are armed versions. idle_armed is also in the man group as id 10, with 0x18
// there and 0x2 here.
const char* const kAnimGroupNames42[] = {"walk_armed", "run_armed", "run_armed", "idle_armed", "walk_start_armed"};
const AnimDesc kAnimGroupDescs42[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// One name away from the player group: the sprint slot holds run_player in place of sprint_panic.
const char* const kAnimGroupNames43[] = {"walk_player", "run_player", "run_player", "IDLE_STANCE", "walk_start"};
const AnimDesc kAnimGroupDescs43[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The idle is spelled IDLE_csaw here and idle_csaw in rows 67 to 69. Case varies like this across
// the tables, so an exact comparison would take the two for different names.
const char* const kAnimGroupNames44[] = {"walk_csaw", "run_csaw", "run_csaw", "IDLE_csaw", "walk_start_csaw"};
const AnimDesc kAnimGroupDescs44[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// Apart from upper and lower case, only the walk differs from the first five names of the man
// group.
const char* const kAnimGroupNames45[] = {"WALK_shuffle", "RUN_civi", "sprint_panic", "IDLE_STANCE", "walk_start"};
const AnimDesc kAnimGroupDescs45[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// Only the walk differs from the man group, as in the jogger group below.
const char* const kAnimGroupNames46[] = {"walk_old", "run_civi", "sprint_panic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs46[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames47[] = {"walk_gang1", "run_gang1", "sprint_panic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs47[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The run is run_gang1, shared with the group above, so the two gang groups differ in their walk
// alone.
const char* const kAnimGroupNames48[] = {"walk_gang2", "run_gang1", "sprint_panic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs48[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The sprint is woman_runpanic, as in the woman group; a name's prefix does not tell which groups
// use it.
const char* const kAnimGroupNames49[] = {"walk_fat", "run_civi", "woman_runpanic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs49[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames50[] = {"walk_fatold", "run_fatold", "woman_runpanic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs50[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames51[] = {"JOG_maleA", "run_civi", "sprint_panic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs51[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The base for the seven sets up to row 58, which keep woman_run, woman_idlestance and walk_start
// and change the walk. The shopping group also changes the sprint, using woman_run there instead
// of woman_runpanic.
const char* const kAnimGroupNames52[] = {"woman_walknorm", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs52[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames53[] = {"woman_walkshop", "woman_run", "woman_run", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs53[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames54[] = {"woman_walkbusy", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs54[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames55[] = {"woman_walksexy", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs55[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// walk_fat is shared with the fatman group, so replacing that animation alters both.
const char* const kAnimGroupNames56[] = {"walk_fat", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs56[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames57[] = {"woman_walkold", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs57[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The walk slot holds a jog, as it does in the jogger group, so id 0 is not a walking pace in
// either of them.
const char* const kAnimGroupNames58[] = {"JOG_maleB", "woman_run", "woman_runpanic", "woman_idlestance", "walk_start"};
const AnimDesc kAnimGroupDescs58[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// The slots hold faster motions than usual: run_fatold is the walk, and woman_runpanic is both run
// and sprint.
const char* const kAnimGroupNames59[] = {"run_fatold", "woman_runpanic", "woman_runpanic", "idle_stance", "walk_start"};
const AnimDesc kAnimGroupDescs59[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// skate_idle is both the idle and the walk start, with 0x2 under id 3 and 0x40 under id 4. Among
// the movement sets of rows 39 to 69, this is the one whose second string is not "ped".
const char* const kAnimGroupNames60[] = {"skate_run", "skate_sprint", "skate_sprint", "skate_idle", "skate_idle"};
const AnimDesc kAnimGroupDescs60[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
// In the nine direction sets, rows 61 to 69, run and sprint share one name, and the idle is that
// of the matching forward set, since standing has no direction.
const char* const kAnimGroupNames61[] = {"walk_back", "run_back", "run_back", "IDLE_STANCE", "walk_start_back"};
// Moving backwards keeps the flags of the forward sets, 0x162 and 0x40; the left and right sets do
// not.
const AnimDesc kAnimGroupDescs61[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames62[] = {"walk_left", "run_left", "run_left", "IDLE_STANCE", "walk_start_left"};
// The sideways sets add bit 0x80 to the moving entries: 0x162 becomes 0x1e2 and 0x40 becomes 0xc0,
// while the idle keeps 0x2. This holds for left and right in the player, rocket and csaw sets, so
// a new sideways set should start from this table and not from a forward one.
const AnimDesc kAnimGroupDescs62[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
const char* const kAnimGroupNames63[] = {"walk_right", "run_right", "run_right", "IDLE_STANCE", "walk_start_right"};
const AnimDesc kAnimGroupDescs63[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
// The walk start is named walkst_ here and in the five sets below, where the player sets have
// walk_start_, so its name cannot be built from the player's by swapping a word.
const char* const kAnimGroupNames64[] = {"walk_rocket_back", "run_rocket_back", "run_rocket_back", "idle_rocket", "walkst_rocket_back"};
const AnimDesc kAnimGroupDescs64[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames65[] = {"walk_rocket_left", "run_rocket_left", "run_rocket_left", "idle_rocket", "walkst_rocket_left"};
const AnimDesc kAnimGroupDescs65[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
const char* const kAnimGroupNames66[] = {"walk_rocket_right", "run_rocket_right", "run_rocket_right", "idle_rocket", "walkst_rocket_right"};
const AnimDesc kAnimGroupDescs66[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
const char* const kAnimGroupNames67[] = {"walk_csaw_back", "run_csaw_back", "run_csaw_back", "idle_csaw", "walkst_csaw_back"};
const AnimDesc kAnimGroupDescs67[] = {{0, 0x162}, {1, 0x162}, {2, 0x162}, {3, 0x2}, {4, 0x40}};
const char* const kAnimGroupNames68[] = {"walk_csaw_left", "run_csaw_left", "run_csaw_left", "idle_csaw", "walkst_csaw_left"};
const AnimDesc kAnimGroupDescs68[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
const char* const kAnimGroupNames69[] = {"walk_csaw_right", "run_csaw_right", "run_csaw_right", "idle_csaw", "walkst_csaw_right"};
const AnimDesc kAnimGroupDescs69[] = {{0, 0x1e2}, {1, 0x1e2}, {2, 0x1e2}, {3, 0x2}, {4, 0xc0}};
// CrouchReload names no weapon and SilenceCrouchFire lacks the underscore, but the slots are those
// of the other four-entry firearms: CrouchReload is 248.
const char* const kAnimGroupNames70[] = {"Silence_fire", "SilenceCrouchFire", "Silence_reload", "CrouchReload"};
const AnimDesc kAnimGroupDescs70[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
const char* const kAnimGroupNames71[] = {"Silence_fire", "SilenceCrouchFire", "Silence_reload", "CrouchReload"};
const AnimDesc kAnimGroupDescs71[] = {{245, 0x18}, {246, 0x18}, {247, 0x18}, {248, 0x18}};
// sword_2 is index 1 but sword_3 is index 4, after the part and idle entries, so the digit in the
// name cannot serve as an index.
const char* const kAnimGroupNames72[] = {"sword_1", "sword_2", "sword_part", "sword_IDLE", "sword_3"};
const AnimDesc kAnimGroupDescs72[] = {{245, 0x58}, {246, 0x58}, {247, 0x18}, {248, 0x2}, {249, 0x18}};
// FightA_M is also the 247 entry of the unarmed group, but with 0x18 here against 0x418 there: the
// flags belong to the group's entry, not to the animation.
const char* const kAnimGroupNames73[] = {"DILDO_1", "DILDO_2", "FightA_M", "DILDO_IDLE", "DILDO_3"};
const AnimDesc kAnimGroupDescs73[] = {{245, 0x58}, {246, 0x58}, {247, 0x18}, {248, 0x2}, {249, 0x18}};
// Flower_attack fills four of the five slots, 248 among them, so the flags alone tell them apart:
// 0x58 at 245 and 246, 0x2 at 248 and 0x18 at 249.
const char* const kAnimGroupNames74[] = {"Flower_attack", "Flower_attack", "Flower_attack_M", "Flower_attack", "Flower_attack"};
const AnimDesc kAnimGroupDescs74[] = {{245, 0x58}, {246, 0x58}, {247, 0x18}, {248, 0x2}, {249, 0x18}};
const char* const kAnimGroupNames110[] = {"Swim_Breast", "SWIM_crawl", "Swim_Dive_Under", "Swim_Under", "Swim_Glide", "Swim_jumpout"};
// Ids jump from 271, the last of the strip group, to 348. The index is the id minus 348:
// Swim_Glide, id 352, is index 4. Swim_Tread is not in this set but in the man group, as id 191.
const AnimDesc kAnimGroupDescs110[] = {{348, 0x76}, {349, 0x76}, {350, 0x58}, {351, 0x54}, {352, 0x16}, {353, 0x1c}};
}  // namespace

// The row index is the group id, so a row inserted or removed in the middle renumbers the later
// groups. The number after the 25 is the length of both arrays and must be changed with them; one
// too high reads past their ends. Rows with 0 have null pointers, so check the count before using
// either. The second string often equals the first, but many rows share "ped", and the sniper rows
// use the rifle's. Too many rows fail to compile, while too few leave zeroed rows at the end.
const AnimAssocGroupDesc kAnimAssocGroupDescs[kNumAnimGroupDescs] = {
    {"man", "ped", 25, 199, kAnimGroupNames0, kAnimGroupDescs0},
    {"van", "van", 25, 8, kAnimGroupNames1, kAnimGroupDescs1},
    {"coach", "coach", 25, 5, kAnimGroupNames2, kAnimGroupDescs2},
    {"bikes", "bikes", 25, 18, kAnimGroupNames3, kAnimGroupDescs3},
    {"bikev", "bikev", 25, 18, kAnimGroupNames4, kAnimGroupDescs4},
    {"bikeh", "bikeh", 25, 18, kAnimGroupNames5, kAnimGroupDescs5},
    {"biked", "biked", 25, 18, kAnimGroupNames6, kAnimGroupDescs6},
    {"quad", "quad", 25, 14, kAnimGroupNames7, kAnimGroupDescs7},
    {"unarmed", "ped", 25, 4, kAnimGroupNames8, kAnimGroupDescs8},
    {"screwdrv", "ped", 25, 5, kAnimGroupNames9, kAnimGroupDescs9},
    {"knife", "knife", 25, 5, kAnimGroupNames10, kAnimGroupDescs10},
    {"baseball", "baseball", 25, 5, kAnimGroupNames11, kAnimGroupDescs11},
    {"golfclub", "golfclub", 25, 5, kAnimGroupNames12, kAnimGroupDescs12},
    {"chainsaw", "chainsaw", 25, 3, kAnimGroupNames13, kAnimGroupDescs13},
    {"python", "python", 25, 4, kAnimGroupNames14, kAnimGroupDescs14},
    {"fp_python", "fp_python", 25, 4, kAnimGroupNames15, kAnimGroupDescs15},
    {"colt45", "colt45", 25, 4, kAnimGroupNames16, kAnimGroupDescs16},
    {"fp_colt45", "fp_colt45", 25, 4, kAnimGroupNames17, kAnimGroupDescs17},
    {"shotgun", "shotgun", 25, 2, kAnimGroupNames18, kAnimGroupDescs18},
    {"fp_shotgun", "fp_shotgun", 25, 2, kAnimGroupNames19, kAnimGroupDescs19},
    {"buddy", "buddy", 25, 4, kAnimGroupNames20, kAnimGroupDescs20},
    {"fp_buddy", "fp_buddy", 25, 4, kAnimGroupNames21, kAnimGroupDescs21},
    {"tec", "tec", 25, 4, kAnimGroupNames22, kAnimGroupDescs22},
    {"fp_tec", "fp_tec", 25, 4, kAnimGroupNames23, kAnimGroupDescs23},
    {"uzi", "uzi", 25, 4, kAnimGroupNames24, kAnimGroupDescs24},
    {"fp_uzi", "fp_uzi", 25, 4, kAnimGroupNames25, kAnimGroupDescs25},
    {"rifle", "rifle", 25, 4, kAnimGroupNames26, kAnimGroupDescs26},
    {"fp_rifle", "fp_rifle", 25, 4, kAnimGroupNames27, kAnimGroupDescs27},
    {"m60", "m60", 25, 3, kAnimGroupNames28, kAnimGroupDescs28},
    {"sniper", "rifle", 25, 4, kAnimGroupNames29, kAnimGroupDescs29},
    {"fp_sniper", "fp_rifle", 25, 4, kAnimGroupNames30, kAnimGroupDescs30},
    {"grenade", "grenade", 25, 3, kAnimGroupNames31, kAnimGroupDescs31},
    {"flame", "flame", 25, 1, kAnimGroupNames32, kAnimGroupDescs32},
    {"medic", "medic", 25, 1, kAnimGroupNames33, kAnimGroupDescs33},
    {"sunbathe", "sunbathe", 25, 1, kAnimGroupNames34, kAnimGroupDescs34},
    {"playidles", "playidles", 25, 4, kAnimGroupNames35, kAnimGroupDescs35},
    {"riot", "riot", 25, 7, kAnimGroupNames36, kAnimGroupDescs36},
    {"strip", "strip", 25, 7, kAnimGroupNames37, kAnimGroupDescs37},
    {"actor1", "actor1", 25, 0, nullptr, nullptr},
    {"player", "ped", 25, 5, kAnimGroupNames39, kAnimGroupDescs39},
    {"playerrocket", "ped", 25, 5, kAnimGroupNames40, kAnimGroupDescs40},
    {"player1armed", "ped", 25, 5, kAnimGroupNames41, kAnimGroupDescs41},
    {"player2armed", "ped", 25, 5, kAnimGroupNames42, kAnimGroupDescs42},
    {"playerBBBat", "ped", 25, 5, kAnimGroupNames43, kAnimGroupDescs43},
    {"playercsaw", "ped", 25, 5, kAnimGroupNames44, kAnimGroupDescs44},
    {"shuffle", "ped", 25, 5, kAnimGroupNames45, kAnimGroupDescs45},
    {"oldman", "ped", 25, 5, kAnimGroupNames46, kAnimGroupDescs46},
    {"gang1", "ped", 25, 5, kAnimGroupNames47, kAnimGroupDescs47},
    {"gang2", "ped", 25, 5, kAnimGroupNames48, kAnimGroupDescs48},
    {"fatman", "ped", 25, 5, kAnimGroupNames49, kAnimGroupDescs49},
    {"oldfatman", "ped", 25, 5, kAnimGroupNames50, kAnimGroupDescs50},
    {"jogger", "ped", 25, 5, kAnimGroupNames51, kAnimGroupDescs51},
    {"woman", "ped", 25, 5, kAnimGroupNames52, kAnimGroupDescs52},
    {"shopping", "ped", 25, 5, kAnimGroupNames53, kAnimGroupDescs53},
    {"busywoman", "ped", 25, 5, kAnimGroupNames54, kAnimGroupDescs54},
    {"sexywoman", "ped", 25, 5, kAnimGroupNames55, kAnimGroupDescs55},
    {"fatwoman", "ped", 25, 5, kAnimGroupNames56, kAnimGroupDescs56},
    {"oldwoman", "ped", 25, 5, kAnimGroupNames57, kAnimGroupDescs57},
    {"jogwoman", "ped", 25, 5, kAnimGroupNames58, kAnimGroupDescs58},
    {"panicchunky", "ped", 25, 5, kAnimGroupNames59, kAnimGroupDescs59},
    {"skate", "skate", 25, 5, kAnimGroupNames60, kAnimGroupDescs60},
    {"playerback", "ped", 25, 5, kAnimGroupNames61, kAnimGroupDescs61},
    {"playerleft", "ped", 25, 5, kAnimGroupNames62, kAnimGroupDescs62},
    {"playerright", "ped", 25, 5, kAnimGroupNames63, kAnimGroupDescs63},
    {"rocketback", "ped", 25, 5, kAnimGroupNames64, kAnimGroupDescs64},
    {"rocketleft", "ped", 25, 5, kAnimGroupNames65, kAnimGroupDescs65},
    {"rocketright", "ped", 25, 5, kAnimGroupNames66, kAnimGroupDescs66},
    {"csawback", "ped", 25, 5, kAnimGroupNames67, kAnimGroupDescs67},
    {"csawleft", "ped", 25, 5, kAnimGroupNames68, kAnimGroupDescs68},
    {"csawright", "ped", 25, 5, kAnimGroupNames69, kAnimGroupDescs69},
    {"silenced", "silenced", 25, 4, kAnimGroupNames70, kAnimGroupDescs70},
    {"fp_silenced", "fp_silenced", 25, 4, kAnimGroupNames71, kAnimGroupDescs71},
    {"sword", "sword", 25, 5, kAnimGroupNames72, kAnimGroupDescs72},
    {"dildo", "dildo", 25, 5, kAnimGroupNames73, kAnimGroupDescs73},
    {"flowers", "flowers", 25, 5, kAnimGroupNames74, kAnimGroupDescs74},
    {"carry", "carry", 25, 0, nullptr, nullptr},
    {"otb", "otb", 25, 0, nullptr, nullptr},
    {"bar", "bar", 25, 0, nullptr, nullptr},
    {"beach", "beach", 25, 0, nullptr, nullptr},
    {"benchpress", "benchpress", 25, 0, nullptr, nullptr},
    {"blowjobz", "blowjobz", 25, 0, nullptr, nullptr},
    {"bomber", "bomber", 25, 0, nullptr, nullptr},
    {"bsktball", "bsktball", 25, 0, nullptr, nullptr},
    {"camera", "camera", 25, 0, nullptr, nullptr},
    {"cop_ambient", "cop_ambient", 25, 0, nullptr, nullptr},
    {"crack", "crack", 25, 0, nullptr, nullptr},
    {"crib", "crib", 25, 0, nullptr, nullptr},
    {"dancing", "dancing", 25, 0, nullptr, nullptr},
    {"dealer", "dealer", 25, 0, nullptr, nullptr},
    {"food", "food", 25, 0, nullptr, nullptr},
    {"gangs", "gangs", 25, 0, nullptr, nullptr},
    {"ghands", "ghands", 25, 0, nullptr, nullptr},
    {"graveyard", "graveyard", 25, 0, nullptr, nullptr},
    {"int_house", "int_house", 25, 0, nullptr, nullptr},
    {"int_office", "int_office", 25, 0, nullptr, nullptr},
    {"int_shop", "int_shop", 25, 0, nullptr, nullptr},
    {"jst_buisness", "jst_buisness", 25, 0, nullptr, nullptr},
    {"kissing", "kissing", 25, 0, nullptr, nullptr},
    {"lowrider", "lowrider", 25, 0, nullptr, nullptr},
    {"misc", "misc", 25, 0, nullptr, nullptr},
    {"on_lookers", "on_lookers", 25, 0, nullptr, nullptr},
    {"park", "park", 25, 0, nullptr, nullptr},
    {"actors2", "actors2", 25, 0, nullptr, nullptr},
    {"police", "police", 25, 0, nullptr, nullptr},
    {"rapping", "rapping", 25, 0, nullptr, nullptr},
    {"rob_bank", "rob_bank", 25, 0, nullptr, nullptr},
    {"shop", "shop", 25, 0, nullptr, nullptr},
    {"smoking", "smoking", 25, 0, nullptr, nullptr},
    {"swat", "swat", 25, 0, nullptr, nullptr},
    {"actor3", "actor3", 25, 0, nullptr, nullptr},
    {"swim", "swim", 25, 6, kAnimGroupNames110, kAnimGroupDescs110},
};
