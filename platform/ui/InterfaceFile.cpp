// Interface files.
//   1. class registry and search paths
//   2. property parsing (colours, fonts, enums)
//   3. building views, outlets, actions and constraints

#include "platform/ui/InterfaceFile.h"

#include <filesystem>
#include <fstream>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/ui/CollectionView.h"
#include "platform/ui/Control.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"
#include "platform/ui/PageControl.h"
#include "platform/ui/ProgressView.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Switch.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TextField.h"
#include "platform/ui/VisualEffectView.h"
#include "src/core/DebugLog.h"

namespace ui::InterfaceFile {

using json = nlohmann::json;

namespace {

// 4 * 2^20 = 4194304 bytes; readFile refuses anything larger.
constexpr std::uintmax_t kMaxFileSize = 4u << 20;
// Bounds the recursion of build. Top-level objects have depth 0, so depth 64 is still built and 65
// is refused.
constexpr int kMaxDepth = 64;

std::vector<std::string>& searchPaths()
{
    // A static inside the function is made on first use, so static initializers elsewhere can add
    // paths whatever order they run in.
    static std::vector<std::string> p;
    return p;
}

std::map<std::string, Factory>& registry()
{
    // Filled with the kit's own classes on first use, therefore before registerClass can add or
    // replace an entry.
    static std::map<std::string, Factory> r = [] {
        std::map<std::string, Factory> m;
        m["View"] = [] { return make<View>(); };
        m["Label"] = [] { return make<Label>(); };
        m["Button"] = [] { return make<Button>(); };
        m["ImageView"] = [] { return make<ImageView>(); };
        m["ScrollView"] = [] { return make<ScrollView>(); };
        m["TableView"] = [] { return make<TableView>(); };
        m["CollectionView"] = [] { return make<CollectionView>(); };
        m["TextField"] = [] { return make<TextField>(); };
        m["TextView"] = [] { return make<TextView>(); };
        m["SearchBar"] = [] { return make<SearchBar>(); };
        m["Switch"] = [] { return make<Switch>(); };
        m["Slider"] = [] { return make<Slider>(); };
        m["ProgressView"] = [] { return make<ProgressView>(); };
        m["ActivityIndicatorView"] = [] { return make<ActivityIndicatorView>(); };
        m["PageControl"] = [] { return make<PageControl>(); };
        m["VisualEffectView"] = [] { return make<VisualEffectView>(); };
        return m;
    }();
    return r;
}

// ---- 2. properties ----

std::optional<Color> parseColor(const json& v)
{
    // Text is six or eight hex digits, with or without "#", alpha last: "#FF800080" gives 255,
    // 128, 0 and alpha 128 / 255, about 0.5.
    if (v.is_string()) {
        std::string s = v.get<std::string>();
        if (!s.empty() && s[0] == '#')
            s = s.substr(1);
        if (s.size() != 6 && s.size() != 8)
            return std::nullopt;
        // Tested digit by digit because stoul would accept a sign or leading spaces, and would
        // throw on text without digits.
        for (char c : s)
            if (!isxdigit((unsigned char)c))
                return std::nullopt;
        unsigned long x = std::stoul(s, nullptr, 16);
        if (s.size() == 6)
            return Color::rgb((int)((x >> 16) & 255), (int)((x >> 8) & 255), (int)(x & 255));
        return Color::rgb((int)((x >> 24) & 255), (int)((x >> 16) & 255), (int)((x >> 8) & 255), (x & 255) / 255.0);
    }
    if (v.is_array() && (v.size() == 3 || v.size() == 4)) {
        for (auto& e : v)
            if (!e.is_number())
                return std::nullopt;
        // Array components are taken as they stand, on the 0 to 1 scale of Color rather than 0 to
        // 255; a fourth is alpha, which is 1 when left out.
        return Color{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v.size() == 4 ? v[3].get<double>() : 1.0};
    }
    return std::nullopt;
}

std::optional<Rect> parseRect(const json& v)
{
    if (!v.is_array() || v.size() != 4)
        return std::nullopt;
    for (auto& e : v)
        if (!e.is_number())
            return std::nullopt;
    return Rect{v[0].get<double>(), v[1].get<double>(), v[2].get<double>(), v[3].get<double>()};
}

TextAlignment parseAlignment(const std::string& s)
{
    if (s == "center")
        return TextAlignment::Center;
    if (s == "right")
        return TextAlignment::Right;
    if (s == "left")
        return TextAlignment::Left;
    if (s == "justified")
        return TextAlignment::Justified;
    // An unknown name falls back to Natural without a message.
    return TextAlignment::Natural;
}

ContentMode parseContentMode(const std::string& s)
{
    static const std::map<std::string, ContentMode> m = {
        {"scaleToFill", ContentMode::ScaleToFill}, {"scaleAspectFit", ContentMode::ScaleAspectFit},
        {"scaleAspectFill", ContentMode::ScaleAspectFill}, {"center", ContentMode::Center},
        {"top", ContentMode::Top}, {"bottom", ContentMode::Bottom}, {"left", ContentMode::Left},
        {"right", ContentMode::Right}};
    auto it = m.find(s);
    // An unknown name gives ScaleToFill.
    return it == m.end() ? ContentMode::ScaleToFill : it->second;
}

// Unlike the alignment and content mode parsers this one has no fallback: a constraint on a
// guessed attribute would be worse than none, so makeConstraints drops the entry.
std::optional<LayoutAttribute> parseAttribute(const std::string& s)
{
    static const std::map<std::string, LayoutAttribute> m = {
        {"left", LayoutAttribute::Left}, {"right", LayoutAttribute::Right}, {"top", LayoutAttribute::Top},
        {"bottom", LayoutAttribute::Bottom}, {"leading", LayoutAttribute::Leading},
        {"trailing", LayoutAttribute::Trailing}, {"width", LayoutAttribute::Width},
        {"height", LayoutAttribute::Height}, {"centerX", LayoutAttribute::CenterX},
        {"centerY", LayoutAttribute::CenterY}};
    auto it = m.find(s);
    if (it == m.end())
        return std::nullopt;
    return it->second;
}

// A font is written as a pair of name and size, such as ["Name", 17]. Anything else, or a size
// outside 0 to 1000 (both ends excluded), leaves the view's font unchanged.
std::optional<Font> parseFont(const json& v)
{
    if (!v.is_array() || v.size() != 2 || !v[0].is_string() || !v[1].is_number())
        return std::nullopt;
    double size = v[1].get<double>();
    if (!(size > 0 && size < 1000))
        return std::nullopt;
    return Font::named(v[0].get<std::string>(), size);
}

// ---- 3. building ----

struct Builder {
    std::string file;
    OutletTarget* owner;
    // If an id occurs twice, the view registered later replaces the earlier one.
    std::map<std::string, std::shared_ptr<View>> ids;
    // Views that share an outlet name are gathered in one list under that name.
    std::vector<std::pair<std::string, std::vector<std::shared_ptr<View>>>> outlets;  // in file order
    std::vector<std::tuple<std::shared_ptr<Control>, std::string, unsigned>> actions;
    // The pointer owns nothing; it is used only while the load runs. The spec is a copy of the
    // JSON entry.
    std::vector<std::pair<View*, json>> constraints;  // (view whose "superview" is meant, spec)

