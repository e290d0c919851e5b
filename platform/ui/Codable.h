#pragma once
// Strict JSON for the app's message models, with the platform decoder's rules:
// a required key that is absent or null fails; an optional key that is absent or null
// reads as none; a value of the wrong kind fails (no number/string/bool conversions);
// an integer must be a whole number in the target's range (5.0 reads as 5, 5.5 fails).
// Encoding is compact, keys in the order they are set.

#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace codable {

class DecodingError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A JSON object being decoded. Copies share the parsed document.
class Object {
public:
    // Parses the bytes; throws DecodingError when they are not JSON or not an object.
    static Object parse(std::string_view bytes);
    // As parse, but gives none instead of throwing, with the error text in *error.
    static std::optional<Object> tryParse(std::string_view bytes, std::string* error = nullptr);

    bool has(const std::string& key) const;   // present and not null
    bool contains(const std::string& key) const;  // present, maybe null

    // Required values.
    void get(const std::string& key, int32_t& out) const;
    void get(const std::string& key, int64_t& out) const;
    void get(const std::string& key, double& out) const;
    void get(const std::string& key, float& out) const;
    void get(const std::string& key, bool& out) const;
    void get(const std::string& key, std::string& out) const;
    void get(const std::string& key, std::vector<int32_t>& out) const;
    void get(const std::string& key, std::vector<int64_t>& out) const;
    void get(const std::string& key, std::vector<double>& out) const;
    void get(const std::string& key, std::vector<std::string>& out) const;
    void get(const std::string& key, std::vector<bool>& out) const;
    Object object(const std::string& key) const;
    std::vector<Object> objects(const std::string& key) const;

    // Optional values (absent or null: none).
    void get(const std::string& key, std::optional<int32_t>& out) const;
    void get(const std::string& key, std::optional<int64_t>& out) const;
    void get(const std::string& key, std::optional<double>& out) const;
    void get(const std::string& key, std::optional<bool>& out) const;
    void get(const std::string& key, std::optional<std::string>& out) const;
    void get(const std::string& key, std::optional<std::vector<int32_t>>& out) const;
    void get(const std::string& key, std::optional<std::vector<std::string>>& out) const;
    std::optional<Object> optionalObject(const std::string& key) const;
    std::optional<std::vector<Object>> optionalObjects(const std::string& key) const;

    // A member as it is stored, for readers of values of mixed kinds (a list of ids and
    // counts that may be texts): an integer (written without fraction or exponent), a
    // text, or anything else.
    struct Element {
        enum Kind : uint8_t { Integer, Text, Other };
        Kind kind = Other;
        int64_t integer = 0;
        std::string text;
    };
    std::optional<Element> element(const std::string& key) const;  // none: absent
    // The elements of an array member; none when it is absent, null or not an array.
    std::optional<std::vector<Element>> elements(const std::string& key) const;

    // The member as compact JSON text (for passing a sub-document on).
    std::string raw(const std::string& key) const;
    std::vector<std::string> keys() const;

    struct Node;
    explicit Object(std::shared_ptr<const Node> node, std::string path);

private:
    std::shared_ptr<const Node> node_;
    std::string path_;  // for error texts
};

// Documents parse has read so far, on any thread (tests: a message is parsed once).
uint64_t ParseCount();

// Writes one JSON object.
class Writer {
public:
    Writer();
    ~Writer();
    Writer(const Writer&);
    Writer& operator=(const Writer&);

    Writer& set(const std::string& key, int64_t v);
    Writer& set(const std::string& key, int v) { return set(key, (int64_t)v); }
    // Whole doubles are written without a fraction ("2", not "2.0"), as the platform's encoder.
    Writer& set(const std::string& key, double v);
    Writer& set(const std::string& key, bool v);
    Writer& set(const std::string& key, const std::string& v);
    Writer& set(const std::string& key, const char* v) { return set(key, std::string(v ? v : "")); }
    Writer& set(const std::string& key, const std::vector<int64_t>& v);
    Writer& set(const std::string& key, const std::vector<int>& v);
    Writer& set(const std::string& key, const std::vector<std::string>& v);
    Writer& set(const std::string& key, const Writer& object);
    Writer& set(const std::string& key, const std::vector<Writer>& objects);
    Writer& setNull(const std::string& key);
    // Optional values are left out when none.
    template <class T>
    Writer& setIfPresent(const std::string& key, const std::optional<T>& v)
    {
        if (v)
            set(key, *v);
        return *this;
    }
    std::string str() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

}  // namespace codable
