// The sample world's generated moves (see SampleMoves.h).
//   1. Stances and their turns
//   2. Move makers: held poses, timed steps, cycles
//   3. The ped block: the base group's moves and the walking styles
//   4. The vehicles' blocks: the van, the riders, the quad
//   5. The weapons' blocks
//   6. The wait states' blocks and the skaters'
//   7. The block table

#include "tools/worldgen/SampleMoves.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <initializer_list>
#include <map>
#include <numbers>
#include <strings.h>

namespace {

// ---- 1. Stances and their turns -----------------------------------------------------

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kQuarter = kPi / 2.0f;

// Where a limb points, in its parent's frame: outward (the right limbs' +x, the left ones'
// -x), ahead (+y) and up (+z). At rest (no turn) the figure's arms point outward and its
// legs down.
struct Limb {
    float side = 0.0f, ahead = 0.0f, up = -1.0f;
};
constexpr Limb kHang{0.05f, 0.0f, -1.0f};           // the arm at the side
constexpr Limb kDown{0.0f, 0.0f, -1.0f};            // the leg straight
constexpr Limb kAhead{0.15f, 1.0f, 0.0f};           // the arm straight ahead
constexpr Limb kAheadLow{0.2f, 0.9f, -0.45f};       // reaching ahead and down
constexpr Limb kAheadHigh{0.15f, 0.8f, 0.6f};       // ahead and raised
constexpr Limb kUp{0.2f, 0.1f, 1.0f};               // raised over the head
constexpr Limb kGuard{0.3f, 0.85f, 0.35f};          // a fist up in front
constexpr Limb kBack{0.2f, -0.7f, -0.7f};           // behind the body
constexpr Limb kHip{0.7f, -0.1f, -0.7f};            // elbow out, hand on the hip
constexpr Limb kHalfOut{0.7f, 0.1f, -0.7f};         // half way out from the side
constexpr Limb kLegAhead{0.0f, 1.0f, 0.0f};         // seated: the leg laid ahead
constexpr Limb kLegCrouch{0.05f, 0.7f, -0.7f};      // crouched: feet ahead of the body
constexpr Limb kLegKneel{0.05f, -0.85f, -0.5f};     // kneeling: the leg laid back
constexpr Limb kLegKick{0.0f, 0.9f, -0.3f};         // kicking ahead
constexpr Limb kLegSpread{0.35f, 0.0f, -0.94f};     // standing wide
constexpr Limb kLegRide{0.25f, 0.6f, -0.75f};       // astride a saddle

// The body at one moment. Angles in radians: the pelvis (the whole body) leant forward
// about x, turned left about z, tilted towards its right about y; the spine bent forward
// and twisted left above it; the pelvis lowered by `drop` from its standing height.
struct Stance {
    float drop = 0.0f;
    float lean = 0.0f;
    float turn = 0.0f;
    float tilt = 0.0f;
    float bend = 0.0f;
    float twist = 0.0f;
    Limb rArm = kHang;
    Limb lArm = kHang;
    Limb rLeg = kDown;
    Limb lLeg = kDown;
};

// Lying still, the pelvis 0.12 above the ground: on the back (face up, the head behind
// the feet) with the arms along the body, or on the front with the hands by the shoulders.
constexpr float kLyingDrop = 0.78f;
constexpr Stance kStand{};
constexpr Stance kLieBack{.drop = kLyingDrop, .lean = -kQuarter};
constexpr Stance kLieFront{.drop = kLyingDrop, .lean = kQuarter, .rArm = {0.6f, 0.3f, 0.3f},
                           .lArm = {0.6f, 0.3f, 0.3f}};
constexpr Stance kSitGround{.drop = kLyingDrop, .lean = -0.25f, .rArm = {0.3f, -0.45f, -0.85f},
                            .lArm = {0.3f, -0.45f, -0.85f}, .rLeg = kLegAhead, .lLeg = kLegAhead};
constexpr Stance kCrouch{.drop = 0.35f, .lean = 0.1f, .bend = 0.3f, .rArm = kAheadLow, .lArm = kAheadLow,
                         .rLeg = kLegCrouch, .lLeg = kLegCrouch};
constexpr Stance kKneel{.drop = 0.45f, .bend = 0.2f, .rArm = kAheadLow, .lArm = kAheadLow, .rLeg = kLegKneel,
                        .lLeg = kLegKneel};
constexpr Stance kFight{.bend = 0.15f, .twist = 0.2f, .rArm = kGuard, .lArm = kGuard, .rLeg = {0.1f, -0.2f, -0.97f},
                        .lLeg = {0.1f, 0.25f, -0.96f}};
// Seated in a car: the thighs laid ahead, the hands at the wheel.
constexpr Stance kSeat{.rArm = {0.3f, 0.85f, -0.3f}, .lArm = {0.3f, 0.85f, -0.3f}, .rLeg = kLegAhead,
                      .lLeg = kLegAhead};
constexpr Stance kSeatLow{.lean = -0.25f, .rArm = {0.3f, 0.9f, -0.1f}, .lArm = {0.3f, 0.9f, -0.1f},
                          .rLeg = {0.0f, 1.0f, 0.2f}, .lLeg = {0.0f, 1.0f, 0.2f}};
// Astride a saddle, the hands on the bars.
constexpr Stance kRide{.lean = 0.3f, .rArm = {0.35f, 0.9f, -0.25f}, .lArm = {0.35f, 0.9f, -0.25f}, .rLeg = kLegRide,
                       .lLeg = kLegRide};
// Holding a gun ahead with both hands.
constexpr Stance kAimTwoHands{.twist = 0.25f, .rArm = kAhead, .lArm = {-0.25f, 1.0f, 0.0f}};

struct Quat {
    float x = 0.0f, y = 0.0f, z = 0.0f, w = 1.0f;
};

Quat Mul(const Quat& a, const Quat& b)
{
    return {a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y, a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
            a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w, a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z};
}

Quat AxisTurn(float ax, float ay, float az, float angle)
{
    const float s = std::sin(angle / 2.0f);
    return {ax * s, ay * s, az * s, std::cos(angle / 2.0f)};
}

// The shortest turn taking the unit direction from onto the direction to; `flip` is the
// axis of the half turn for a direction pointing straight back.
Quat Arc(const float from[3], float tx, float ty, float tz, const float flip[3])
{
    const float length = std::sqrt(tx * tx + ty * ty + tz * tz);
    tx /= length;
    ty /= length;
    tz /= length;
    const float dot = from[0] * tx + from[1] * ty + from[2] * tz;
    if (dot < -0.9999f)
        return {flip[0], flip[1], flip[2], 0.0f};
    Quat q{from[1] * tz - from[2] * ty, from[2] * tx - from[0] * tz, from[0] * ty - from[1] * tx, 1.0f + dot};
    const float n = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z + q.w * q.w);
    return {q.x / n, q.y / n, q.z / n, q.w / n};
}

// A limb's turn from its rest direction; `right` mirrors the outward axis.
Quat ArmTurn(const Limb& limb, bool right)
{
    static const float kRight[3] = {1.0f, 0.0f, 0.0f}, kLeft[3] = {-1.0f, 0.0f, 0.0f}, kFlip[3] = {0.0f, 0.0f, 1.0f};
    return Arc(right ? kRight : kLeft, right ? limb.side : -limb.side, limb.ahead, limb.up, kFlip);
}

Quat LegTurn(const Limb& limb, bool right)
{
    static const float kRest[3] = {0.0f, 0.0f, -1.0f}, kFlip[3] = {1.0f, 0.0f, 0.0f};
    return Arc(kRest, right ? limb.side : -limb.side, limb.ahead, limb.up, kFlip);
}

Quat PelvisTurn(const Stance& s)
{
    return Mul(Mul(AxisTurn(0, 0, 1, s.turn), AxisTurn(1, 0, 0, -s.lean)), AxisTurn(0, 1, 0, s.tilt));
}

Quat SpineTurn(const Stance& s) { return Mul(AxisTurn(0, 0, 1, s.twist), AxisTurn(1, 0, 0, -s.bend)); }

Stance Blend(const Stance& a, const Stance& b, float f)
{
    const auto mix = [f](float x, float y) { return x + (y - x) * f; };
    const auto limb = [&mix](const Limb& x, const Limb& y) {
        return Limb{mix(x.side, y.side), mix(x.ahead, y.ahead), mix(x.up, y.up)};
    };
    return {mix(a.drop, b.drop),         mix(a.lean, b.lean),         mix(a.turn, b.turn),
            mix(a.tilt, b.tilt),         mix(a.bend, b.bend),         mix(a.twist, b.twist),
            limb(a.rArm, b.rArm),        limb(a.lArm, b.lArm),        limb(a.rLeg, b.rLeg),
            limb(a.lLeg, b.lLeg)};
}

// A limb swung forward by `angle` radians from hanging (or from pointing down).
Limb Swung(float angle, float side = 0.05f) { return {side, std::sin(angle), -std::cos(angle)}; }

// ---- 2. Move makers: held poses, timed steps, cycles ------------------------------------

// Which of the figure's bones a move keys: a move over the whole body, or one over part of
// it that leaves the rest to the moves beneath it (the partial moves of the group table).
enum Parts : unsigned {
    kPelvis = 1,
    kSpine = 2,
    kRightArm = 4,
    kLeftArm = 8,
    kLegs = 16,
    kArms = kRightArm | kLeftArm,
    kUpper = kSpine | kArms,
    kWhole = kPelvis | kUpper | kLegs,
};

