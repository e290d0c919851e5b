/*
 * Builds small animation packages in memory and serializes them into two binary layouts. The
 * packed layout is a flat run of headers and keyframes, while the chunked one nests tagged blocks
 * whose sizes are patched in once their contents are written. Both writers walk package,
 * animations, sequences and keys in that order, appending to a ByteWriter whose buffer they
 * return. The builder functions below them make synthetic walk cycles and held poses, and combine
 * these into a sample package either writer can take.
 */
#include "tools/animgen/AnimPackageWriter.h"

#include <cmath>
#include <cstring>

namespace {

// Append-only buffer that copies numbers in the host's byte order, so the output is little-endian
// only on a little-endian host.
class ByteWriter
{
public:
    std::vector<uint8_t> bytes;

    void Raw(const void* data, size_t n)
    {
        const uint8_t* p = static_cast<const uint8_t*>(data);
        bytes.insert(bytes.end(), p, p + n);
    }
    void I32(int32_t v) { Raw(&v, 4); }
    void I16(int16_t v) { Raw(&v, 2); }
    void F32(float v) { Raw(&v, 4); }
    // Writes exactly field bytes: "Pelvis" in a 24-byte field is 6 characters and 18 zeros. A name
    // of field characters or more is cut and gets no terminator.
    void Name(const std::string& s, size_t field)
    {
        std::vector<char> buf(field, '\0');
        memcpy(buf.data(), s.data(), std::min(s.size(), field));
        Raw(buf.data(), field);
    }
    // Opens a chunk; Close fills its size in.
    size_t Open(const char id[4])
    {
        Raw(id, 4);
        I32(0);
        // An offset, not a pointer, because later appends may reallocate the buffer. Offsets also
        // let chunks nest, each caller holding its own.
        return bytes.size();
    }
    void Close(size_t start)
    {
        // The size covers the payload only, without the 8 bytes of id and size. The size slot sits
        // just before start, hence start - 4.
        const int32_t size = int32_t(bytes.size() - start);
        memcpy(&bytes[start - 4], &size, 4);
    }
};

// Rounds to nearest, so 0.7071 at scale 4096 becomes 2896. The scaled value must fit 16 bits:
// translations at 1024 must stay just under 32, and times at 60 below about 546.
int16_t Fixed(float v, float scale) { return int16_t(std::lround(v * scale)); }

}  // namespace

std::vector<uint8_t> AnimGen_WritePacked(const AnimGenPackage& package, bool anp3)
{
    ByteWriter w;
    w.Raw(anp3 ? "ANP3" : "ANP2", 4);
    w.I32(0);
    w.Name(package.name, 24);
    w.I32(int32_t(package.animations.size()));
    for (const AnimGenAnimation& anim : package.animations) {
        w.Name(anim.name, 24);
        w.I32(int32_t(anim.sequences.size()));
        // ANP3 animation headers are 8 bytes longer than ANP2 ones; sequences and keys are laid
        // out the same in both.
        if (anp3) {
            w.I32(0);
            w.I32(0);
        }
        for (const AnimGenSequence& seq : anim.sequences) {
            w.Name(seq.name, 24);
            w.I32(seq.frameType);
            w.I32(int32_t(seq.keys.size()));
            w.I32(seq.boneTag);
            for (const AnimGenKey& k : seq.keys) {
                // The type sets the key size: 20 bytes for 1, 32 for 2, 10 for 3 and 16 for 4.
                // Time comes before translation here, unlike in the chunked layout.
                switch (seq.frameType) {
                case 1:
                case 2:
                    w.Raw(k.rot, 16);
                    w.F32(k.time);
                    if (seq.frameType == 2)
                        w.Raw(k.trans, 12);
                    break;
                case 3:
                case 4:
                    for (float c : k.rot)
                        w.I16(Fixed(c, 4096.0f));
                    w.I16(Fixed(k.time, 60.0f));
                    if (seq.frameType == 4)
                        for (float c : k.trans)
                            w.I16(Fixed(c, 1024.0f));
                    break;
                default:
                    break;  // other types carry no keyframes
                }
            }
        }
    }
    return w.bytes;
}

