#pragma once
// Each component class declares once, next to its members, its fields, its operations and its
// named sequences:
//
//     static void describe(engine::Schema<GameManager>& s) {
//         s.field("Highdevice", &GameManager::Highdevice);
//         s.op("pause", &GameManager::pause);
//         s.op("complete", &GameManager::complete); // returns a Sequence: a named sequence
//     }
//
// That one table serves the scene loader, button bindings, cues, delayed calls by name, starting
// sequences by name, the automation driver and the validator. Register the class with
// ENGINE_REGISTER(GameManager) in its .cpp.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/sequence.h"
#include "platform/core/value.h"

namespace engine {

class Object;
class Component;
class Behaviour;
struct TypeInfo;

// The argument of an operation: none, one int or one string.
struct Arg {
    enum class Kind : std::uint8_t { None, Int, String };
    Kind kind = Kind::None;
    int i = 0;
    std::string s;
    Arg() = default;
    Arg(int v) : kind(Kind::Int), i(v) {}
    Arg(std::string v) : kind(Kind::String), s(std::move(v)) {}
    Arg(const char* v) : kind(Kind::String), s(v) {}
    static const char* kind_name(Kind k);
    // From scene data or a driver command: null/absent, integer or string.
    static Arg from_value(const Value& v);
    Value to_value() const;
};

// A scene value that does not fit its field; the loader adds the file and the place.
class FieldError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Turns scene references (paths) into objects while a scene is built.
class Resolver {
public:
    virtual ~Resolver() = default;
    // Null for a null value; throws FieldError for a path that names nothing.
    virtual Object* object(const Value& v) const = 0;
    template <class T>
    Ref<T> component(const Value& v) const;
};

using HandleMap = std::function<Handle(Handle)>;

struct FieldInfo {
    std::string name;
    // "int", "float", "object", "Animator[]", ...; a function because the type a reference names
    // may register after this one.
    std::function<std::string()> type;
    bool settable = true; // false: private or static state, readable only
    bool is_static = false;
    std::function<Value(const Component&)> get;
    std::function<void(Component&, const Value&, const Resolver&)> set; // null when not settable
    std::function<void(Component&, const HandleMap&)> remap;            // handles, for copies of templates
    std::function<void(const Value&)> set_static;                       // statics, from the driver
};

struct OpInfo {
    std::string name;
    Arg::Kind arg = Arg::Kind::None;
    bool sequence = false; // returns a timed sequence, which the caller starts
    std::function<Sequence(Component&, const Arg&)> call;
};

enum HookBits : unsigned { kHookUpdate = 1, kHookLateUpdate = 2 };

// A number for each C++ type that components are asked to be (get_component<T>, find_component),
// so that "is a component of this type also a T" goes through dynamic_cast once per pair of types
// and is then read from the component type's own table.
std::size_t next_cast_slot();
template <class T>
std::size_t cast_slot() {
    static const std::size_t slot = next_cast_slot();
    return slot;
}

struct TypeInfo {
    std::string name;
    std::type_index cpp_type = typeid(void);
    bool behaviour = false;
    unsigned hooks = 0;
    std::vector<FieldInfo> fields;
    std::vector<OpInfo> ops;
    std::function<std::unique_ptr<Component>()> make;
    std::function<std::unique_ptr<Component>(const Component&)> clone;
    std::function<bool(const Component&)> is_instance;
    std::size_t slot = 0; // cast_slot<T>() of the registered type

    // Whether `c`, a component of this type, is also of the type whose cast slot is `slot`;
    // `is` asks dynamic_cast the first time.
    template <class Is>
    bool derives(std::size_t slot_of, const Component& c, Is&& is) const {
        if (slot_of >= casts_.size()) casts_.resize(slot_of + 1, 0);
        if (!casts_[slot_of]) casts_[slot_of] = is(c) ? 2 : 1;
        return casts_[slot_of] == 2;
    }

