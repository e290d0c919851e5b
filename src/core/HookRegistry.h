#pragma once
// The game's tables of hooks, by name. A subsystem that reaches others through a table
// (function pointers, std::function members, or the virtual functions of a services
// object) registers the table here once, in the file that defines it. What an entry holds
// when the program starts is its default; an entry that still holds it has not been
// replaced. Nothing is added to a hook's call: the tables are only read when asked
// (HookRegistry_Entries), on the thread that installs their hooks (the game thread in the
// game). docs/hook-registry.md says how to register a table.
//
//   GAME_HOOK_TABLE("CWorld::ms_processHooks", CWorld::ProcessHooks, CWorld::ms_processHooks,
//                   dropStaleReferences, isOnScreen, ...);          // every member, in order
//   GAME_HOOK("CWorld::ms_objectCreatorKind", CWorld::ms_objectCreatorKind);   // one hook
//   GAME_HOOK_OBJECT("PlayerServices", PlayerServices, gPlayerServices, &gPlayerDefaultServices,
//                    WidgetGetInput, ...);                          // a services object

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <type_traits>
#include <vector>

struct HookEntryState {
    const char* table;
    const char* entry;  // "" for a table of one hook
    bool atDefault;
};

// Every entry of every registered table, the tables sorted by name, each table's entries
// in the order it lists them.
std::vector<HookEntryState> HookRegistry_Entries();
// "table.entry" (or "table" for a table of one hook) of each entry still at its default.
std::vector<std::string> HookRegistry_Defaults();
// One log line per table with entries at their default, naming them, and a count.
void HookRegistry_LogDefaults();

