/*
 * Turns JSON text into typed values and typed values back into JSON text, on top of nlohmann's
 * ordered_json. Object::parse reads the text once into a shared document; an Object is then a
 * pointer to one value inside it and a path for error texts, so going down into nested objects
 * copies no JSON. A typed get finds the key through member or optionalMember and passes the value
 * to a converter, which checks its kind and throws DecodingError with the path when it does not
 * match. Writer goes the other way: it fills a tree of its own key by key, and str prints it.
 */
#include "platform/ui/Codable.h"

#include <atomic>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace codable {

using json = nlohmann::ordered_json;

// value points into *doc, so the two must come from the same document. The document is const, so
// the pointer holds for as long as doc does.
struct Object::Node {
    std::shared_ptr<const json> doc;  // keeps the whole document alive
    const json* value;
};

struct Writer::Impl {
    json value = json::object();
};

namespace {

// Does not return, so callers go on without a branch once their check has passed.
[[noreturn]] void fail(const std::string& msg) { throw DecodingError(msg); }

// Path of a key in error texts: "user" and "id" give "user.id", and a key at the top level stands
// alone.
std::string where(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

// The reference returned points into the document and must not outlive it. Absent and null fail
// with different texts, so the message tells which one the data had.
const json& member(const json& o, const std::string& path, const std::string& key)
{
    auto it = o.find(key);
    if (it == o.end())
        fail("keyNotFound: no value for key \"" + where(path, key) + "\"");
    if (it->is_null())
        fail("valueNotFound: null for key \"" + where(path, key) + "\"");
    return *it;
}

// Absent and null both give nullptr, which is how the optional readers treat them alike.
const json* optionalMember(const json& o, const std::string& key)
{
    auto it = o.find(key);
    if (it == o.end() || it->is_null())
        return nullptr;
    return &*it;
}

// The parser stores an integer in one of three forms: unsigned when not negative, signed when
// negative, double when written with a fraction or exponent. Each form has its own range check
// before the cast.
template <class I>
I toInt(const json& v, const std::string& at)
{
    if (v.is_boolean() || !v.is_number())
        fail("typeMismatch: expected an integer at \"" + at + "\"");
    // Comes before the signed test because is_number_integer is true for unsigned values too. Read
    // as signed, one above the int64_t maximum would turn negative and slip past the check. For
    // int32_t, 3000000000 is above 2147483647 and fails here.
    if (v.is_number_unsigned()) {
        uint64_t u = v.get<uint64_t>();
        if (u > (uint64_t)std::numeric_limits<I>::max())
            fail("dataCorrupted: number at \"" + at + "\" does not fit");
        return (I)u;
    }
    if (v.is_number_integer()) {
        int64_t i = v.get<int64_t>();
        if (i < (int64_t)std::numeric_limits<I>::min() || i > (int64_t)std::numeric_limits<I>::max())
            fail("dataCorrupted: number at \"" + at + "\" does not fit");
        return (I)i;
    }
    // 1e3 arrives here and reads as 1000; 2.5 differs from its floor and fails.
    double d = v.get<double>();
    if (!std::isfinite(d) || std::floor(d) != d || d < (double)std::numeric_limits<I>::min() ||
        d > (double)std::numeric_limits<I>::max())
        fail("dataCorrupted: number at \"" + at + "\" does not fit");
    return (I)d;
}

double toDouble(const json& v, const std::string& at)
{
    if (v.is_boolean() || !v.is_number())
        fail("typeMismatch: expected a number at \"" + at + "\"");
    return v.get<double>();
}

bool toBool(const json& v, const std::string& at)
{
    if (!v.is_boolean())
        fail("typeMismatch: expected a boolean at \"" + at + "\"");
    return v.get<bool>();
}

std::string toString(const json& v, const std::string& at)
{
    if (!v.is_string())
        fail("typeMismatch: expected a string at \"" + at + "\"");
    return v.get<std::string>();
}

// Converts element by element with conv, which gets the element's own path, such as "ids[2]", for
// its errors. One bad element fails the whole array; an empty array gives an empty vector.
template <class T, class F>
std::vector<T> toArray(const json& v, const std::string& at, F conv)
{
    if (!v.is_array())
        fail("typeMismatch: expected an array at \"" + at + "\"");
    std::vector<T> out;
    out.reserve(v.size());
    size_t i = 0;
    for (auto& e : v) {
        std::string ea = at + "[" + std::to_string(i++) + "]";
        // Null is refused even when the array itself is optional: only the array may be missing,
        // not its elements.
        if (e.is_null())
            fail("valueNotFound: null at \"" + ea + "\"");
        out.push_back(conv(e, ea));
    }
    return out;
}

}  // namespace

Object::Object(std::shared_ptr<const Node> node, std::string path) : node_(std::move(node)), path_(std::move(path)) {}

namespace {
// A plain count that guards no other data, so relaxed order is enough.
std::atomic<uint64_t> gParses{0};

// Classifies without failing. Unlike toInt it takes no doubles: 5.0 is Other here, as are
// booleans, null, arrays and objects.
Object::Element ElementOf(const json& v)
{
    Object::Element e;
    if (v.is_number_integer()) {
        e.kind = Object::Element::Integer;
        e.integer = v.get<int64_t>();
    } else if (v.is_string()) {
        e.kind = Object::Element::Text;
        e.text = v.get<std::string>();
    }
    return e;
}
}  // namespace

uint64_t ParseCount() { return gParses.load(std::memory_order_relaxed); }

Object Object::parse(std::string_view bytes)
{
    // Counted before parsing, so text that turns out not to be JSON counts as well.
    gParses.fetch_add(1, std::memory_order_relaxed);
    // The last argument turns nlohmann's exceptions off: bad text gives a discarded value, which
    // becomes a DecodingError below, the one type tryParse catches.
    auto doc = std::make_shared<json>(json::parse(bytes.begin(), bytes.end(), nullptr, false));
    if (doc->is_discarded())
        fail("dataCorrupted: the data is not valid JSON");
    if (!doc->is_object())
        fail("typeMismatch: expected a JSON object at the top level");
    // The root node points at the document it holds. Its path is empty, so keys at the top level
    // are named without a leading dot.
    auto node = std::make_shared<Node>(Node{doc, doc.get()});
    return Object(node, "");
}

// *error is written only on failure; after a success it keeps what it held.
std::optional<Object> Object::tryParse(std::string_view bytes, std::string* error)
{
    try {
        return parse(bytes);
    } catch (const DecodingError& e) {
        if (error)
            *error = e.what();
        return std::nullopt;
    }
}

bool Object::has(const std::string& key) const { return optionalMember(*node_->value, key) != nullptr; }
bool Object::contains(const std::string& key) const { return node_->value->contains(key); }

// Defines one required get. The conversion finishes before the assignment, so when it throws, out
// keeps its old value.
#define REQUIRED(T, CONV)                                                    \
    void Object::get(const std::string& key, T& out) const                   \
    {                                                                        \
        out = CONV(member(*node_->value, path_, key), where(path_, key));   \
    }
// Defines one optional get. Absent or null clears out, so no earlier value remains; a value of the
// wrong kind still throws.
#define OPTIONAL(T, CONV)                                                    \
    void Object::get(const std::string& key, std::optional<T>& out) const    \
    {                                                                        \
        const json* v = optionalMember(*node_->value, key);                  \
        if (!v) {                                                            \
            out.reset();                                                     \
            return;                                                          \
        }                                                                    \
        out = CONV(*v, where(path_, key));                                   \
    }

// toInt's target type shows only in its result and cannot be deduced from a call, so each target
// gets a named function for the macros and toArray to use.
static int32_t toI32(const json& v, const std::string& at) { return toInt<int32_t>(v, at); }
static int64_t toI64(const json& v, const std::string& at) { return toInt<int64_t>(v, at); }
static float toFloat(const json& v, const std::string& at) { return (float)toDouble(v, at); }
static std::vector<int32_t> toI32s(const json& v, const std::string& at) { return toArray<int32_t>(v, at, toI32); }
static std::vector<int64_t> toI64s(const json& v, const std::string& at) { return toArray<int64_t>(v, at, toI64); }
static std::vector<double> toDoubles(const json& v, const std::string& at) { return toArray<double>(v, at, toDouble); }
static std::vector<std::string> toStrings(const json& v, const std::string& at)
{
    return toArray<std::string>(v, at, toString);
}
static std::vector<bool> toBools(const json& v, const std::string& at) { return toArray<bool>(v, at, toBool); }

// The type of out selects the overload, so a field's declared type decides how strictly its JSON
// is read. A new type needs a converter above, a line here and a declaration in the class.
REQUIRED(int32_t, toI32)
REQUIRED(int64_t, toI64)
REQUIRED(double, toDouble)
REQUIRED(float, toFloat)
REQUIRED(bool, toBool)
REQUIRED(std::string, toString)
REQUIRED(std::vector<int32_t>, toI32s)
REQUIRED(std::vector<int64_t>, toI64s)
REQUIRED(std::vector<double>, toDoubles)
REQUIRED(std::vector<std::string>, toStrings)
REQUIRED(std::vector<bool>, toBools)
OPTIONAL(int32_t, toI32)
OPTIONAL(int64_t, toI64)
OPTIONAL(double, toDouble)
OPTIONAL(bool, toBool)
OPTIONAL(std::string, toString)
OPTIONAL(std::vector<int32_t>, toI32s)
OPTIONAL(std::vector<std::string>, toStrings)

Object Object::object(const std::string& key) const
{
    const json& v = member(*node_->value, path_, key);
    if (!v.is_object())
        fail("typeMismatch: expected an object at \"" + where(path_, key) + "\"");
    // The child shares the document, so it stays usable after the parent Object is gone.
    return Object(std::make_shared<Node>(Node{node_->doc, &v}), where(path_, key));
}

// Fails as a whole: a null or an element that is not an object throws, with its index in the path,
// and no partial list is returned.
std::vector<Object> Object::objects(const std::string& key) const
{
    const json& v = member(*node_->value, path_, key);
    std::string at = where(path_, key);
    if (!v.is_array())
        fail("typeMismatch: expected an array at \"" + at + "\"");
    std::vector<Object> out;
    size_t i = 0;
    for (auto& e : v) {
        std::string ea = at + "[" + std::to_string(i++) + "]";
        if (e.is_null())
            fail("valueNotFound: null at \"" + ea + "\"");
        if (!e.is_object())
            fail("typeMismatch: expected an object at \"" + ea + "\"");
        out.emplace_back(std::make_shared<Node>(Node{node_->doc, &e}), ea);
    }
    return out;
}

// Only absent or null gives none; a member that is there but is not an object throws from
// object().
std::optional<Object> Object::optionalObject(const std::string& key) const
{
    if (!has(key))
        return std::nullopt;
    return object(key);
}

std::optional<std::vector<Object>> Object::optionalObjects(const std::string& key) const
{
    if (!has(key))
        return std::nullopt;
    return objects(key);
}

std::optional<Object::Element> Object::element(const std::string& key) const
{
    // Looks the key up directly, not through optionalMember, so that a null member comes back as
    // Other and stays distinct from an absent one.
    auto it = node_->value->find(key);
    if (it == node_->value->end())
        return std::nullopt;
    return ElementOf(*it);
}

// Does not throw on mixed content: null and nested elements stay in the list as Other, so
// positions match the array.
std::optional<std::vector<Object::Element>> Object::elements(const std::string& key) const
{
    const json* v = optionalMember(*node_->value, key);
    if (!v || !v->is_array())
        return std::nullopt;
    std::vector<Element> out;
    out.reserve(v->size());
    for (const json& e : *v)
        out.push_back(ElementOf(e));
    return out;
}

// An absent key gives an empty string, while a null member gives the text null.
std::string Object::raw(const std::string& key) const
{
    auto it = node_->value->find(key);
    return it == node_->value->end() ? std::string() : it->dump();
}

// The names come in document order, which ordered_json keeps; null members are included.
std::vector<std::string> Object::keys() const
{
    std::vector<std::string> out;
    for (auto it = node_->value->begin(); it != node_->value->end(); ++it)
        out.push_back(it.key());
    return out;
}

// ---- writer ----

Writer::Writer() : impl_(std::make_unique<Impl>()) {}
// Defined here because the unique_ptr can delete Impl only where its type is complete.
Writer::~Writer() = default;
// Copies the whole tree, so the two writers change independently afterwards.
Writer::Writer(const Writer& o) : impl_(std::make_unique<Impl>(*o.impl_)) {}
Writer& Writer::operator=(const Writer& o)
{
    *impl_ = *o.impl_;
    return *this;
}

// Setting a key again replaces its value but leaves it at its first position in the output.
Writer& Writer::set(const std::string& key, int64_t v)
{
    impl_->value[key] = v;
    return *this;
}
Writer& Writer::set(const std::string& key, double v)
{
    // Below this bound a whole double converts to int64_t exactly: 3.0 is stored as 3, and -0.0 as
    // 0. Larger whole values and fractions stay doubles.
    if (std::isfinite(v) && std::floor(v) == v && std::fabs(v) < 9007199254740992.0)
        impl_->value[key] = (int64_t)v;
    else if (std::isfinite(v))
        impl_->value[key] = v;
    else
        impl_->value[key] = nullptr;  // JSON has no infinities; the platform refuses them too
    return *this;
}
Writer& Writer::set(const std::string& key, bool v)
{
    impl_->value[key] = v;
    return *this;
}
Writer& Writer::set(const std::string& key, const std::string& v)
{
    impl_->value[key] = v;
    return *this;
}
Writer& Writer::set(const std::string& key, const std::vector<int64_t>& v)
{
    impl_->value[key] = v;
    return *this;
}
Writer& Writer::set(const std::string& key, const std::vector<int>& v)
{
    impl_->value[key] = v;
    return *this;
}
Writer& Writer::set(const std::string& key, const std::vector<std::string>& v)
{
    impl_->value[key] = v;
    return *this;
}
// Nests a copy of the other writer's tree as it is now; what is set on it later does not appear
// here.
Writer& Writer::set(const std::string& key, const Writer& o)
{
    impl_->value[key] = o.impl_->value;
    return *this;
}
Writer& Writer::set(const std::string& key, const std::vector<Writer>& list)
{
    // The list is built apart and then moved in; an empty one is written as [].
    json a = json::array();
    for (auto& w : list)
        a.push_back(w.impl_->value);
    impl_->value[key] = std::move(a);
    return *this;
}
// Writes the key with null, where setIfPresent would leave it out.
Writer& Writer::setNull(const std::string& key)
{
    impl_->value[key] = nullptr;
    return *this;
}

// Printing leaves the tree as it was, so more can be set and printed again. Characters outside
// ASCII are written as they are, not escaped.
std::string Writer::str() const
{
    // Invalid UTF-8 in a string is replaced rather than thrown on.
    return impl_->value.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace codable