struct Move {
    std::string name;
    std::vector<std::pair<float, Stance>> keys;  // (time in seconds, stance), in time order
    unsigned parts = kWhole;
    float travelSide = 0.0f, travelAhead = 0.0f;  // the root's stride over the move
};

AnimGenKey Key(const Quat& q, float time)
{
    AnimGenKey key;
    key.rot[0] = q.x;
    key.rot[1] = q.y;
    key.rot[2] = q.z;
    key.rot[3] = q.w;
    key.time = time;
    return key;
}

AnimGenAnimation Build(const Move& move)
{
    AnimGenAnimation anim;
    anim.name = move.name;
    const float length = move.keys.back().first;
    if (move.travelSide != 0.0f || move.travelAhead != 0.0f) {
        AnimGenSequence root;
        root.name = "Root";
        root.frameType = 2;
        for (const auto& [time, stance] : move.keys) {
            AnimGenKey key;
            key.time = time;
            key.trans[0] = move.travelSide * time / length;
            key.trans[1] = move.travelAhead * time / length;
            root.keys.push_back(key);
        }
        anim.sequences.push_back(root);
    }
    const auto add = [&](unsigned part, const char* bone, const std::function<Quat(const Stance&)>& turn) {
        if (!(move.parts & part))
            return;
        AnimGenSequence sequence;
        sequence.name = bone;
        for (const auto& [time, stance] : move.keys)
            sequence.keys.push_back(Key(turn(stance), time));
        anim.sequences.push_back(sequence);
    };
    if (move.parts & kPelvis) {
        AnimGenSequence pelvis;
        pelvis.name = "Pelvis";
        // Lowered moves carry the pelvis's place (the rest place 1 above the base, with
        // the figure's lift); the others leave it to the bone's rest.
        const bool lowered =
            std::any_of(move.keys.begin(), move.keys.end(), [](const auto& k) { return k.second.drop != 0.0f; });
        pelvis.frameType = lowered ? 2 : 1;
        for (const auto& [time, stance] : move.keys) {
            AnimGenKey key = Key(PelvisTurn(stance), time);
            key.trans[2] = 1.0f + kSampleWorldPedLift - stance.drop;
            pelvis.keys.push_back(key);
        }
        anim.sequences.push_back(pelvis);
    }
    add(kSpine, "Spine", SpineTurn);
    add(kRightArm, "R UpperArm", [](const Stance& s) { return ArmTurn(s.rArm, true); });
    add(kLeftArm, "L UpperArm", [](const Stance& s) { return ArmTurn(s.lArm, false); });
    add(kLegs, "R Thigh", [](const Stance& s) { return LegTurn(s.rLeg, true); });
    add(kLegs, "L Thigh", [](const Stance& s) { return LegTurn(s.lLeg, false); });
    return anim;
}

// A pose held for the move's length.
Move Hold(const char* name, float length, const Stance& s, unsigned parts = kWhole)
{
    return {name, {{0.0f, s}, {length, s}}, parts};
}

// Stances evenly spread over the move's length, the first at 0 and the last at its end.
Move Steps(const char* name, float length, std::initializer_list<Stance> stances, unsigned parts = kWhole)
{
    Move move{name, {}, parts};
    const size_t n = stances.size();
    size_t i = 0;
    for (const Stance& s : stances)
        move.keys.push_back({length * float(i++) / float(n - 1), s});
    return move;
}

// A stride cycle: the legs swing `swing` radians ahead and back in turn, the arms against
// them by `armSwing` (arms that hold something keep `arms`' pose instead), the body leant
// and bobbing down by `bob` at each passing step; the root strides `ahead` and `side` a
// cycle (none for a cycle played on the spot).
struct Gait {
    float swing = 0.4f, armSwing = 0.3f, lean = 0.05f, bob = 0.0f, bend = 0.0f, sway = 0.0f;
    float side = 0.0f, ahead = 0.0f;
    const Stance* arms = nullptr;
    float legSide = 0.05f;
};

Move Cycle(const char* name, float length, const Gait& g, unsigned parts = kWhole)
{
    Move move{name, {}, parts, g.side, g.ahead};
    static const float kPhase[5] = {1.0f, 0.0f, -1.0f, 0.0f, 1.0f};
    for (int i = 0; i <= 4; ++i) {
        const float p = kPhase[i];
        Stance s;
        s.lean = g.lean;
        s.bend = g.bend;
        s.tilt = (i == 1 ? g.sway : i == 3 ? -g.sway : 0.0f);
        s.drop = p == 0.0f ? 0.0f : g.bob;
        s.lLeg = Swung(g.swing * p, g.legSide);
        s.rLeg = Swung(-g.swing * p, g.legSide);
        if (g.arms) {
            s.rArm = g.arms->rArm;
            s.lArm = g.arms->lArm;
            s.twist = g.arms->twist;
        } else {
            s.rArm = Swung(g.armSwing * p, 0.12f);
            s.lArm = Swung(-g.armSwing * p, 0.12f);
        }
        move.keys.push_back({length * float(i) / 4.0f, s});
    }
    return move;
}

// A short start into a walk (0.4 s), striding the root its first 0.4 ahead (or aside).
Move Start(const char* name, const Gait& g, float side, float ahead)
{
    Gait start = g;
    start.side = side;
    start.ahead = ahead;
    Move move = Cycle(name, 0.8f, start);
    move.keys.resize(3);  // from the first stride to the passing step: the start's half
    return move;
}

// ---- 3. The ped block: the base group's moves and the walking styles -------------------

// Falls onto the back from standing over `length`: `turn` twists the body round as it
// falls and untwists it by the end, `flail` throws the arms up on the way.
Move FallOnBack(const char* name, float length, float turn, Limb flail)
{
    Stance mid = Blend(kStand, kLieBack, 0.45f);
    mid.turn = turn;
    mid.rArm = flail;
    mid.lArm = flail;
    mid.rLeg = Swung(0.4f);
    return {name, {{0.0f, kStand}, {length * 0.45f, mid}, {length, kLieBack}}};
}

// Lying and jolted by a blow, then still.
Move Jolt(const char* name, const Stance& lying, float lift)
{
    Stance hit = lying;
    hit.bend = -lift;
    hit.rArm = {0.6f, 0.3f, -0.7f};
    hit.lArm = hit.rArm;
    return Steps(name, 0.6f, {lying, hit, lying});
}

// A flinch of the upper body: the spine bent back (or forward), tilted, the arms thrown.
Move Flinch(const char* name, float bend, float twist, Limb arms, float length = 0.5f)
{
    Stance hit{.bend = bend, .twist = twist, .rArm = arms, .lArm = arms};
    return Steps(name, length, {kStand, hit, kStand}, kUpper);
}

// A dying fall to one side (KD_left, KD_right): onto the side, the arm beneath stretched.
Move FallOnSide(const char* name, float side)
{
    Stance lying{.drop = 0.7f, .tilt = side * kQuarter, .rArm = kUp, .lArm = kHang};
    if (side < 0.0f)
        std::swap(lying.rArm, lying.lArm);
    return {name, {{0.0f, kStand}, {0.4f, Blend(kStand, lying, 0.5f)}, {0.8f, lying}}};
}

// A kick of the right leg: drawn up, struck out to `strike`, back down.
Move Kick(const char* name, Limb strike, float lean, float turn, float length = 0.6f)
{
    Stance load = kFight;
    load.rLeg = Swung(0.6f);
    Stance out = kFight;
    out.rLeg = strike;
    out.lean = lean;
    out.turn = turn;
    return Steps(name, length, {kFight, load, out, kFight});
}

// A blow of one arm: drawn back, struck out to `strike`, drawn in again.
Move Blow(const char* name, bool right, Limb strike, float twist, float length = 0.5f)
{
    Stance back = kFight;
    Stance hit = kFight;
    (right ? back.rArm : back.lArm) = {0.6f, -0.2f, -0.2f};
    (right ? hit.rArm : hit.lArm) = strike;
    hit.twist = right ? twist : -twist;
    return Steps(name, length, {kFight, back, hit, kFight});
}

// The fight stance shuffled a step ahead, aside or back (`side` and `ahead` only bend the
// legs; FightSh_Left also strides the root, as its flags report the root's movement).
Move Shuffle(const char* name, float side, float ahead, float travel = 0.0f)
{
    Stance step = kFight;
    step.rLeg = {0.1f + side, -0.2f + ahead, -0.95f};
    step.lLeg = {0.1f - side, 0.25f + ahead, -0.95f};
    Move move = Steps(name, 0.5f, {kFight, step, kFight});
    move.travelSide = travel;
    return move;
}

// Standing at a car door: the near arm reaching to `reach` (the left door's the left arm
// of a ped facing along the car: LHS moves use the right arm towards the door on his right
// as the doors' own poses do, mirrored for the right side).
Move AtDoor(const char* name, float length, bool lhs, Limb reach, float lean = 0.05f, float drop = 0.0f)
{
    Stance s{.drop = drop, .lean = lean, .twist = lhs ? -0.2f : 0.2f};
    (lhs ? s.rArm : s.lArm) = reach;
    return Steps(name, length, {kStand, s, s});
}