namespace hook_registry {

class Registration {
public:
    explicit Registration(const char* name);
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    const char* Name() const { return name_; }
    // Appends one state per entry.
    virtual void Visit(std::vector<HookEntryState>& out) const = 0;
    const Registration* Next() const { return next_; }

protected:
    ~Registration() = default;

private:
    const char* name_;
    const Registration* next_;  // registrations form a list; none is ever taken out
};

const Registration* First();

// ---- Value tables: function pointers and std::function members ----

template <class T>
struct IsFunction : std::false_type {};
template <class R, class... A>
struct IsFunction<std::function<R(A...)>> : std::true_type {
    using Pointer = R (*)(A...);
};

// Whether a hook holds what it held at start. Two std::functions are the same when both
// are empty, or hold the same plain function, or hold closures of the same lambda.
template <class H>
bool SameHook(const H& now, const H& start)
{
    if constexpr (IsFunction<H>::value) {
        if (!now || !start)
            return !now && !start;
        if (now.target_type() != start.target_type())
            return false;
        using Pointer = typename IsFunction<H>::Pointer;
        if (const Pointer* a = now.template target<Pointer>())
            return *a == *start.template target<Pointer>();
        return true;
    } else {
        static_assert(std::is_pointer_v<H> && std::is_function_v<std::remove_pointer_t<H>>,
                      "a hook is a function pointer or a std::function");
        return now == start;
    }
}

struct Entry {
    const char* name;
    size_t size;
    bool (*same)(const void* now, const void* start);
};

template <class M>
struct MemberOf;
template <class T, class H>
struct MemberOf<H T::*> {
    using Table = T;
    using Hook = H;
};

template <auto Member>
bool SameMember(const void* now, const void* start)
{
    using Table = typename MemberOf<decltype(Member)>::Table;
    return SameHook(static_cast<const Table*>(now)->*Member, static_cast<const Table*>(start)->*Member);
}

template <auto Member>
constexpr Entry MemberEntry(const char* name)
{
    return {name, sizeof(typename MemberOf<decltype(Member)>::Hook), &SameMember<Member>};
}

// True when the entries' sizes add up to the table's: a member left out of the list fails
// to compile.
template <class T>
constexpr bool Covers(std::initializer_list<Entry> entries)
{
    size_t size = 0;
    for (const Entry& entry : entries)
        size += entry.size;
    return size == sizeof(T);
}

// A table reached through current() (null: none, every entry at its default). Its
// default is the table defaults points to, or, without one, the table as it stood when
// registered: the registration is made right after the table's definition, in the same
// file, so that is at static initialisation.
template <class T>
class TableRegistration final : public Registration {
public:
    TableRegistration(const char* name, const T* (*current)(), const T* defaults, std::initializer_list<Entry> entries)
        : Registration(name), current_(current), defaults_(defaults), entries_(entries)
    {
        if (!defaults_)
            start_.assign(1, *current_());
    }
    void Visit(std::vector<HookEntryState>& out) const override
    {
        const T* now = current_();
        const T* start = defaults_ ? defaults_ : start_.data();
        for (const Entry& entry : entries_)
            out.push_back({Name(), entry.name, !now || entry.same(now, start)});
    }

private:
    const T* (*current_)();
    const T* defaults_;
    std::vector<T> start_;
    std::vector<Entry> entries_;
};

// One hook on its own.
template <class H>
class HookRegistration final : public Registration {
public:
    HookRegistration(const char* name, const H& hook) : Registration(name), hook_(hook), start_(hook) {}
    void Visit(std::vector<HookEntryState>& out) const override { out.push_back({Name(), "", SameHook(hook_, start_)}); }

private:
    const H& hook_;
    const H start_;
};

// ---- Services objects: a class of virtual functions whose default object the game
// replaces by one of a derived class ----

// The virtual-table slot a pointer to a virtual member function names, in the Itanium C++
// ABI (GCC and Clang on x86-64): the pointer holds 1 + the slot's byte offset. -1 for a
// function that is not virtual.
template <class P>
ptrdiff_t VirtualSlot(P method)
{
    static_assert(sizeof(P) == 2 * sizeof(ptrdiff_t), "Itanium member function pointers");
    ptrdiff_t words[2];
    std::memcpy(words, &method, sizeof words);
    if ((words[0] & 1) == 0 || words[1] != 0)
        return -1;
    return (words[0] - 1) / static_cast<ptrdiff_t>(sizeof(void*));
}

struct Method {
    const char* name;
    ptrdiff_t slot;
};

template <auto Member>
Method MethodEntry(const char* name)
{
    return {name, VirtualSlot(Member)};
}

// Aborts at start when a listed function is not virtual (nothing could replace it).
void CheckMethods(const char* table, const std::vector<Method>& methods);
// Whether the two objects' virtual tables hold the same function in the slot.
bool SameSlot(const void* now, const void* start, ptrdiff_t slot);

template <class T>
class ObjectRegistration final : public Registration {
public:
    // current: the object the game calls now (null: none, every entry at its default);
    // start: the default object.
    ObjectRegistration(const char* name, const T* (*current)(), const T* (*start)(), std::initializer_list<Method> methods)
        : Registration(name), current_(current), start_(start), methods_(methods)
    {
        static_assert(std::is_polymorphic_v<T>);
        CheckMethods(name, methods_);
    }
    void Visit(std::vector<HookEntryState>& out) const override
    {
        const T* now = current_();
        const T* start = start_();
        for (const Method& method : methods_)
            out.push_back({Name(), method.name, !now || !start || SameSlot(now, start, method.slot)});
    }

private:
    const T* (*current_)();
    const T* (*start_)();
    std::vector<Method> methods_;
};

}  // namespace hook_registry

// ---- Registration macros: one line per table, at file scope after its definition ----