    const FieldInfo* field(std::string_view n) const;
    const OpInfo* op(std::string_view n) const;
    Value describe() const; // fields, operations and sequences, for the driver

private:
    mutable std::vector<std::uint8_t> casts_; // by cast slot: 0 not asked yet, 1 no, 2 yes
};

class TypeRegistry {
public:
    static TypeRegistry& global();
    const TypeInfo* find(std::string_view name) const;
    const TypeInfo* find(std::type_index t) const;
    template <class T>
    const TypeInfo& add(std::string name);
    // The registered info of T, registering it under its C++ name if nobody did (tests).
    template <class T>
    const TypeInfo& of();
    std::vector<const TypeInfo*> all() const;

private:
    TypeInfo& insert(std::unique_ptr<TypeInfo> info);
    std::vector<std::unique_ptr<TypeInfo>> types_;
    // By name, for the scene loader's lookup of every component it makes; the keys view the
    // names of the types, which never change once added.
    std::unordered_map<std::string_view, const TypeInfo*> by_name_;
};

template <class T>
std::string type_name() {
    if (auto* t = TypeRegistry::global().find(std::type_index(typeid(T)))) return t->name;
    return "component";
}

// How a C++ field type maps to scene values.
template <class M>
struct FieldTraits;

template <>
struct FieldTraits<bool> {
    static std::string type() { return "bool"; }
    static Value get(const bool& v) { return v; }
    static void set(bool& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<int> {
    static std::string type() { return "int"; }
    static Value get(const int& v) { return v; }
    static void set(int& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<float> {
    static std::string type() { return "float"; }
    static Value get(const float& v) { return static_cast<double>(v); }
    static void set(float& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<double> {
    static std::string type() { return "float"; }
    static Value get(const double& v) { return v; }
    static void set(double& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<std::string> {
    static std::string type() { return "string"; }
    static Value get(const std::string& v) { return v; }
    static void set(std::string& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<Vec2> {
    static std::string type() { return "vec2"; }
    static Value get(const Vec2& v);
    static void set(Vec2& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<Vec3> {
    static std::string type() { return "vec3"; }
    static Value get(const Vec3& v);
    static void set(Vec3& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<Quat> {
    static std::string type() { return "rotation"; }
    static Value get(const Quat& v);
    static void set(Quat& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<AudioClip> {
    static std::string type() { return "clip"; }
    static Value get(const AudioClip& v) { return v.name.empty() ? Value() : Value(v.name); }
    static void set(AudioClip& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<Material> {
    static std::string type() { return "material"; }
    static Value get(const Material& v) { return v.name.empty() ? Value() : Value(v.name); }
    static void set(Material& m, const Value& v, const Resolver&);
};
template <>
struct FieldTraits<SequenceHandle> {
    static std::string type() { return "sequence"; }
    static Value get(const SequenceHandle& v) { return v.running(); }
};

// Path of an object (or "path#Type" of a component) for reading references back.
Value describe_ref(Handle h);

template <class T>
struct FieldTraits<Ref<T>> {
    static std::string type();
    static Value get(const Ref<T>& r) { return describe_ref(r.handle()); }
    static void set(Ref<T>& m, const Value& v, const Resolver& r);
    static void remap(Ref<T>& m, const HandleMap& f) { m = Ref<T>::from_handle(f(m.handle())); }
};

template <class T>
struct FieldTraits<Refs<T>> {
    static std::string type() { return FieldTraits<Ref<T>>::type() + "[]"; }
    static Value get(const Refs<T>& rs) {
        Value a = Value::array();
        for (auto& r : rs)
            a.push_back(FieldTraits<Ref<T>>::get(r));
        return a;
    }
    static void set(Refs<T>& m, const Value& v, const Resolver& r) {
        if (!v.is_array()) throw FieldError(std::string("expected an array, got ") + v.kind_name());
        Refs<T> out;
        for (std::size_t i = 0; i < v.size(); ++i) {
            Ref<T> item;
            try {
                FieldTraits<Ref<T>>::set(item, v.items()[i], r);
            } catch (const FieldError& e) {
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
            out.push_back(item);
        }
        m = std::move(out);
    }
    static void remap(Refs<T>& m, const HandleMap& f) {
        for (auto& r : m)
            FieldTraits<Ref<T>>::remap(r, f);
    }
};

template <class E>
struct FieldTraits<std::vector<E>> {
    static std::string type() { return FieldTraits<E>::type() + "[]"; }
    static Value get(const std::vector<E>& xs) {
        Value a = Value::array();
        for (auto& x : xs)
            a.push_back(FieldTraits<E>::get(x));
        return a;
    }
    static void set(std::vector<E>& m, const Value& v, const Resolver& r) {
        if (!v.is_array()) throw FieldError(std::string("expected an array, got ") + v.kind_name());
        std::vector<E> out(v.size());
        for (std::size_t i = 0; i < v.size(); ++i) {
            try {
                FieldTraits<E>::set(out[i], v.items()[i], r);
            } catch (const FieldError& e) {
                throw FieldError("item " + std::to_string(i) + ": " + e.what());
            }
        }
        m = std::move(out);
    }
};

template <class M>
struct RefTarget {
    using type = void;
};
template <class T>
struct RefTarget<Ref<T>> {
    using type = T;
};

template <class M>
concept HasRemap = requires(M& m, const HandleMap& f) {
    FieldTraits<M>::remap(m, f);
};
template <class M>
concept Settable = requires(M& m, const Value& v, const Resolver& r) {
    FieldTraits<M>::set(m, v, r);
};

template <class T>
class Schema {
public:
    explicit Schema(TypeInfo& info) : info_(info) {}

    // The fields and operations of a base class, first.
    template <class Base>
    Schema& inherit() {
        static_assert(std::is_base_of_v<Base, T>);
        Schema<Base> b(info_);
        Base::describe(b);
        return *this;
    }

    // A field the scene sets and the driver reads.
    template <class M>
    Schema& field(std::string name, M T::*member) {
        return add(std::move(name), member, true);
    }
    // A field behind the class's own accessors, for a class that must know when it is written.
    template <class M>
    Schema& field(std::string name, M (T::*get)() const, void (T::*set)(M)) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &FieldTraits<M>::type;
        f.get = [get](const Component& c) { return FieldTraits<M>::get((static_cast<const T&>(c).*get)()); };
        f.set = [get, set](Component& c, const Value& v, const Resolver& r) {
            T& t = static_cast<T&>(c);
            M m = (t.*get)();
            FieldTraits<M>::set(m, v, r);
            (t.*set)(m);
        };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // Private state: readable by the driver, never set from a scene.
    template <class M>
    Schema& state(std::string name, M T::*member) {
        return add(std::move(name), member, false);
    }
    // A process-wide static, readable (and settable through the driver's set_static).
    template <class M>
    Schema& static_field(std::string name, M* ptr) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &FieldTraits<M>::type;
        f.settable = false;
        f.is_static = true;
        f.get = [ptr](const Component&) { return FieldTraits<M>::get(*ptr); };
        if constexpr (Settable<M> && !std::is_same_v<M, Ref<typename RefTarget<M>::type>>)
            f.set_static = [ptr](const Value& v) {
                struct NoRefs : Resolver {
                    Object* object(const Value&) const override {
                        throw FieldError("statics hold no references");
                    }
                } none;
                FieldTraits<M>::set(*ptr, v, none);
            };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    // A computed property of an engine component: read only (a rigid body's angular velocity), or
    // written in a form of its own (a shape's kind by name).
    Schema& property(std::string name, std::string type, std::function<Value(const T&)> get,
                     std::function<void(T&, const Value&)> set = {}) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = [type] { return type; };
        f.settable = static_cast<bool>(set);
        f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
        if (set) f.set = [set](Component& c, const Value& v, const Resolver&) { set(static_cast<T&>(c), v); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    // A field with its own reading and writing, given the scene's references (button bindings);
    // `remap` points the references it holds into a copy.
    Schema& custom(std::string name, std::string type, std::function<Value(const T&)> get,
                   std::function<void(T&, const Value&, const Resolver&)> set,
                   std::function<void(T&, const HandleMap&)> remap = {}) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = [type] { return type; };
        f.get = [get](const Component& c) { return get(static_cast<const T&>(c)); };
        f.set = [set](Component& c, const Value& v, const Resolver& r) { set(static_cast<T&>(c), v, r); };
        if (remap) f.remap = [remap](Component& c, const HandleMap& m) { remap(static_cast<T&>(c), m); };
        info_.fields.push_back(std::move(f));
        return *this;
    }

    template <class R>
    Schema& op(std::string name, R (T::*fn)()) {
        return add_op(
            std::move(name), Arg::Kind::None, std::is_same_v<R, Sequence>,
            [fn](Component& c, const Arg&) { return run<R>([&] { return (static_cast<T&>(c).*fn)(); }); });
    }
    template <class R>
    Schema& op(std::string name, R (T::*fn)(int)) {
        return add_op(std::move(name), Arg::Kind::Int, std::is_same_v<R, Sequence>,
                      [fn](Component& c, const Arg& a) {
                          return run<R>([&] { return (static_cast<T&>(c).*fn)(a.i); });
                      });
    }
    template <class R>
    Schema& op(std::string name, R (T::*fn)(std::string)) {
        return add_op(std::move(name), Arg::Kind::String, std::is_same_v<R, Sequence>,
                      [fn](Component& c, const Arg& a) {
                          return run<R>([&] { return (static_cast<T&>(c).*fn)(a.s); });
                      });
    }
    template <class R>
    Schema& op(std::string name, R (T::*fn)(const std::string&)) {
        return add_op(std::move(name), Arg::Kind::String, std::is_same_v<R, Sequence>,
                      [fn](Component& c, const Arg& a) {
                          return run<R>([&] { return (static_cast<T&>(c).*fn)(a.s); });
                      });
    }

private:
    template <class R, class F>
    static Sequence run(F&& f) {
        static_assert(std::is_same_v<R, void> || std::is_same_v<R, Sequence>,
                      "operations return nothing or a Sequence");
        if constexpr (std::is_same_v<R, void>) {
            f();
            return {};
        } else {
            return f();
        }
    }
    template <class F>
    Schema& add_op(std::string name, Arg::Kind kind, bool sequence, F&& call) {
        using R = decltype(call(std::declval<Component&>(), std::declval<const Arg&>()));
        static_assert(std::is_same_v<R, Sequence>);
        OpInfo o;
        o.name = std::move(name);
        o.arg = kind;
        o.sequence = sequence;
        o.call = std::forward<F>(call);
        info_.ops.push_back(std::move(o));
        return *this;
    }
    template <class M>
    Schema& add(std::string name, M T::*member, bool settable) {
        FieldInfo f;
        f.name = std::move(name);
        f.type = &FieldTraits<M>::type;
        f.settable = settable;
        f.get = [member](const Component& c) {
            return FieldTraits<M>::get(static_cast<const T&>(c).*member);
        };
        if constexpr (Settable<M>) {
            if (settable)
                f.set = [member](Component& c, const Value& v, const Resolver& r) {
                    FieldTraits<M>::set(static_cast<T&>(c).*member, v, r);
                };
        }
        if constexpr (HasRemap<M>)
            f.remap = [member](Component& c, const HandleMap& m) {
                FieldTraits<M>::remap(static_cast<T&>(c).*member, m);
            };
        info_.fields.push_back(std::move(f));
        return *this;
    }
    TypeInfo& info_;
};

template <class T>
concept Describable = requires(Schema<T>& s) {
    T::describe(s);
};

template <class T>
struct Registrar {
    explicit Registrar(const char* name) { TypeRegistry::global().add<T>(name); }
};

} // namespace engine

// Registers a component class for scene files under its C++ name.
#define ENGINE_REGISTER(T)                                                                                   \
    static const ::engine::Registrar<T> engine_registrar_##T {                                               \
#T                                                                                                   \
    }