// Getting into a seat: a step up and in, the root carried `side` towards the seat.
Move IntoSeat(const char* name, float length, const Stance& seat, float side)
{
    Stance step = Blend(kStand, seat, 0.5f);
    step.lean = 0.3f;
    Move move{name, {{0.0f, kStand}, {length * 0.5f, step}, {length, seat}}};
    move.travelSide = side;
    return move;
}

Move OutOfSeat(const char* name, float length, const Stance& seat)
{
    Stance step = Blend(seat, kStand, 0.5f);
    step.lean = 0.3f;
    return {name, {{0.0f, seat}, {length * 0.5f, step}, {length, kStand}}};
}

// Seated with an arm out of the side window (a drive-by) or reaching for the door.
Move SeatedReach(const char* name, const Stance& seat, bool right, Limb reach, float twist, float length = 1.0f)
{
    Stance s = seat;
    (right ? s.rArm : s.lArm) = reach;
    s.twist = twist;
    return Steps(name, length, {seat, s, s});
}

// A gun held ahead with the body crouched or not; `kick` raises the arm at the shot.
Move Fire(const char* name, float length, bool crouched, bool twoHands, float kick)
{
    Stance aim = twoHands ? kAimTwoHands : Stance{.rArm = kAhead, .lArm = kHang};
    if (crouched) {
        aim.drop = kCrouch.drop;
        aim.lean = kCrouch.lean;
        aim.rLeg = kCrouch.rLeg;
        aim.lLeg = kCrouch.lLeg;
        if (!twoHands)
            aim.lArm = kAheadLow;
    }
    Stance shot = aim;
    shot.rArm.up += kick;
    if (twoHands)
        shot.lArm.up += kick;
    shot.bend = -kick * 0.3f;
    return {name, {{0.0f, aim}, {length * 0.3f, shot}, {length * 0.6f, aim}, {length, aim}}};
}

// Reloading: the gun lowered before the body, the other hand at it.
Move Reload(const char* name, float length, bool crouched)
{
    Stance low{.bend = 0.2f, .rArm = {0.2f, 0.7f, -0.7f}, .lArm = {-0.1f, 0.8f, -0.5f}};
    if (crouched) {
        low.drop = kCrouch.drop;
        low.lean = kCrouch.lean;
        low.rLeg = kCrouch.rLeg;
        low.lLeg = kCrouch.lLeg;
    }
    Stance busy = low;
    busy.lArm = {-0.05f, 0.6f, -0.3f};
    return Steps(name, length, {low, busy, low});
}

// A swing of a held weapon: raised over the shoulder, swung down to `strike` by a third of
// the move, held there; `twoHands` brings the left hand along.
Move Swing(const char* name, float length, Limb raised, Limb strike, bool twoHands, float twist = 0.3f)
{
    Stance up{.twist = -twist, .rArm = raised, .lArm = twoHands ? raised : kHang};
    Stance down{.bend = 0.2f, .twist = twist, .rArm = strike, .lArm = twoHands ? strike : kHang};
    return {name, {{0.0f, up}, {length * 0.35f, down}, {length, down}}};
}