std::vector<uint8_t> AnimGen_WriteChunked(const AnimGenPackage& package, bool withBoneTags)
{
    ByteWriter w;
    const size_t whole = w.Open("PKG0");
    const size_t info = w.Open("INFO");
    w.I32(int32_t(package.animations.size()));
    w.Raw(package.name.c_str(), package.name.size() + 1);
    // Padding goes in before Close, so it counts towards the chunk size and the next chunk starts
    // on a 4-byte boundary.
    while (w.bytes.size() % 4)
        w.bytes.push_back(0);
    w.Close(info);
    for (const AnimGenAnimation& anim : package.animations) {
        const size_t name = w.Open("NAME");
        w.Raw(anim.name.c_str(), anim.name.size() + 1);
        // "walk_civi" takes 10 bytes with its terminator, so two zeros bring the payload to 12.
        while (w.bytes.size() % 4)
            w.bytes.push_back(0);
        w.Close(name);
        const size_t data = w.Open("DATA");
        const size_t animInfo = w.Open("AINF");
        w.I16(int16_t(anim.sequences.size()));
        w.I16(0);
        w.Close(animInfo);
        for (const AnimGenSequence& seq : anim.sequences) {
            const size_t head = w.Open("SEQH");
            const size_t body = w.Open("SEQB");
            w.Name(seq.name, 28);
            w.I32(int32_t(seq.keys.size()));
            w.I32(0);
            w.I32(0);
            if (withBoneTags)
                w.I32(seq.boneTag);
            // SEQB ends before the keys, at 40 bytes or 44 with a bone tag. SEQH stays open so
            // that it encloses both SEQB and the key chunk.
            w.Close(body);
            // A sequence without keys gets no key chunk at all, just its SEQB.
            if (!seq.keys.empty()) {
                const char* id = seq.frameType == 5 ? "KRTS" : seq.frameType == 2 ? "KRT0" : "KR00";
                const size_t keys = w.Open(id);
                for (const AnimGenKey& k : seq.keys) {
                    // Quaternions are stored conjugated in this layout.
                    w.F32(-k.rot[0]);
                    w.F32(-k.rot[1]);
                    w.F32(-k.rot[2]);
                    w.F32(k.rot[3]);
                    if (seq.frameType == 2 || seq.frameType == 5)
                        w.Raw(k.trans, 12);
                    // KRTS keys carry a constant unit scale between translation and time, making
                    // them 44 bytes against 32 for KRT0 and 20 for KR00.
                    if (seq.frameType == 5)
                        for (int i = 0; i < 3; i++)
                            w.F32(1.0f);
                    w.F32(k.time);
                }
                w.Close(keys);
            }
            w.Close(head);
        }
        w.Close(data);
    }
    w.Close(whole);
    return w.bytes;
}

namespace {

// Makes a key that turns by angle radians about z. A quaternion holds the half angle, so a quarter
// turn gives z and w of about 0.7071.
AnimGenKey AnimGenTurn(float angle, float time)
{
    AnimGenKey k;
    k.rot[2] = std::sin(angle / 2.0f);
    k.rot[3] = std::cos(angle / 2.0f);
    k.time = time;
    return k;
}

}  // namespace

AnimGenAnimation AnimGen_WalkCycle(const char* name, float cycle, float stride, float height)
{
    AnimGenAnimation anim;
    anim.name = name;
    AnimGenSequence pelvis;
    pelvis.name = "Pelvis";
    pelvis.frameType = 2;
    // Five keys cover four equal steps, including both ends of the cycle. With cycle and stride
    // both 1, key 2 falls at time 0.5 with y at 0.5. Odd keys sway x to 0.1, and the last key ends
    // a full stride ahead rather than back at the origin.
    for (int i = 0; i <= 4; i++) {
        AnimGenKey k;
        k.time = cycle * float(i) / 4.0f;
        k.trans[0] = (i % 2) ? 0.1f : 0.0f;
        k.trans[1] = stride * float(i) / 4.0f;
        k.trans[2] = height;
        pelvis.keys.push_back(k);
    }
    AnimGenSequence spine;
    spine.name = "Spine";
    spine.frameType = 1;
    const float quarter = 1.57079633f;
    // The spine turns a quarter and returns, so its first and last rotations match and the cycle
    // can repeat without a jump.
    spine.keys = {AnimGenTurn(0.0f, 0.0f), AnimGenTurn(quarter, cycle / 2.0f), AnimGenTurn(0.0f, cycle)};
    anim.sequences = {pelvis, spine};
    return anim;
}

AnimGenAnimation AnimGen_Pose(const char* name, const std::vector<std::string>& frames, float angle, float length)
{
    AnimGenAnimation anim;
    anim.name = name;
    for (const std::string& frame : frames) {
        AnimGenSequence seq;
        seq.name = frame;
        // Two identical rotations at both ends hold the pose still while giving the animation its
        // duration.
        seq.keys = {AnimGenTurn(angle, 0.0f), AnimGenTurn(angle, length)};
        anim.sequences.push_back(seq);
    }
    return anim;
}

AnimGenPackage AnimGen_SamplePedPackage()
{
    AnimGenPackage package;
    package.name = "ped";
    package.animations.push_back(AnimGen_WalkCycle("walk_civi", 1.0f, 1.0f));
    package.animations.push_back(AnimGen_WalkCycle("run_civi", 2.0f, 3.0f));
    // Frame names must match those in the walk cycle to address the same parts; FightA_M passes
    // its own list to pose the spine alone.
    const std::vector<std::string> body = {"Pelvis", "Spine"};
    package.animations.push_back(AnimGen_Pose("idle_stance", body, 0.0f, 2.0f));
    package.animations.push_back(AnimGen_Pose("FightA_1", body, 0.5f, 0.5f));
    package.animations.push_back(AnimGen_Pose("FightA_3", body, -0.5f, 0.5f));
    package.animations.push_back(AnimGen_Pose("FightA_M", {"Spine"}, 1.0f, 0.5f));
    package.animations.push_back(AnimGen_Pose("FIGHTIDLE", body, 0.25f, 1.0f));
    return package;
}
