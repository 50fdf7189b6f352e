/*
 * Turns scene and driver values into typed C++ members and back, and keeps the table of component
 * types that makes this possible by name. Each FieldTraits setter checks the kind of the incoming
 * Value and throws FieldError on a mismatch, before it assigns the member. Arg does the same job
 * for the argument of an operation. TypeInfo then answers lookups by field or operation name and
 * describes itself as a Value, while TypeRegistry owns the TypeInfo objects and hands out plain
 * pointers to them.
 */
#include "platform/core/schema.h"

#include <limits>

#include "platform/core/behaviour.h"
#include "platform/core/object.h"

namespace engine {

const char* Arg::kind_name(Kind k) {
    switch (k) {
    case Kind::None:
        return "none";
    case Kind::Int:
        return "int";
    case Kind::String:
        return "string";
    }
    // Reached only by a value outside the enum, so callers get a printable string even then.
    return "?";
}

Arg Arg::from_value(const Value& v) {
    if (v.is_null()) return {};
    if (v.is_int()) {
        auto i = v.as_int();
        // The check comes before the cast because the stored integer can be wider than int:
        // 3000000000 is refused here instead of being cut down to some other number.
        if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
            throw FieldError("an operation's argument " + std::to_string(i) + " is out of range");
        return Arg(static_cast<int>(i));
    }
    if (v.is_string()) return Arg(v.as_string());
    throw FieldError(std::string("an operation's argument is an integer or a string, not a ") +
                     v.kind_name());
}

Value Arg::to_value() const {
    switch (kind) {
    case Kind::Int:
        return i;
    case Kind::String:
        return s;
    default:
        return {};
    }
}

// Returns the exception instead of throwing it, so each caller writes the throw itself and its
// control flow stays visible.
static FieldError wrong(const char* expected, const Value& v) {
    return FieldError(std::string("expected ") + expected + ", got " + v.kind_name());
}

void FieldTraits<bool>::set(bool& m, const Value& v, const Resolver&) {
    if (!v.is_bool()) throw wrong("a boolean", v);
    m = v.as_bool();
}

void FieldTraits<int>::set(int& m, const Value& v, const Resolver&) {
    if (!v.is_int()) throw wrong("an integer", v);
    auto i = v.as_int();
    if (i < std::numeric_limits<int>::min() || i > std::numeric_limits<int>::max())
        throw FieldError("integer " + std::to_string(i) + " is out of range");
    m = static_cast<int>(i);
}

void FieldTraits<float>::set(float& m, const Value& v, const Resolver&) {
    if (!v.is_number()) throw wrong("a number", v);
    // Narrowing rounds to the nearest float, so a scene's 0.1 reads back as about 0.100000001.
    m = static_cast<float>(v.as_number());
}

void FieldTraits<double>::set(double& m, const Value& v, const Resolver&) {
    if (!v.is_number()) throw wrong("a number", v);
    m = v.as_number();
}

void FieldTraits<std::string>::set(std::string& m, const Value& v, const Resolver&) {
    if (!v.is_string()) throw wrong("a string", v);
    m = v.as_string();
}

// The n numbers of an array, into out; positions and sizes are most of a scene's fields.
static void numbers(const Value& v, std::size_t n, const char* what, double* out) {
    // The length must match exactly: three numbers given to a Vec2 are an error, not a Vec2 with
    // the last one dropped.
    if (!v.is_array() || v.size() != n) throw wrong(what, v);
    for (std::size_t i = 0; i < n; ++i) {
        const Value& x = v.items()[i];
        if (!x.is_number()) throw wrong(what, v);
        out[i] = x.as_number();
    }
}

Value FieldTraits<Vec2>::get(const Vec2& v) {
    return Value::array({v.x, v.y});
}
void FieldTraits<Vec2>::set(Vec2& m, const Value& v, const Resolver&) {
    double n[2];
    // Fills a local array first, so a bad second element throws while the member still holds its
    // old value.
    numbers(v, 2, "an array of 2 numbers", n);
    m = {n[0], n[1]};
}

Value FieldTraits<Vec3>::get(const Vec3& v) {
    return Value::array({v.x, v.y, v.z});
}
void FieldTraits<Vec3>::set(Vec3& m, const Value& v, const Resolver&) {
    double n[3];
    numbers(v, 3, "an array of 3 numbers", n);
    m = {n[0], n[1], n[2]};
}

// Reads back as three angles even if the field was set from x, y, z and w; the setter accepts this
// array form too.
Value FieldTraits<Quat>::get(const Quat& q) {
    auto e = q.euler_angles();
    return Value::array({e.x, e.y, e.z});
}
void FieldTraits<Quat>::set(Quat& m, const Value& v, const Resolver&) {
    // Euler degrees [pitch, yaw, roll], or a quaternion {"x","y","z","w"}.
    if (v.is_object()) {
        double c[4];
        const char* names[4] = {"x", "y", "z", "w"};
        for (int i = 0; i < 4; ++i) {
            // A missing key and a non-numeric one fail alike; other keys in the object are
            // ignored.
            auto* x = v.find(names[i]);
            if (!x || !x->is_number()) throw FieldError("a quaternion needs numbers x, y, z and w");
            c[i] = x->as_number();
        }
        // Scales to unit length, so {0, 0, 0, 2} is stored as {0, 0, 0, 1}.
        m = Quat{c[0], c[1], c[2], c[3]}.normalized();
        return;
    }
    double n[3];
    numbers(v, 3, "euler angles [pitch, yaw, roll] in degrees", n);
    m = Quat::euler(n[0], n[1], n[2]);
}

// Null resets the whole clip, while a string replaces only its name. The name is not looked up
// here, so an unknown clip raises no error at this point.
void FieldTraits<AudioClip>::set(AudioClip& m, const Value& v, const Resolver&) {
    if (v.is_null()) {
        m = {};
        return;
    }
    if (!v.is_string()) throw wrong("a clip name", v);
    m.name = v.as_string();
}

void FieldTraits<Material>::set(Material& m, const Value& v, const Resolver&) {
    if (v.is_null()) {
        m = {};
        return;
    }
    if (!v.is_string()) throw wrong("a material name", v);
    m.name = v.as_string();
}

// A handle that no longer resolves gives an empty Value. Whatever is not an Object is cast to
// Component unchecked, so an Entity must be one or the other.
Value describe_ref(Handle h) {
    Entity* e = Entity::lookup(h);
    if (!e) return {};
    if (auto* o = dynamic_cast<Object*>(e)) return o->path();
    auto* c = static_cast<Component*>(e);
    return c->object().path() + "#" + c->type().name;
}

// A linear scan where the first match wins if a name was added twice. The pointer leads into the
// fields vector, so adding fields afterwards can invalidate it.
const FieldInfo* TypeInfo::field(std::string_view n) const {
    for (auto& f : fields)
        if (f.name == n) return &f;
    return nullptr;
}

const OpInfo* TypeInfo::op(std::string_view n) const {
    for (auto& o : ops)
        if (o.name == n) return &o;
    return nullptr;
}

Value TypeInfo::describe() const {
    Value v = Value::object();
    v.set("type", name);
    v.set("behaviour", behaviour);
    Value fs = Value::array();
    for (auto& f : fields) {
        Value fv = Value::object();
        fv.set("name", f.name);
        fv.set("type", f.type());
        // The two flags are written only when they differ from the default: a reader must take a
        // missing "settable" as true and a missing "static" as false.
        if (!f.settable) fv.set("settable", false);
        if (f.is_static) fv.set("static", true);
        fs.push_back(std::move(fv));
    }
    v.set("fields", std::move(fs));
    Value os = Value::array(), ss = Value::array();
    for (auto& o : ops) {
        Value ov = Value::object();
        ov.set("name", o.name);
        ov.set("arg", Arg::kind_name(o.arg));
        // A sequence is listed twice, by name here and with its argument kind among the
        // operations.
        if (o.sequence) ss.push_back(o.name);
        os.push_back(std::move(ov));
    }
    v.set("operations", std::move(os));
    v.set("sequences", std::move(ss));
    return v;
}

// Built on first use, so registrars that run during static initialisation in other source files
// find it ready whatever their order.
TypeRegistry& TypeRegistry::global() {
    static TypeRegistry r;
    return r;
}

// Hands out 0, 1, 2 and so on in order of first request; the numbers stay dense because they index
// each type's casts_ table.
std::size_t next_cast_slot() {
    static std::size_t next = 0;
    return next++;
}

TypeInfo& TypeRegistry::insert(std::unique_ptr<TypeInfo> info) {
    if (by_name_.count(info->name)) throw std::logic_error("component type registered twice: " + info->name);
    types_.push_back(std::move(info));
    // The key must view the name inside the stored TypeInfo, since info is empty after the move.
    // That object lives on the heap, so the view and the pointer survive when types_ grows.
    by_name_.emplace(types_.back()->name, types_.back().get());
    return *types_.back();
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
    auto it = by_name_.find(name);
    return it == by_name_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index ti) const {
    for (auto& t : types_)
        if (t->cpp_type == ti) return t.get();
    return nullptr;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
    std::vector<const TypeInfo*> out;
    for (auto& t : types_)
        out.push_back(t.get());
    return out;
}

} // namespace engine