std::vector<Move> BaseGroupMoves()
{
    std::vector<Move> m;
    // Idles: hands on the hips looking about, a gun held low, hailing a cab.
    {
        Stance hips{.rArm = kHip, .lArm = kHip};
        Stance look = hips;
        look.twist = 0.4f;
        m.push_back(Steps("idle_hbhb", 2.0f, {hips, look, hips}));
        m.push_back(Hold("idle_armed", 1.0f, {.rArm = {0.2f, 0.7f, -0.65f}, .lArm = {-0.1f, 0.75f, -0.6f}}));
        Stance hail{.tilt = -0.1f, .rArm = {0.35f, 0.3f, 0.9f}};
        m.push_back(Steps("idle_taxi", 1.5f, {kStand, hail, hail, kStand}));
    }
    // Deaths to the side, the shot flinches and the hits.
    m.push_back(FallOnSide("KD_left", -1.0f));
    m.push_back(FallOnSide("KD_right", 1.0f));
    m.push_back(Flinch("SHOT_partial", -0.35f, 0.0f, {0.5f, 0.5f, -0.2f}));
    m.push_back(Flinch("SHOT_leftP", -0.2f, 0.5f, {0.6f, 0.2f, -0.5f}));
    m.push_back(Flinch("SHOT_rightP", -0.2f, -0.5f, {0.6f, 0.2f, -0.5f}));
    m.push_back(Flinch("HIT_front", -0.4f, 0.0f, {0.5f, 0.4f, -0.4f}));
    m.push_back(Flinch("HIT_L", -0.1f, -0.6f, {0.7f, 0.0f, -0.5f}));
    m.push_back(Flinch("HIT_back", 0.45f, 0.0f, {0.5f, -0.4f, -0.5f}));
    m.push_back(Flinch("HIT_R", -0.1f, 0.6f, {0.7f, 0.0f, -0.5f}));
    m.push_back(Jolt("FLOOR_hit", kLieBack, 0.4f));
    m.push_back(Flinch("HIT_bodyblow", 0.6f, 0.0f, {0.1f, 0.7f, -0.7f}));
    m.push_back(Flinch("HIT_chest", -0.3f, 0.0f, {0.2f, 0.9f, 0.1f}));
    m.push_back(Flinch("HIT_head", -0.5f, 0.1f, {0.25f, 0.6f, 0.75f}));
    {
        Stance stumble{.lean = 0.25f, .rArm = kHalfOut, .lArm = kHalfOut, .lLeg = Swung(0.5f)};
        m.push_back(Steps("HIT_walk", 0.6f, {kStand, stumble, kStand}));
    }
    m.push_back(Jolt("FLOOR_hit_f", kLieFront, -0.3f));
    m.push_back(Flinch("HIT_behind", -0.5f, 0.0f, {0.6f, -0.5f, -0.3f}));
    // The fist fight: shuffles, blows, kicks and the stance.
    m.push_back(Shuffle("FightSh_FWD", 0.0f, 0.3f));
    m.push_back(Shuffle("FightSh_Left", -0.3f, 0.0f, -0.3f));
    m.push_back(Shuffle("FightSh_BWD", 0.0f, -0.3f));
    m.push_back(Shuffle("FightSh_Right", 0.3f, 0.0f));
    m.push_back(Steps("FIGHT2IDLE", 0.5f, {kFight, kStand}));
    m.push_back(Shuffle("FightShF", 0.0f, 0.4f));
    m.push_back(Blow("FIGHTbodyblow", true, {0.1f, 1.0f, -0.35f}, 0.4f));
    {
        Stance butt = kFight;
        butt.bend = 0.6f;
        m.push_back(Steps("FIGHThead", 0.5f, {kFight, {.bend = -0.2f, .rArm = kGuard, .lArm = kGuard}, butt, kFight}));
    }
    m.push_back(Kick("FIGHTkick", kLegKick, -0.15f, 0.0f));
    m.push_back(Kick("FIGHTknee", {0.0f, 0.9f, 0.2f}, 0.1f, 0.0f, 0.5f));
    m.push_back(Kick("FIGHTrndhse", {0.8f, 0.3f, 0.1f}, -0.2f, 0.6f, 0.8f));
    m.push_back(Kick("FIGHTlngkck", {0.0f, 1.0f, 0.1f}, -0.35f, 0.0f, 0.8f));
    m.push_back(Blow("FIGHTppunch", true, kAheadHigh, 0.5f, 0.6f));
    m.push_back(Blow("FIGHTelbowL", false, {0.9f, -0.3f, 0.1f}, 0.6f));
    m.push_back(Blow("FIGHTelbowR", true, {0.9f, -0.3f, 0.1f}, 0.6f));
    m.push_back(Kick("FIGHTbkickL", {0.0f, -0.9f, -0.2f}, 0.4f, 0.0f));
    m.push_back(Kick("FIGHTbkickR", {0.0f, -0.9f, -0.2f}, 0.4f, 0.3f));
    {
        // Setting down a charge: down on one knee, the hands at the ground.
        Stance set = kKneel;
        set.rLeg = kLegCrouch;
        set.bend = 0.5f;
        m.push_back(Steps("bomber", 1.2f, {kStand, set, set, kStand}));
    }
    {
        // The ground kick: leant over someone lying, the right foot stamped down ahead.
        Stance stamp{.lean = 0.25f, .rArm = kHalfOut, .lArm = kHalfOut, .rLeg = {0.0f, 0.6f, -0.8f}};
        m.push_back(Steps("FightA_G", 0.6f, {kStand, stamp, kStand}));
    }
    {
        Stance back{.twist = -0.3f, .rArm = kBack};
        Stance out{.bend = 0.2f, .twist = 0.2f, .rArm = {0.2f, 0.9f, -0.2f}};
        m.push_back(Steps("WEAPON_throwu", 0.6f, {kStand, back, out, kStand}));
    }
    m.push_back(Shuffle("FIGHTsh_back", 0.0f, -0.4f));
    // Jacked out of a low car: pulled out sideways and thrown onto the back.
    for (const char* name : {"car_LjackedRHS", "car_LjackedLHS"}) {
        Move fall = FallOnBack(name, 1.0f, 0.0f, kHalfOut);
        fall.keys.front().second = kSeatLow;
        m.push_back(fall);
    }
    // The low car's and the high van's doors: reaching up or down to the handle, the
    // locked door tugged, a driver pulled out, the door closed from the low seat.
    m.push_back(AtDoor("CAR_alignHI_LHS", 0.3f, true, kAheadHigh));
    m.push_back(AtDoor("CAR_alignHI_RHS", 0.3f, false, kAheadHigh));
    m.push_back(AtDoor("CAR_doorlocked_LHS", 0.8f, true, kAheadLow, -0.15f));
    m.push_back(AtDoor("CAR_doorlocked_RHS", 0.8f, false, kAheadLow, -0.15f));
    for (const auto& [name, lhs] :
         {std::pair<const char*, bool>{"CAR_pulloutL_LHS", true}, {"CAR_pulloutL_RHS", false}}) {
        Stance grab{.drop = 0.15f, .lean = 0.2f, .bend = 0.4f, .rArm = kAheadLow, .lArm = kAheadLow};
        Stance pull{.lean = -0.2f, .twist = lhs ? -0.4f : 0.4f, .rArm = {0.3f, 0.6f, -0.5f},
                    .lArm = {0.3f, 0.6f, -0.5f}};
        m.push_back(Steps(name, 0.8f, {kStand, grab, pull, kStand}));
    }
    m.push_back(IntoSeat("CAR_getinL_LHS", 0.9f, kSeatLow, 0.8f));
    m.push_back(IntoSeat("CAR_getinL_RHS", 0.9f, kSeatLow, 0.8f));
    m.push_back(SeatedReach("CAR_closedoorL_LHS", kSeatLow, false, {0.9f, 0.3f, -0.1f}, 0.3f, 0.5f));
    m.push_back(SeatedReach("CAR_closedoorL_RHS", kSeatLow, true, {0.9f, 0.3f, -0.1f}, -0.3f, 0.5f));
    // The driver's door pulled shut while driving, and jumping into an open car.
    m.push_back(SeatedReach("CAR_rolldoor", kSeat, false, {0.9f, 0.2f, -0.2f}, 0.3f));
    m.push_back(SeatedReach("CAR_rolldoorLO", kSeatLow, false, {0.9f, 0.2f, -0.2f}, 0.3f));
    {
        Stance hop{.drop = -0.3f, .lean = 0.3f, .rArm = kHalfOut, .lArm = kHalfOut, .rLeg = Swung(0.8f),
                   .lLeg = Swung(0.8f)};
        Move jump{"CAR_jumpin_LHS", {{0.0f, kStand}, {0.4f, hop}, {0.8f, kSeat}}};
        jump.travelSide = 0.8f;
        m.push_back(jump);
    }
    m.push_back(OutOfSeat("CAR_getoutL_LHS", 0.8f, kSeatLow));
    m.push_back(OutOfSeat("CAR_getoutL_RHS", 0.8f, kSeatLow));
    {
        Stance across = kSeatLow;
        across.tilt = 0.3f;
        across.rArm = {0.8f, 0.2f, -0.4f};
        m.push_back(Steps("CAR_Lshuffle_RHS", 0.6f, {kSeatLow, across, kSeatLow}));
    }
    // Drive-bys: seated, the gun arm out of the window to the side.
    m.push_back(SeatedReach("Driveby_L", kSeat, false, {1.0f, 0.2f, 0.1f}, 0.5f));
    m.push_back(SeatedReach("Driveby_R", kSeat, true, {1.0f, 0.2f, 0.1f}, -0.5f));
    m.push_back(SeatedReach("DrivebyL_L", kSeatLow, false, {1.0f, 0.2f, 0.1f}, 0.5f));
    m.push_back(SeatedReach("DrivebyL_R", kSeatLow, true, {1.0f, 0.2f, 0.1f}, -0.5f));
    // At a boat's wheel: standing, hands ahead, turning it, looking back.
    {
        Stance wheel{.lean = 0.1f, .rArm = {0.3f, 0.9f, -0.3f}, .lArm = {0.3f, 0.9f, -0.3f}, .rLeg = kLegSpread,
                     .lLeg = kLegSpread};
        m.push_back(Hold("DRIVE_BOAT", 1.0f, wheel));
        Stance left = wheel;
        left.twist = 0.25f;
        left.rArm = {0.1f, 0.9f, -0.1f};
        m.push_back(Hold("DRIVE_BOAT_L", 1.0f, left));
        Stance right = wheel;
        right.twist = -0.25f;
        right.lArm = {0.1f, 0.9f, -0.1f};
        m.push_back(Hold("DRIVE_BOAT_R", 1.0f, right));
        Stance back = wheel;
        back.twist = 1.0f;
        back.lArm = kHang;
        m.push_back(Hold("DRIVE_BOAT_back", 1.0f, back));
    }
    // A fallen bike picked up (bent to it, lifting), pulled up, a rider elbowed.
    for (const auto& [name, right] : {std::pair<const char*, bool>{"BIKE_pickupR", true}, {"BIKE_pickupL", false}}) {
        Stance bent{.drop = 0.2f, .bend = 0.9f, .twist = right ? -0.3f : 0.3f, .rArm = kAheadLow, .lArm = kAheadLow};
        m.push_back(Steps(name, 1.0f, {kStand, bent, bent, kStand}));
    }
    for (const auto& [name, right] : {std::pair<const char*, bool>{"BIKE_pullupR", true}, {"BIKE_pullupL", false}}) {
        Stance pull{.lean = -0.15f, .twist = right ? -0.3f : 0.3f, .rArm = {0.3f, 0.8f, -0.4f},
                    .lArm = {0.3f, 0.8f, -0.4f}};
        m.push_back(Steps(name, 0.8f, {Blend(kStand, pull, 0.5f), pull, kStand}));
    }
    m.push_back(Blow("BIKE_elbowR", true, {0.9f, -0.2f, 0.0f}, 0.5f));
    m.push_back(Blow("BIKE_elbowL", false, {0.9f, -0.2f, 0.0f}, 0.5f));
    {
        // Thrown off a bike: out of the saddle onto the back.
        Move off = FallOnBack("BIKE_fall_off", 1.0f, 0.0f, kUp);
        off.keys.front().second = kRide;
        m.push_back(off);
        m.push_back(FallOnBack("BIKE_fallR", 1.0f, -0.8f, kHalfOut));
    }
    {
        // Leant at a car's window, talking.
        Stance sill{.bend = 0.7f, .rArm = kAheadLow, .lArm = kAheadLow, .lLeg = {0.05f, -0.2f, -0.98f}};
        Stance talk = sill;
        talk.rArm = {0.3f, 0.9f, -0.1f};
        m.push_back(Steps("car_hookertalk", 2.0f, {sill, talk, sill}));
    }
    {
        // Out of an upside-down car on all fours, then up.
        Stance fours{.drop = 0.45f, .lean = 1.2f, .rArm = {0.2f, 0.5f, -0.85f}, .lArm = {0.2f, 0.5f, -0.85f},
                     .rLeg = kLegKneel, .lLeg = kLegKneel};
        Move crawl{"CAR_crawloutRHS", {{0.0f, fours}, {0.8f, fours}, {1.4f, kStand}}};
        crawl.keys[1].second.lArm = kAheadLow;
        m.push_back(crawl);
    }
    // Rolled out of a moving car: onto the back (a knock-down, the get-up follows).
    m.push_back(FallOnBack("CAR_rollout_LHS", 1.0f, 0.8f, kHalfOut));
    // The get-ups: from the back up through sitting and a crouch, from the front pushed
    // up onto the knees; each ends standing with the arms at the sides.
    m.push_back(Move{"Getup",
                     {{0.0f, kLieBack},
                      {0.35f, kSitGround},
                      {0.75f, Stance{.drop = 0.35f, .lean = 0.3f, .bend = 0.3f, .rArm = kAheadLow, .lArm = kAheadLow,
                                     .rLeg = kLegCrouch, .lLeg = kLegCrouch}},
                      {1.2f, kStand}}});
    {
        Stance pushed{.drop = 0.55f, .lean = 1.1f, .rArm = {0.25f, 0.2f, -0.95f}, .lArm = {0.25f, 0.2f, -0.95f},
                      .rLeg = kLegKneel, .lLeg = kLegKneel};
        m.push_back(Move{"Getup_front", {{0.0f, kLieFront}, {0.4f, pushed}, {0.8f, kKneel}, {1.2f, kStand}}});
    }
    // Landing from a real fall, crumpled and up again; falling long, on the back or front;
    // the dive away from a car.
    {
        Stance crumpled = kCrouch;
        crumpled.drop = 0.5f;
        crumpled.bend = 0.7f;
        m.push_back(Steps("FALL_collapse", 1.0f, {kCrouch, crumpled, crumpled, kStand}));
        Stance back = kLieBack;
        back.drop = 0.0f;
        back.rArm = kHalfOut;
        back.lArm = kHalfOut;
        back.rLeg = Swung(0.4f);
        m.push_back(Hold("FALL_back", 0.7f, back));
        Stance front = kLieFront;
        front.drop = 0.0f;
        front.rArm = kAheadHigh;
        front.lArm = kAheadHigh;
        m.push_back(Hold("FALL_front", 0.7f, front));
        Stance dive = Blend(kStand, kLieFront, 0.6f);
        dive.rArm = kUp;
        dive.lArm = kUp;
        m.push_back(Move{"EV_dive", {{0.0f, kStand}, {0.4f, dive}, {0.9f, kLieFront}}});
    }
    // Turning to look behind, arresting at gunpoint, drowning.
    m.push_back(Steps("TURN_180", 0.8f, {kStand, {.turn = 1.2f, .twist = 0.4f, .rArm = kHalfOut}, kStand}));
    m.push_back(Hold("ARRESTgun", 1.0f, {.twist = 0.25f, .rArm = kAhead, .lArm = {-0.2f, 1.0f, -0.1f}}));
    {
        // Drowning: the arms thrashing overhead as the body sinks, then limp and tipped back.
        Stance up{.drop = 0.2f, .lean = -0.2f, .rArm = kUp, .lArm = kUp, .lLeg = Swung(0.4f)};
        Stance thrash = up;
        thrash.rArm = {0.8f, 0.3f, 0.5f};
        thrash.lArm = {0.5f, 0.3f, 0.85f};
        thrash.rLeg = Swung(0.4f);
        thrash.lLeg = kDown;
        Stance limp{.drop = 0.6f, .lean = -0.9f, .rArm = kHalfOut, .lArm = kHalfOut, .rLeg = Swung(0.3f),
                    .lLeg = Swung(0.3f)};
        m.push_back(
            Move{"DROWN", {{0.0f, kStand}, {0.3f, up}, {0.7f, thrash}, {1.1f, up}, {1.5f, thrash}, {2.2f, limp}}});
    }
    // Ducking low with the hands over the head; a crouched shot from behind a roadblock.
    m.push_back(Hold("DUCK_low", 1.0f,
                     {.drop = 0.45f, .lean = 0.2f, .bend = 0.6f, .rArm = {0.3f, 0.5f, 0.8f}, .lArm = {0.3f, 0.5f, 0.8f},
                      .rLeg = kLegCrouch, .lLeg = kLegCrouch}));
    {
        Stance shoot = kCrouch;
        shoot.rArm = kAhead;
        shoot.bend = 0.0f;
        m.push_back(Steps("RBLOCK_Cshoot", 1.0f, {kCrouch, shoot, shoot, kCrouch}));
    }
    // A rude gesture, the phone taken out, talked into, put away.
    m.push_back(Steps("FUCKU", 1.0f, {kStand, {.bend = -0.1f, .rArm = {0.2f, 0.6f, 0.75f}}, kStand}));
    constexpr Stance kPhone{.bend = 0.05f, .rArm = {0.35f, 0.35f, 0.85f}};
    m.push_back(Steps("PHONE_in", 0.8f, {kStand, kPhone}, kUpper));
    m.push_back(Steps("PHONE_out", 0.8f, {kPhone, kStand}, kUpper));
    m.push_back(Hold("PHONE_talk", 2.0f, kPhone, kUpper));
    // Hanging on a rope, feet to the wall.
    m.push_back(Hold("abseil", 1.0f,
                     {.lean = -0.5f, .rArm = kUp, .lArm = {0.2f, 0.3f, 0.9f}, .rLeg = Swung(1.0f),
                      .lLeg = Swung(1.1f)}));
    // Crouched with the gun ahead, stepping back and forward; the gun walks, aiming.
    {
        Stance aim = kCrouch;
        aim.rArm = kAhead;
        aim.bend = 0.0f;
        Gait crouched{.lean = 0.1f, .arms = &aim};
        Move back = Cycle("GunCrouchBwd", 1.0f, crouched);
        Move fwd = Cycle("GunCrouchFwd", 1.0f, crouched);
        // Held low, the crouched legs stepping by turns, one further ahead than the other.
        for (Move* mv : {&back, &fwd})
            for (size_t i = 0; i < mv->keys.size(); ++i) {
                Stance& s = mv->keys[i].second;
                const float p = (i == 0 || i == 4) ? 1.0f : i == 2 ? -1.0f : 0.0f;
                s.drop = aim.drop;
                s.rLeg = {0.05f, 0.7f - 0.2f * p, -0.7f};
                s.lLeg = {0.05f, 0.7f + 0.2f * p, -0.7f};
            }
        m.push_back(back);
        m.push_back(fwd);
        const Stance gun{.rArm = kAhead, .lArm = {-0.2f, 1.0f, 0.0f}};
        m.push_back(Cycle("GunMove_BWD", 1.0f, {.swing = 0.35f, .arms = &gun}));
        m.push_back(Cycle("GunMove_FWD", 1.0f, {.swing = 0.35f, .arms = &gun}));
        m.push_back(Cycle("GunMove_L", 1.0f, {.swing = 0.3f, .arms = &gun, .legSide = 0.25f}));
        m.push_back(Cycle("GunMove_R", 1.0f, {.swing = 0.3f, .arms = &gun, .legSide = 0.25f}));
    }
    // Eating: the hand to the mouth and down.
    m.push_back(Steps("gum_eat", 1.5f, {kStand, {.rArm = {0.1f, 0.6f, 0.8f}}, kStand}, kUpper));
    // Crouch rolls to either side: down onto that side and up again crouched, the root
    // carried 1.5 aside (the rolls report it).
    for (const auto& [name, side] : {std::pair<const char*, float>{"Crouch_Roll_L", -1.0f}, {"Crouch_Roll_R", 1.0f}}) {
        Stance roll = kCrouch;
        roll.drop = 0.7f;
        roll.lean = 0.0f;
        roll.tilt = side * kQuarter;
        roll.rArm = roll.lArm = {0.3f, 0.5f, 0.8f};
        roll.rLeg = roll.lLeg = Swung(0.8f);
        Move move{name, {{0.0f, kCrouch}, {0.4f, roll}, {0.8f, kCrouch}}};
        move.travelSide = side * 1.5f;
        m.push_back(move);
    }
    // Cowering: crouched, the arms over the head.
    m.push_back(Hold("cower", 1.0f,
                     {.drop = 0.35f, .lean = 0.1f, .bend = 0.7f, .rArm = {0.4f, 0.6f, 0.7f}, .lArm = {0.4f, 0.6f, 0.7f},
                      .rLeg = kLegCrouch, .lLeg = kLegCrouch}));
    // The end of a chat: a wave of the hand.
    m.push_back(Steps("endchat_03", 1.0f, {kStand, {.rArm = {0.5f, 0.6f, 0.2f}}, {.rArm = {0.3f, 0.7f, 0.1f}}, kStand},
                      kUpper));
    // Staggering drunk on the spot: the body swaying, the arms loose.
    m.push_back(Cycle("walk_drunk", 1.6f, {.swing = 0.3f, .armSwing = 0.5f, .lean = 0.1f, .sway = 0.35f}));
    // Treading water: upright, the arms sculling before the body below the surface, the
    // legs kicking by turns.
    {
        Stance open{.rArm = {0.6f, 0.55f, -0.55f}, .lArm = {0.6f, 0.55f, -0.55f}, .rLeg = Swung(0.3f),
                    .lLeg = Swung(-0.3f)};
        Stance closed{.rArm = {0.3f, 0.85f, -0.45f}, .lArm = {0.3f, 0.85f, -0.45f}, .rLeg = Swung(-0.3f),
                      .lLeg = Swung(0.3f)};
        m.push_back(Steps("Swim_Tread", 1.0f, {open, closed, open}));
    }
    // The knock-downs by direction (front, right, back, left): each onto the back, where
    // the get-up starts; the ones from the side spin the body round on the way.
    m.push_back(FallOnBack("KO_skid_front", 0.8f, 0.0f, {0.5f, 0.7f, 0.0f}));
    m.push_back(FallOnBack("KO_spin_R", 0.8f, -1.2f, kHalfOut));
    m.push_back(FallOnBack("KO_skid_back", 0.8f, 0.3f, kUp));
    m.push_back(FallOnBack("KO_spin_L", 0.8f, 1.2f, kHalfOut));
    return m;
}