    void addOutlet(const std::string& name, const std::shared_ptr<View>& v)
    {
        // A linear search in a vector, not a map, keeps the names in the order of their first use.
        for (auto& [n, list] : outlets)
            if (n == name) {
                list.push_back(v);
                return;
            }
        outlets.push_back({name, {v}});
    }

    // Sets just the properties the entry has. Through the helpers below a property of the wrong
    // kind counts as absent, so the view keeps its default; nothing is logged.
    void apply(View& v, const json& d)
    {
        // Accepts whole and fractional numbers alike; a number in quotes is not converted.
        auto num = [&](const char* k) -> std::optional<double> {
            auto it = d.find(k);
            if (it == d.end() || !it->is_number())
                return std::nullopt;
            return it->get<double>();
        };
        auto str = [&](const char* k) -> std::optional<std::string> {
            auto it = d.find(k);
            if (it == d.end() || !it->is_string())
                return std::nullopt;
            return it->get<std::string>();
        };
        // Takes true and false only; 0 and 1 are numbers in JSON and are ignored here.
        auto flag = [&](const char* k) -> std::optional<bool> {
            auto it = d.find(k);
            if (it == d.end() || !it->is_boolean())
                return std::nullopt;
            return it->get<bool>();
        };
        if (auto it = d.find("frame"); it != d.end())
            if (auto r = parseRect(*it))
                v.setFrame(*r);
        if (auto s = str("name"))
            v.setName(*s);
        if (auto t = num("tag"))
            v.setTag((int)*t);
        if (auto b = flag("hidden"))
            v.setHidden(*b);
        if (auto a = num("alpha"))
            v.setAlpha(*a);
        if (auto it = d.find("backgroundColor"); it != d.end())
            if (auto c = parseColor(*it))
                v.setBackgroundColor(*c);
        if (auto r = num("cornerRadius"))
            v.layer().setCornerRadius(*r);
        if (auto w = num("borderWidth"))
            v.layer().setBorderWidth(*w);
        if (auto it = d.find("borderColor"); it != d.end())
            if (auto c = parseColor(*it))
                v.layer().setBorderColor(*c);
        if (auto b = flag("clipsToBounds"))
            v.setClipsToBounds(*b);
        if (auto b = flag("userInteractionEnabled"))
            v.setUserInteractionEnabled(*b);
        if (auto b = flag("translatesAutoresizingMaskIntoConstraints"))
            v.setTranslatesAutoresizingMaskIntoConstraints(*b);
        // Keeps the six lowest bits: 66 becomes 2.
        if (auto m = num("autoresizingMask"))
            v.setAutoresizingMask((unsigned)*m & 63u);
        if (auto m = str("contentMode"))
            v.setContentMode(parseContentMode(*m));
        // Labels and text fields: their text and its look.
        auto applyText = [&](auto& t) {
            // The type of t is generic, so whatever is passed in must have the four setters used
            // here.
            if (auto s = str("text"))
                t.setText(*s);
            if (auto it = d.find("font"); it != d.end())
                if (auto f = parseFont(*it))
                    t.setFont(*f);
            if (auto it = d.find("textColor"); it != d.end())
                if (auto c = parseColor(*it))
                    t.setTextColor(*c);
            if (auto a = str("textAlignment"))
                t.setTextAlignment(parseAlignment(*a));
        };
        // These tests go by the object's real type, not its class name in the file, so a
        // registered subclass of Label gets the label properties too.
        if (auto* l = dynamic_cast<Label*>(&v)) {
            applyText(*l);
            if (auto n = num("numberOfLines"))
                l->setNumberOfLines((int)*n);
            if (auto b = flag("adjustsFontSizeToFitWidth"))
                l->setAdjustsFontSizeToFitWidth(*b);
        }
        // Image::named returns an object even for an unknown asset, so a wrong name shows as the
        // placeholder. setImage does not touch the frame set above.
        if (auto* iv = dynamic_cast<ImageView*>(&v))
            if (auto n = str("image"))
                iv->setImage(Image::named(*n));
        if (auto* b = dynamic_cast<Button*>(&v)) {
            if (auto t = str("title"))
                b->setTitle(*t);
            if (auto it = d.find("titleColor"); it != d.end())
                if (auto c = parseColor(*it))
                    b->setTitleColor(*c);
            if (auto it = d.find("font"); it != d.end())
                if (auto f = parseFont(*it))
                    b->titleLabel().setFont(*f);
            if (auto n = str("image"))
                b->setImage(Image::named(*n));
        }
        if (auto* tf = dynamic_cast<TextField*>(&v)) {
            applyText(*tf);
            if (auto p = str("placeholder"))
                tf->setPlaceholder(*p);
        }
    }