#define GAME_HOOKS_CAT_(a, b) a##b
#define GAME_HOOKS_CAT(a, b) GAME_HOOKS_CAT_(a, b)
#define GAME_HOOKS_PARENS ()
#define GAME_HOOKS_EXPAND(...) GAME_HOOKS_EXPAND4(GAME_HOOKS_EXPAND4(GAME_HOOKS_EXPAND4(GAME_HOOKS_EXPAND4(__VA_ARGS__))))
#define GAME_HOOKS_EXPAND4(...) GAME_HOOKS_EXPAND3(GAME_HOOKS_EXPAND3(GAME_HOOKS_EXPAND3(GAME_HOOKS_EXPAND3(__VA_ARGS__))))
#define GAME_HOOKS_EXPAND3(...) GAME_HOOKS_EXPAND2(GAME_HOOKS_EXPAND2(GAME_HOOKS_EXPAND2(GAME_HOOKS_EXPAND2(__VA_ARGS__))))
#define GAME_HOOKS_EXPAND2(...) GAME_HOOKS_EXPAND1(GAME_HOOKS_EXPAND1(GAME_HOOKS_EXPAND1(GAME_HOOKS_EXPAND1(__VA_ARGS__))))
#define GAME_HOOKS_EXPAND1(...) __VA_ARGS__
// macro(Type, member) for each member.
#define GAME_HOOKS_FOR_EACH(macro, Type, ...) \
    __VA_OPT__(GAME_HOOKS_EXPAND(GAME_HOOKS_FOR_EACH_STEP(macro, Type, __VA_ARGS__)))
#define GAME_HOOKS_FOR_EACH_STEP(macro, Type, member, ...) \
    macro(Type, member) __VA_OPT__(GAME_HOOKS_FOR_EACH_AGAIN GAME_HOOKS_PARENS(macro, Type, __VA_ARGS__))
#define GAME_HOOKS_FOR_EACH_AGAIN() GAME_HOOKS_FOR_EACH_STEP

#define GAME_HOOKS_MEMBER_ENTRY(Type, member) ::hook_registry::MemberEntry<&Type::member>(#member),
#define GAME_HOOKS_METHOD_ENTRY(Type, member) ::hook_registry::MethodEntry<&Type::member>(#member),

// A table of hooks (a struct of function pointers and std::function members) named name,
// the object table of type Type; every member is listed, in any order.
#define GAME_HOOK_TABLE(name, Type, table, ...) \
    GAME_HOOK_TABLE_AS(GAME_HOOKS_CAT(gameHookTable_, __COUNTER__), name, Type, table, __VA_ARGS__)
#define GAME_HOOK_TABLE_AS(id, name, Type, table, ...)                                                             \
    static_assert(::hook_registry::Covers<Type>({GAME_HOOKS_FOR_EACH(GAME_HOOKS_MEMBER_ENTRY, Type, __VA_ARGS__)}), \
                  "every member of " #Type " is listed");                                                           \
    [[maybe_unused]] static const ::hook_registry::TableRegistration<Type> id(                                     \
        name, []() -> const Type* { return &(table); }, nullptr,                                                  \
        {GAME_HOOKS_FOR_EACH(GAME_HOOKS_MEMBER_ENTRY, Type, __VA_ARGS__)})

// The hooks among the members of a table of type Type that the game reaches through the
// expression current (a const Type*, may be null) and whose defaults are at defaults.
#define GAME_HOOK_TABLE_VIA(name, Type, current, defaults, ...)                                              \
    [[maybe_unused]] static const ::hook_registry::TableRegistration<Type> GAME_HOOKS_CAT(                     \
        gameHookTable_, __COUNTER__)(name, []() -> const Type* { return (current); }, (defaults),             \
                                     {GAME_HOOKS_FOR_EACH(GAME_HOOKS_MEMBER_ENTRY, Type, __VA_ARGS__)})

// One hook (a function pointer or a std::function) named name.
#define GAME_HOOK(name, hook)                                                                   \
    [[maybe_unused]] static const ::hook_registry::HookRegistration<std::remove_cv_t<decltype(hook)>> \
        GAME_HOOKS_CAT(gameHook_, __COUNTER__)(name, hook)

// A services object of class Type: current is an expression for the object the game calls
// now (a Type*, may be null), start one for the default object; the listed virtual
// functions are its entries.
#define GAME_HOOK_OBJECT(name, Type, current, start, ...)                                           \
    [[maybe_unused]] static const ::hook_registry::ObjectRegistration<Type> GAME_HOOKS_CAT(           \
        gameHookObject_, __COUNTER__)(name, []() -> const Type* { return (current); },                \
                                      []() -> const Type* { return (start); },                        \
                                      {GAME_HOOKS_FOR_EACH(GAME_HOOKS_METHOD_ENTRY, Type, __VA_ARGS__)})