// The walking styles: walk, run, sprint, idle and start of each, as far as they are not the
// base group's own.
std::vector<Move> WalkingStyleMoves()
{
    std::vector<Move> m;
    const Stance rocket{.twist = 0.2f, .rArm = {0.5f, 0.3f, 0.8f}, .lArm = {-0.2f, 0.9f, -0.1f}};
    const Stance armed{.twist = 0.2f, .rArm = {0.2f, 0.8f, -0.55f}, .lArm = {-0.1f, 0.8f, -0.55f}};
    const Stance saw{.bend = 0.1f, .rArm = {0.2f, 0.9f, -0.4f}, .lArm = {0.0f, 0.9f, -0.4f}};
    struct Style {
        const char* walk;
        float walkLength, walkStride;
        const char* run;
        float runLength, runStride;
        const char* idle;
        const char* start;
        Gait gait;
    };
    // The armed, rocket and chainsaw styles keep their arms on what they carry.
    const Style styles[] = {
        {"walk_rocket", 1.0f, 1.2f, "run_rocket", 0.8f, 3.5f, "idle_rocket", "walk_start_rocket", {.arms = &rocket}},
        {nullptr, 0, 0, "run_1armed", 0.8f, 4.0f, nullptr, nullptr, {.swing = 0.6f, .armSwing = 0.5f, .lean = 0.2f}},
        {nullptr, 0, 0, "SPRINT_civi", 0.6f, 4.5f, nullptr, nullptr, {.swing = 0.8f, .armSwing = 0.7f, .lean = 0.3f}},
        {"walk_armed", 1.0f, 1.3f, "run_armed", 0.8f, 4.0f, nullptr, "walk_start_armed", {.arms = &armed}},
        {"walk_csaw", 1.1f, 1.1f, "run_csaw", 0.8f, 3.2f, "IDLE_csaw", "walk_start_csaw", {.arms = &saw}},
        {"WALK_shuffle", 1.2f, 0.7f, nullptr, 0, 0, nullptr, nullptr, {.swing = 0.15f, .armSwing = 0.1f, .bend = 0.3f}},
        {"walk_old", 1.3f, 0.9f, nullptr, 0, 0, nullptr, nullptr, {.swing = 0.25f, .armSwing = 0.15f, .bend = 0.35f}},
        {"walk_gang1", 1.0f, 1.1f, "run_gang1", 0.8f, 3.5f, nullptr, nullptr,
         {.swing = 0.45f, .armSwing = 0.45f, .lean = -0.05f, .sway = 0.12f}},
        {"walk_gang2", 1.0f, 1.1f, nullptr, 0, 0, nullptr, nullptr, {.swing = 0.4f, .armSwing = 0.2f, .sway = 0.18f}},
        {"walk_fat", 1.2f, 1.0f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.3f, .armSwing = 0.2f, .lean = -0.08f, .sway = 0.2f, .legSide = 0.2f}},
        {"walk_fatold", 1.4f, 0.9f, "run_fatold", 1.0f, 2.5f, nullptr, nullptr,
         {.swing = 0.25f, .armSwing = 0.15f, .bend = 0.2f, .sway = 0.2f, .legSide = 0.2f}},
        {"JOG_maleA", 0.8f, 2.4f, nullptr, 0, 0, nullptr, nullptr, {.swing = 0.5f, .armSwing = 0.6f, .lean = 0.1f}},
        {"woman_walknorm", 1.0f, 1.0f, "woman_run", 0.8f, 3.0f, "woman_idlestance", nullptr,
         {.swing = 0.35f, .armSwing = 0.25f, .sway = 0.1f, .legSide = 0.0f}},
        {nullptr, 0, 0, "woman_runpanic", 0.6f, 4.0f, nullptr, nullptr,
         {.swing = 0.7f, .armSwing = 0.9f, .lean = 0.2f, .legSide = 0.0f}},
        {"woman_walkshop", 1.1f, 0.9f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.3f, .armSwing = 0.1f, .legSide = 0.0f}},
        {"woman_walkbusy", 0.8f, 1.1f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.4f, .armSwing = 0.35f, .lean = 0.1f, .legSide = 0.0f}},
        {"woman_walksexy", 1.1f, 1.0f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.35f, .armSwing = 0.2f, .sway = 0.25f, .legSide = -0.05f}},
        {"woman_walkold", 1.4f, 0.8f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.2f, .armSwing = 0.1f, .bend = 0.35f, .legSide = 0.0f}},
        {"JOG_maleB", 0.8f, 2.4f, nullptr, 0, 0, nullptr, nullptr,
         {.swing = 0.5f, .armSwing = 0.55f, .lean = 0.1f, .legSide = 0.0f}},
    };
    for (const Style& s : styles) {
        if (s.walk) {
            Gait walk = s.gait;
            walk.ahead = s.walkStride;
            m.push_back(Cycle(s.walk, s.walkLength, walk));
        }
        if (s.run) {
            Gait run = s.gait;
            run.swing = std::max(run.swing, 0.6f);
            run.armSwing = std::max(run.armSwing, 0.5f);
            run.lean += 0.15f;
            run.ahead = s.runStride;
            m.push_back(Cycle(s.run, s.runLength, run));
        }
        if (s.idle) {
            Stance idle;
            if (s.gait.arms) {
                idle.rArm = s.gait.arms->rArm;
                idle.lArm = s.gait.arms->lArm;
                idle.twist = s.gait.arms->twist;
            } else {
                idle.rArm = {0.15f, 0.1f, -1.0f};
                idle.lArm = {0.15f, 0.1f, -1.0f};
            }
            m.push_back(Hold(s.idle, 2.0f, idle));
        }
        if (s.start)
            m.push_back(Start(s.start, s.gait, 0.0f, 0.4f));
    }
    // Backwards and sideways (the player's strafes, with a rocket or a chainsaw too): the
    // root strides back or aside.
    struct Strafe {
        const char* walk;
        const char* run;
        const char* start;
        const Stance* arms;
        float side, ahead;
    };
    const Strafe strafes[] = {
        {"walk_back", "run_back", "walk_start_back", nullptr, 0.0f, -1.0f},
        {"walk_left", "run_left", "walk_start_left", nullptr, -1.0f, 0.0f},
        {"walk_right", "run_right", "walk_start_right", nullptr, 1.0f, 0.0f},
        {"walk_rocket_back", "run_rocket_back", "walkst_rocket_back", &rocket, 0.0f, -1.0f},
        {"walk_rocket_left", "run_rocket_left", "walkst_rocket_left", &rocket, -1.0f, 0.0f},
        {"walk_rocket_right", "run_rocket_right", "walkst_rocket_right", &rocket, 1.0f, 0.0f},
        {"walk_csaw_back", "run_csaw_back", "walkst_csaw_back", &saw, 0.0f, -1.0f},
        {"walk_csaw_left", "run_csaw_left", "walkst_csaw_left", &saw, -1.0f, 0.0f},
        {"walk_csaw_right", "run_csaw_right", "walkst_csaw_right", &saw, 1.0f, 0.0f},
    };
    for (const Strafe& s : strafes) {
        // Stepping aside the legs swing outward, stepping back they swing as ahead.
        const float legSide = s.side != 0.0f ? 0.3f : 0.05f;
        const float swing = s.side != 0.0f ? 0.2f : 0.35f;
        m.push_back(Cycle(s.walk, 1.0f,
                          {.swing = swing, .lean = -0.05f * s.ahead, .side = s.side * 1.0f, .ahead = s.ahead * 1.0f,
                           .arms = s.arms, .legSide = legSide}));
        m.push_back(Cycle(s.run, 0.8f,
                          {.swing = swing + 0.2f, .armSwing = 0.5f, .lean = 0.1f * std::abs(s.ahead),
                           .side = s.side * 3.0f, .ahead = s.ahead * 3.0f, .arms = s.arms, .legSide = legSide}));
        m.push_back(
            Start(s.start, {.swing = swing, .arms = s.arms, .legSide = legSide}, s.side * 0.4f, s.ahead * 0.4f));
    }
    return m;
}