    // Makes the view for one entry, then recurses into its subviews. Null means the entry was
    // refused; its subviews are then not built either, while its siblings still are.
    std::shared_ptr<View> build(const json& d, int depth)
    {
        if (!d.is_object() || depth > kMaxDepth) {
            DebugLog("[Error]: InterfaceFile %s: an entry is not an object (or nests too deep)\n", file.c_str());
            return nullptr;
        }
        // An absent class means a plain View. A class that is not text throws, which loadFromText
        // catches and answers by refusing the whole file.
        std::string cls = d.value("class", "View");
        auto it = registry().find(cls);
        if (it == registry().end()) {
            DebugLog("[Error]: InterfaceFile %s: unknown class \"%s\"\n", file.c_str(), cls.c_str());
            return nullptr;
        }
        auto v = it->second();
        // A factory may return null to say that its class cannot be built from a file.
        if (!v) {
            DebugLog("[Error]: InterfaceFile %s: %s: init(coder:) has not been implemented\n", file.c_str(), cls.c_str());
            return nullptr;
        }
        apply(*v, d);
        if (auto id = d.find("id"); id != d.end() && id->is_string())
            ids[id->get<std::string>()] = v;
        if (auto o = d.find("outlet"); o != d.end() && o->is_string())
            addOutlet(o->get<std::string>(), v);
        // Handled just like "outlet": both feed the same lists, and setOutlet receives a list in
        // either case.
        if (auto o = d.find("outletCollection"); o != d.end() && o->is_string())
            addOutlet(o->get<std::string>(), v);
        // Only controls can send actions; on another kind of view the entry is ignored.
        if (auto a = d.find("action"); a != d.end() && a->is_string())
            if (auto c = std::dynamic_pointer_cast<Control>(v))
                actions.emplace_back(c, a->get<std::string>(), (unsigned)kTouchUpInside);
        if (auto subs = d.find("subviews"); subs != d.end() && subs->is_array())
            for (auto& s : *subs)
                if (auto child = build(s, depth + 1))
                    v->addSubview(child);
        // Only collected here, because an entry may name the id of a view that comes later in the
        // file.
        if (auto cs = d.find("constraints"); cs != d.end() && cs->is_array())
            for (auto& c : *cs)
                constraints.push_back({v.get(), c});
        return v;
    }