// ---- 4. The vehicles' blocks: the van, the riders, the quad ---------------------------

// The van's back doors: opened with both hands, climbed in (the root carried 1.5 in),
// closed, climbed out.
std::vector<Move> VanMoves()
{
    std::vector<Move> m;
    for (const char* side : {"LHS", "RHS"}) {
        const std::string s = side;
        Stance pull{.lean = -0.1f, .rArm = {0.3f, 0.9f, 0.1f}, .lArm = {0.3f, 0.9f, 0.1f}};
        Stance swing = pull;
        swing.twist = s == "LHS" ? 0.5f : -0.5f;
        m.push_back(Steps(("VAN_open_back_" + s).c_str(), 0.8f, {kStand, pull, swing, kStand}));
        Stance climb{.drop = -0.3f, .lean = 0.5f, .rArm = kAheadLow, .lArm = kAheadLow, .rLeg = Swung(1.0f)};
        Stance crouched = kCrouch;
        crouched.drop = 0.1f;
        Move in{"VAN_getin_Back_" + s, {{0.0f, kStand}, {0.5f, climb}, {1.0f, crouched}}};
        in.travelAhead = 1.5f;
        m.push_back(in);
        Stance reach = kCrouch;
        reach.drop = 0.1f;
        reach.rArm = {0.3f, 0.9f, 0.2f};
        reach.lArm = reach.rArm;
        m.push_back(Steps(("VAN_close_back_" + s).c_str(), 0.8f, {crouched, reach, crouched}));
        Move out{"VAN_getout_back_" + s, {{0.0f, crouched}, {0.5f, climb}, {1.0f, kStand}}};
        out.travelAhead = -1.5f;
        m.push_back(out);
    }
    return m;
}

// A rider group's moves, named with its prefix ("BIKEv_", "BIKEh_", "BIKEd_"): astride
// (leant by `lean`, the arms at bars `barsUp` high, the legs to `legs`), leaning into turns, getting on and
// off, kicking and being hit, a drive-by to either side or ahead, and the pillion's seat.
std::vector<Move> RiderMoves(const std::string& prefix, float lean, float barsUp, Limb legs = kLegRide)
{
    Stance ride = kRide;
    ride.lean = lean;
    ride.rArm.up = ride.lArm.up = barsUp;
    ride.rLeg = ride.lLeg = legs;
    const auto named = [&prefix](const char* what) { return prefix + what; };
    std::vector<Move> m;
    m.push_back(Hold(named("Ride").c_str(), 1.0f, ride));
    Stance still = ride;
    still.lLeg = {0.3f, 0.1f, -0.95f};  // a foot down at a stop
    m.push_back(Hold(named("Still").c_str(), 1.0f, still));
    for (const auto& [what, tilt] : {std::pair<const char*, float>{"Left", -0.35f}, {"Right", 0.35f}}) {
        Stance turn = ride;
        turn.tilt = tilt;
        m.push_back(Hold(named(what).c_str(), 1.0f, turn));
    }
    Stance back = ride;
    back.lean = lean - 0.35f;
    m.push_back(Hold(named("Back").c_str(), 1.0f, back));
    Stance fwd = ride;
    fwd.lean = lean + 0.35f;
    m.push_back(Hold(named("Fwd").c_str(), 1.0f, fwd));
    Stance push = ride;
    push.rLeg = Swung(-0.4f, 0.3f);
    m.push_back(Steps(named("pushes").c_str(), 1.0f, {ride, push, ride}));
    for (const auto& [what, side] : {std::pair<const char*, float>{"jumponR", 1.0f}, {"jumponL", -1.0f}}) {
        Stance swing = kStand;
        swing.tilt = -0.2f * side;
        (side > 0 ? swing.lLeg : swing.rLeg) = {0.9f, 0.0f, 0.3f};
        m.push_back(Steps(named(what).c_str(), 0.8f, {kStand, swing, ride}));
    }
    Stance kick = ride;
    kick.rLeg = {0.9f, 0.2f, -0.3f};
    m.push_back(Steps(named("kick").c_str(), 0.8f, {ride, kick, ride}));
    Stance hit = ride;
    hit.lean = lean - 0.4f;
    hit.rArm = hit.lArm = kHalfOut;
    m.push_back(Steps(named("hit").c_str(), 0.6f, {ride, hit, ride}));
    for (const auto& [what, side] : {std::pair<const char*, float>{"getoffRHS", 1.0f}, {"getoffLHS", -1.0f}}) {
        Stance swing = kStand;
        (side > 0 ? swing.lLeg : swing.rLeg) = {0.9f, 0.0f, 0.3f};
        m.push_back(Steps(named(what).c_str(), 0.8f, {ride, swing, kStand}));
    }
    Stance over = ride;
    over.rLeg = over.lLeg = Swung(-0.9f, 0.3f);
    m.push_back(Steps(named("getoffBACK").c_str(), 0.8f, {ride, over, kStand}));
    for (const auto& [what, arm] : {std::pair<const char*, Limb>{"drivebyLHS", {1.0f, 0.1f, 0.1f}},
                                    {"drivebyRHS", {1.0f, 0.1f, 0.1f}},
                                    {"drivebyFT", kAhead}}) {
        Stance aim = ride;
        const std::string w = what;
        if (w == "drivebyLHS") {
            aim.lArm = arm;
            aim.twist = 0.4f;
        } else {
            aim.rArm = arm;
            aim.twist = w == "drivebyRHS" ? -0.4f : 0.0f;
        }
        m.push_back(Hold(named(what).c_str(), 1.0f, aim));
    }
    Stance pillion = ride;
    pillion.lean = 0.1f;
    pillion.rArm = pillion.lArm = {0.2f, 0.8f, -0.55f};  // holding on to the rider
    m.push_back(Hold(named("passenger").c_str(), 1.0f, pillion));
    return m;
}

std::vector<Move> QuadMoves()
{
    // The quad's rider sits upright with the legs wide; its moves are the riders' under
    // the quad's names.
    std::vector<Move> rider = RiderMoves("QUAD_", 0.15f, -0.3f, {0.45f, 0.5f, -0.75f});
    const std::map<std::string, std::string> names = {
        {"QUAD_Ride", "QUAD_ride"},          {"QUAD_Left", "QUAD_Left"},
        {"QUAD_Right", "QUAD_Right"},        {"QUAD_Back", "QUAD_back"},
        {"QUAD_Fwd", "QUAD_FWD"},            {"QUAD_kick", "QUAD_kick"},
        {"QUAD_hit", "QUAD_hit"},            {"QUAD_getoffRHS", "QUAD_getoff_RHS"},
        {"QUAD_getoffLHS", "QUAD_getoff_LHS"}, {"QUAD_getoffBACK", "QUAD_getoff_B"},
        {"QUAD_drivebyLHS", "QUAD_driveby_LHS"}, {"QUAD_drivebyRHS", "QUAD_driveby_RHS"},
        {"QUAD_drivebyFT", "QUAD_driveby_FT"}, {"QUAD_passenger", "QUAD_passenger"},
    };
    std::vector<Move> m;
    for (Move& move : rider) {
        const auto it = names.find(move.name);
        if (it == names.end())
            continue;
        move.name = it->second;
        m.push_back(move);
    }
    return m;
}

// ---- 5. The weapons' blocks --------------------------------------------------------------

// A gun group: fire and crouched fire (one hand or two), the reloads where it has them
// (an empty name for a move the group has not).
std::vector<Move> GunMoves(const std::string& fire, const std::string& crouchFire, const std::string& reload,
                           const std::string& crouchReload, bool twoHands, float kick, float length)
{
    std::vector<Move> m;
    m.push_back(Fire(fire.c_str(), length, false, twoHands, kick));
    if (!crouchFire.empty())
        m.push_back(Fire(crouchFire.c_str(), length, true, twoHands, kick));
    if (!reload.empty())
        m.push_back(Reload(reload.c_str(), 1.0f, false));
    if (!crouchReload.empty())
        m.push_back(Reload(crouchReload.c_str(), 1.0f, true));
    return m;
}

// The rifles (the sniper's too) and the silenced pistol name their moves their own way.
std::vector<Move> RifleMoves()
{
    return GunMoves("RIFLE_fire", "RIFLE_crouchfire", "RIFLE_load", "RIFLE_crouchload", true, 0.15f, 0.9f);
}

std::vector<Move> SilencedMoves()
{
    return GunMoves("Silence_fire", "SilenceCrouchFire", "Silence_reload", "CrouchReload", false, 0.15f, 1.0f);
}

std::vector<Move> GolfMoves()
{
    // Swung level from the right, swung low like a club, swung down from overhead.
    return {Swing("WEAPON_bat_h", 0.6f, {0.9f, -0.3f, 0.2f}, {0.2f, 1.0f, -0.1f}, true, 0.6f),
            Swing("WEAPON_golfclub", 0.8f, {0.5f, -0.3f, 0.7f}, {0.1f, 0.6f, -0.8f}, true, 0.4f),
            Swing("BAT_PART", 0.5f, {0.5f, -0.2f, 0.7f}, {0.2f, 0.9f, -0.2f}, false),
            Swing("WEAPON_bat_v", 0.6f, kUp, {0.1f, 0.8f, -0.5f}, true, 0.1f)};
}

std::vector<Move> ChainsawMoves()
{
    // The saw held ahead in both hands, thrust level or low, the partial swing of the arms.
    return {Swing("WEAPON_csaw", 0.8f, {0.2f, 0.7f, 0.2f}, {0.2f, 1.0f, -0.1f}, true, 0.2f),
            Swing("WEAPON_csawlo", 0.8f, {0.2f, 0.8f, -0.2f}, {0.1f, 0.6f, -0.8f}, true, 0.2f),
            [] {
                Move part = Swing("csaw_part", 0.6f, {0.2f, 0.7f, 0.2f}, {0.2f, 1.0f, -0.2f}, true, 0.2f);
                part.parts = kUpper;
                return part;
            }()};
}

// A melee group of five: two blows, the partial blow, the idle, the third blow.
std::vector<Move> MeleeMoves(const char* first, const char* second, const char* part, const char* idle,
                             const char* third, bool twoHands)
{
    std::vector<Move> m;
    if (first)
        m.push_back(Swing(first, 0.6f, {0.4f, -0.2f, 0.8f}, {0.2f, 1.0f, -0.2f}, twoHands, 0.4f));
    if (second)
        m.push_back(Swing(second, 0.6f, {0.9f, -0.2f, 0.2f}, {-0.2f, 1.0f, 0.0f}, twoHands, 0.6f));
    if (part) {
        Move p = Swing(part, 0.5f, {0.4f, -0.2f, 0.8f}, {0.2f, 1.0f, -0.2f}, twoHands, 0.3f);
        p.parts = kUpper;
        m.push_back(p);
    }
    if (idle)
        m.push_back(
            Hold(idle, 1.0f, {.rArm = {0.3f, 0.6f, -0.2f}, .lArm = twoHands ? Limb{0.1f, 0.7f, -0.3f} : kHang}));
    if (third)
        m.push_back(Swing(third, 0.7f, kUp, {0.1f, 0.9f, -0.5f}, twoHands, 0.1f));
    return m;
}

std::vector<Move> GrenadeMoves()
{
    Stance back{.lean = -0.1f, .twist = -0.5f, .rArm = {0.3f, -0.6f, 0.6f}, .lArm = {0.3f, 0.8f, 0.2f}};
    Stance over{.lean = 0.15f, .bend = 0.2f, .twist = 0.3f, .rArm = {0.1f, 0.9f, 0.4f}};
    Stance under{.bend = 0.2f, .twist = 0.2f, .rArm = {0.15f, 0.9f, -0.1f}};
    return {Steps("WEAPON_throw", 0.8f, {back, over, kStand}),
            Steps("WEAPON_throwu", 0.8f, {{.twist = -0.3f, .rArm = kBack}, under, kStand}),
            Hold("WEAPON_start_throw", 0.5f, back)};
}

std::vector<Move> FlameMoves()
{
    // The nozzle held ahead in both hands, swept side to side.
    Stance left = kAimTwoHands;
    left.twist = 0.4f;
    left.rArm = left.lArm = {0.1f, 0.9f, -0.2f};
    Stance right = left;
    right.twist = -0.1f;
    return {Steps("FLAME_fire", 1.0f, {left, right, left})};
}

// ---- 6. The wait states' blocks and the skaters' -----------------------------------------

std::vector<Move> MedicMoves()
{
    // Kneeling over someone lying, pressing on the chest.
    Stance press = kKneel;
    press.bend = 0.8f;
    press.rArm = press.lArm = {0.1f, 0.6f, -0.8f};
    Stance up = press;
    up.bend = 0.55f;
    return {Steps("CPR", 1.0f, {press, up, press})};
}