    // context is the view whose entry holds the constraint. "self" and "superview" are tested
    // before the ids, so a view with one of these words as its id cannot be reached by it. Null
    // stands for an unknown name as well as for an absent item; the caller tells them apart.
    View* resolve(const json& ref, View* context)
    {
        if (ref.is_null())
            return nullptr;
        if (!ref.is_string())
            return nullptr;
        std::string r = ref.get<std::string>();
        if (r == "self")
            return context;
        // The caller of the load has not yet placed the top-level views in a parent of its own, so
        // their constraints cannot use this to reach one.
        if (r == "superview")
            return context ? context->superview() : nullptr;
        auto it = ids.find(r);
        return it == ids.end() ? nullptr : it->second.get();
    }

    void makeConstraints()
    {
        // Entries: {"item": id|"self", "attr": ..., "relation": "=", "<=", ">=",
        //           "toItem": id|"self"|"superview"|null, "toAttr": ..., "multiplier", "constant", "priority"}
        std::vector<ConstraintRef> list;
        // An unusable entry is skipped and the rest go on; only a value of the wrong kind throws
        // and ends the load.
        for (auto& [ctx, c] : constraints) {
            if (!c.is_object())
                continue;
            // Without "item" the constraint is about the view it is written in. An absent "attr"
            // becomes empty text, which parseAttribute refuses.
            View* a = resolve(c.value("item", json("self")), ctx);
            auto a1 = parseAttribute(c.value("attr", ""));
            if (!a || !a1) {
                DebugLog("[Error]: InterfaceFile %s: a constraint names no item or attribute\n", file.c_str());
                continue;
            }
            View* b = nullptr;
            // None stays in place when there is no second item, as for a fixed width.
            std::optional<LayoutAttribute> a2 = LayoutAttribute::None;
            if (auto t = c.find("toItem"); t != c.end() && !t->is_null()) {
                b = resolve(*t, ctx);
                // Without "toAttr" the second item uses the attribute of the first: "top" to
                // "superview" means top to top.
                a2 = parseAttribute(c.value("toAttr", c.value("attr", "")));
                if (!b || !a2) {
                    DebugLog("[Error]: InterfaceFile %s: a constraint's second item is unknown\n", file.c_str());
                    continue;
                }
            }
            // Any text other than "<=" and ">=" counts as equality.
            std::string rel = c.value("relation", "=");
            LayoutRelation r = rel == "<=" ? LayoutRelation::LessThanOrEqual
                               : rel == ">=" ? LayoutRelation::GreaterThanOrEqual
                                             : LayoutRelation::Equal;
            // With a second item, {"attr": "trailing", "toItem": "superview", "constant": -16}
            // means trailing = 1 * superview trailing - 16. Without one the multiplier is 0 and
            // the constant alone counts: "width" with 50 means width = 50.
            double mult = c.value("multiplier", b ? 1.0 : 0.0);
            double constant = c.value("constant", 0.0);
            auto k = LayoutConstraint::make(a, *a1, r, b, *a2, mult, constant);
            k->setPriority((float)c.value("priority", 1000.0));
            // Otherwise constraints derived from the view's frame would compete with these. This
            // overrides a true set in the file, and touches only the first item, not the second.
            a->setTranslatesAutoresizingMaskIntoConstraints(false);
            list.push_back(k);
        }
        // Activated together at the end, so if an entry throws in the loop above, none of the
        // file's constraints has become active.
        LayoutConstraint::activate(list);
    }
};

std::string readFile(const std::string& path, bool* ok)
{
    *ok = false;
    // With an error_code, file_size reports a missing file through ec instead of throwing.
    std::error_code ec;
    auto size = std::filesystem::file_size(path, ec);
    if (ec || size > kMaxFileSize)
        return {};
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    *ok = (bool)in || in.eof();
    return ss.str();
}

// Gives the path in the first folder that has the file, or empty text. A name may contain folders,
// so "cells/Row" finds <dir>/cells/Row.json, but a leading "/" or ".." anywhere in it is refused.
std::string findFile(const std::string& name)
{
    if (name.empty() || name.find("..") != std::string::npos || name[0] == '/')
        return {};
    for (auto& d : searchPaths()) {
        std::string p = d + "/" + name + ".json";
        std::error_code ec;
        if (std::filesystem::is_regular_file(p, ec))
            return p;
    }
    return {};
}

}  // namespace

void addSearchPath(const std::string& d)
{
    auto& p = searchPaths();
    // Adding a folder again keeps its first place in the search order.
    if (std::find(p.begin(), p.end(), d) == p.end())
        p.push_back(d);
}

void clearSearchPaths() { searchPaths().clear(); }

// A name already registered is replaced, the kit's own names included; this affects later loads,
// not views already built.
void registerClass(const std::string& className, Factory factory) { registry()[className] = std::move(factory); }

// Tells only that a file is there, not that it can be read or parsed.
bool exists(const std::string& name) { return !findFile(name).empty(); }

// Works in a fixed order: parse, build the views, make the constraints, then connect outlets and
// actions. name serves only the log messages. Returns the top-level views; one that is refused is
// left out, so positions in the result may differ from those in the file.
std::vector<std::shared_ptr<View>> loadFromText(const std::string& text, OutletTarget* owner, const std::string& name)
{
    std::vector<std::shared_ptr<View>> out;
    // The false turns parse exceptions off; bad text gives a discarded value, tested next.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object() || !doc.contains("objects") || !doc["objects"].is_array()) {
        DebugLog("[Error]: InterfaceFile %s: not an interface file\n", name.c_str());
        return out;
    }
    // The initializers follow the order of Builder's fields, so reordering those needs a change
    // here.
    Builder b{name, owner, {}, {}, {}, {}};
    // A value of the wrong kind (a number where a name goes) throws out of the JSON
    // reader: the whole file is refused.
    try {
        for (auto& o : doc["objects"])
            if (auto v = b.build(o, 0))
                out.push_back(v);
        // Must follow the loop, since a constraint may refer to a view in a later top-level
        // object.
        b.makeConstraints();
    } catch (const json::exception& e) {
        DebugLog("[Error]: InterfaceFile %s: %s; nothing loaded\n", name.c_str(), e.what());
        // Nothing has reached the owner yet at this point, so a refused file leaves its outlets
        // and actions as they were.
        return {};
    }
    // Outlets go to the owner, else to the first top-level object that takes them.
    OutletTarget* target = owner;
    if (!target)
        for (auto& v : out)
            if ((target = dynamic_cast<OutletTarget*>(v.get())))
                break;
    if (target) {
        for (auto& [n, list] : b.outlets)
            if (!target->setOutlet(n, list))
                DebugLog("[Error]: InterfaceFile %s: no outlet \"%s\"\n", name.c_str(), n.c_str());
        for (auto& [control, selector, events] : b.actions) {
            std::weak_ptr<View> weakOwnerView;
            // A view that is the target must already be held by a shared_ptr. Inside its own
            // constructor weak_from_this is still empty, and the actions connected then would do
            // nothing.
            if (auto* ov = dynamic_cast<View*>(target))
                weakOwnerView = ov->weak_from_this();
            std::string sel = selector;
            OutletTarget* t = target;
            // Needed besides the weak reference, which is empty both for a target that is no view
            // and for a view that is gone.
            bool ownerIsView = dynamic_cast<View*>(target) != nullptr;
            // The lambda holds no strong reference to the target: a view that owns the button,
            // which owns this action, would otherwise keep itself alive.
            control->addAction(events, [t, sel, weakOwnerView, ownerIsView](Control& sender) {
                // A view owner may be gone; a controller owner outlives its views.
                if (ownerIsView && weakOwnerView.expired())
                    return;
                t->performAction(sel, sender);
            });
        }
    } else if (!b.outlets.empty()) {
        // The views are still returned and usable, with their constraints active; only the
        // connections are absent.
        DebugLog("[Error]: InterfaceFile %s: outlets but no owner\n", name.c_str());
    }
    return out;
}

// Nothing is cached: each call reads the file again and builds new views, so one file can serve
// many cells. An empty result can mean not found, unreadable or refused; the log tells which.
std::vector<std::shared_ptr<View>> load(const std::string& name, OutletTarget* owner)
{
    std::string path = findFile(name);
    if (path.empty()) {
        DebugLog("[Error]: InterfaceFile: \"%s\" not found\n", name.c_str());
        return {};
    }
    bool ok = false;
    std::string text = readFile(path, &ok);
    if (!ok) {
        DebugLog("[Error]: InterfaceFile: cannot read %s\n", path.c_str());
        return {};
    }
    return loadFromText(text, owner, name);
}

}  // namespace ui::InterfaceFile