std::vector<Move> SunbatheMoves()
{
    // Lying down on the back, the hands behind the head.
    Stance lying = kLieBack;
    lying.rArm = lying.lArm = {0.6f, 0.0f, 0.8f};
    return {Move{"batherdown", {{0.0f, kStand}, {0.8f, kSitGround}, {1.6f, lying}}}};
}

std::vector<Move> PlayerIdleMoves()
{
    // Stretching, looking at the watch, rolling the shoulders, stretching a leg.
    return {Steps("stretch", 2.0f, {kStand, {.bend = -0.2f, .rArm = kUp, .lArm = kUp}, kStand}),
            Steps("time", 1.5f, {kStand, {.bend = 0.1f, .lArm = {0.1f, 0.9f, 0.2f}}, kStand}),
            Steps("shldr", 1.5f,
                  {kStand, {.rArm = kHalfOut, .lArm = kHalfOut}, {.rArm = {0.3f, -0.2f, -0.9f}}, kStand}),
            Steps("strleg", 2.0f, {kStand, {.drop = 0.2f, .bend = 0.6f, .rArm = kAheadLow, .lArm = kAheadLow,
                                            .rLeg = {0.0f, 0.8f, -0.6f}},
                                   kStand})};
}

std::vector<Move> RiotMoves()
{
    // Angry fists, chanting, punching the air, shouting, squaring up, a rude gesture.
    const Stance fist{.rArm = kAheadHigh, .lArm = kHang};
    return {Steps("riot_angry", 1.0f, {kStand, fist, kStand}),
            Steps("riot_angry_b", 1.0f, {kStand, {.lArm = kAheadHigh}, kStand}),
            Steps("riot_chant", 1.2f, {kStand, {.rArm = kUp, .lArm = kUp}, kStand}),
            Steps("riot_punches", 0.8f, {{.rArm = kUp}, {.lArm = kUp}, {.rArm = kUp}}),
            Steps("riot_shout", 1.0f, {kStand, {.bend = -0.3f, .rArm = kHalfOut, .lArm = kHalfOut}, kStand}),
            Steps("riot_challenge", 1.2f, {kStand, kFight, kFight, kStand}),
            Steps("riot_fuku", 1.0f, {kStand, {.rArm = {0.2f, 0.6f, 0.75f}}, kStand})};
}

std::vector<Move> StripMoves()
{
    // Seven dances: the hips swayed, the arms raised and lowered by turns.
    std::vector<Move> m;
    const char* names[] = {"strip_A", "strip_B", "strip_C", "strip_D", "strip_E", "strip_F", "strip_G"};
    for (int i = 0; i < 7; ++i) {
        const float k = float(i) / 6.0f;
        Stance a{.tilt = 0.2f + 0.1f * k, .twist = 0.3f * k, .rArm = kUp, .lArm = {0.6f, 0.3f, 0.2f - k},
                 .lLeg = Swung(0.3f * k)};
        Stance b{.tilt = -0.2f - 0.1f * k, .bend = 0.3f * k, .rArm = {0.6f, 0.3f, -0.2f + k}, .lArm = kUp,
                 .rLeg = Swung(0.3f * k)};
        m.push_back(Steps(names[i], 1.2f + 0.2f * float(i), {a, b, a}));
    }
    return m;
}

std::vector<Move> SkateMoves()
{
    // Skating: long glides, the arms swinging wide; standing on the skates.
    return {Cycle("skate_run", 1.2f,
                  {.swing = 0.3f, .armSwing = 0.6f, .lean = 0.25f, .ahead = 3.0f, .legSide = 0.3f}),
            Cycle("skate_sprint", 0.9f,
                  {.swing = 0.45f, .armSwing = 0.8f, .lean = 0.35f, .ahead = 5.0f, .legSide = 0.3f}),
            Hold("skate_idle", 2.0f, {.rArm = {0.2f, 0.1f, -1.0f}, .lArm = {0.2f, 0.1f, -1.0f}, .rLeg = kLegSpread,
                                      .lLeg = kLegSpread})};
}

// ---- 7. The block table ------------------------------------------------------------------

std::vector<Move> MovesOfBlock(const std::string& block)
{
    // Most gun groups name their moves after the gun: <gun>_fire, _crouchfire, _reload and
    // _crouchreload.
    const auto gun = [](const std::string& prefix, bool twoHands, float kick, float length) {
        return GunMoves(prefix + "fire", prefix + "crouchfire", prefix + "reload", prefix + "crouchreload", twoHands,
                        kick, length);
    };
    static const std::map<std::string, std::function<std::vector<Move>()>> kBlocks = {
        {"ped",
         [] {
             std::vector<Move> m = BaseGroupMoves();
             for (Move& style : WalkingStyleMoves())
                 m.push_back(std::move(style));
             return m;
         }},
        {"van", VanMoves},
        {"bikev", [] { return RiderMoves("BIKEv_", 0.15f, -0.35f); }},
        {"bikeh", [] { return RiderMoves("BIKEh_", 0.05f, 0.1f); }},
        {"biked", [] { return RiderMoves("BIKEd_", 0.45f, -0.2f); }},
        {"quad", QuadMoves},
        {"golfclub", GolfMoves},
        {"chainsaw", ChainsawMoves},
        {"python", [gun] { return gun("python_", false, 0.5f, 1.0f); }},
        {"fp_python", [gun] { return gun("python_", false, 0.5f, 1.0f); }},
        {"colt45", [gun] { return gun("colt45_", false, 0.2f, 1.0f); }},
        {"fp_colt45", [gun] { return gun("colt45_", false, 0.2f, 1.0f); }},
        {"shotgun", [] { return GunMoves("shotgun_fire", "shotgun_crouchfire", "", "", true, 0.3f, 1.1f); }},
        {"fp_shotgun", [] { return GunMoves("shotgun_fire", "shotgun_crouchfire", "", "", true, 0.3f, 1.1f); }},
        {"buddy", [gun] { return gun("buddy_", true, 0.35f, 1.1f); }},
        {"fp_buddy", [gun] { return gun("buddy_", true, 0.35f, 1.1f); }},
        {"tec", [gun] { return gun("TEC_", false, 0.1f, 0.6f); }},
        {"fp_tec", [gun] { return gun("TEC_", false, 0.1f, 0.6f); }},
        {"uzi", [gun] { return gun("UZI_", false, 0.1f, 0.6f); }},
        {"fp_uzi", [gun] { return gun("UZI_", false, 0.1f, 0.6f); }},
        {"rifle", RifleMoves},
        {"fp_rifle", RifleMoves},
        {"m60", [] { return GunMoves("M60_fire", "", "M60_reload", "", true, 0.1f, 0.6f); }},
        {"silenced", SilencedMoves},
        {"fp_silenced", SilencedMoves},
        {"grenade", GrenadeMoves},
        {"flame", FlameMoves},
        {"knife", [] { return MeleeMoves("knife_1", "knife_2", "knife_part", "WEAPON_knifeidle", "knife_3", false); }},
        {"baseball", [] { return MeleeMoves("Bat_1", "Bat_2", "BAT_PART", "Bat_IDLE", "Bat_4", true); }},
        {"sword", [] { return MeleeMoves("sword_1", "sword_2", "sword_part", "sword_IDLE", "sword_3", true); }},
        {"dildo", [] { return MeleeMoves("DILDO_1", "DILDO_2", "FightA_M", "DILDO_IDLE", "DILDO_3", false); }},
        {"flowers",
         [] { return MeleeMoves("Flower_attack", nullptr, "Flower_attack_M", nullptr, nullptr, false); }},
        {"medic", MedicMoves},
        {"sunbathe", SunbatheMoves},
        {"playidles", PlayerIdleMoves},
        {"riot", RiotMoves},
        {"strip", StripMoves},
        {"skate", SkateMoves},
    };
    const auto it = kBlocks.find(block);
    return it == kBlocks.end() ? std::vector<Move>{} : it->second();
}

}  // namespace

AnimGenKey SampleMoves_ArmKey(bool right, float side, float ahead, float up, float time)
{
    return Key(ArmTurn({side, ahead, up}, right), time);
}

void SampleMoves_Complete(AnimGenPackage& package)
{
    for (const Move& move : MovesOfBlock(package.name)) {
        const bool held = std::any_of(package.animations.begin(), package.animations.end(), [&move](const auto& a) {
            return strcasecmp(a.name.c_str(), move.name.c_str()) == 0;
        });
        if (!held)
            package.animations.push_back(Build(move));
    }
}

std::vector<AnimGenPackage> SampleMoves_OtherBlocks()
{
    std::vector<AnimGenPackage> packages;
    for (const char* block :
         {"van", "bikev", "bikeh", "biked", "quad", "golfclub", "chainsaw", "python", "fp_python", "fp_colt45",
          "fp_shotgun", "buddy", "fp_buddy", "tec", "fp_tec", "uzi", "fp_uzi", "rifle", "fp_rifle", "m60", "silenced",
          "fp_silenced", "grenade", "flame", "sword", "dildo", "flowers", "medic", "sunbathe", "playidles", "riot",
          "strip", "skate"}) {
        AnimGenPackage package;
        package.name = block;
        SampleMoves_Complete(package);
        packages.push_back(package);
    }
    return packages;
}
