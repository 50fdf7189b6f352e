/*
 * Holds the link between scene data and operations called by name. A binding is checked in full
 * when it is read, so a wrong type, operation or argument is reported at load with its place in
 * the list. When fired, it finds its component again by type name and calls the operation inside
 * the world's guard. Button presses and slider changes are also noted for the world's outside
 * recording, before they take effect.
 */
#include "platform/ui/ui.h"

#include <algorithm>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(Button);
ENGINE_REGISTER(Text);
ENGINE_REGISTER(Slider);

static Value bindings_value(const std::vector<Binding>& bs) {
    Value a = Value::array();
    for (auto& b : bs)
        a.push_back(b.to_value());
    return a;
}

Value Binding::to_value() const {
    Value v = Value::object();
    v.set("target", describe_ref(target.handle()));
    v.set("type", type);
    v.set("op", op);
    // A missing "arg" reads back as no argument, so None is simply left out.
    if (arg.kind != Arg::Kind::None) v.set("arg", arg.to_value());
    return v;
}

Binding Binding::from_value(const Value& v, const Resolver& r, bool sequence_only) {
    if (!v.is_object()) throw FieldError("a binding is an object {\"target\", \"type\", \"op\"}");
    Binding b;
    const Value* target = v.find("target");
    const Value* type = v.find("type");
    const Value* op = v.find(sequence_only ? "sequence" : "op");
    // A sequence may also be named under "op", the only key to_value writes.
    if (sequence_only && !op) op = v.find("op");
    if (!target || !type || !type->is_string() || !op || !op->is_string())
        throw FieldError("a binding needs \"target\", \"type\" and \"op\"");
    Object* o = r.object(*target);
    if (!o) throw FieldError("a binding needs a target");
    b.target = Ref<Object>(o);
    b.type = type->as_string();
    b.op = op->as_string();
    const TypeInfo* info = TypeRegistry::global().find(b.type);
    if (!info) throw FieldError("unknown component type \"" + b.type + "\"");
    if (!o->find_component(*info)) throw FieldError("object \"" + o->path() + "\" has no " + b.type);
    const OpInfo* oi = info->op(b.op);
    if (!oi) throw FieldError(b.type + " has no operation \"" + b.op + "\"");
    if (sequence_only && !oi->sequence) throw FieldError(b.type + "." + b.op + " is not a sequence");
    if (const Value* a = v.find("arg")) b.arg = Arg::from_value(*a);
    // The kinds must agree exactly, and a missing "arg" counts as None, so an operation that takes
    // an integer rejects a binding without one.
    if (b.arg.kind != oi->arg)
        throw FieldError(b.type + "." + b.op + " takes " + Arg::kind_name(oi->arg) + " argument, not " +
                         Arg::kind_name(b.arg.kind));
    return b;
}

void Binding::fire(World& world) const {
    world.guard([&] { return "binding " + type + "." + op; },
                [&] {
                    const TypeInfo* info = TypeRegistry::global().find(type);
                    // Looked up at each firing, because the binding keeps only a reference and a
                    // type name, not the component that was found at load.
                    Component* c = info ? target->find_component(*info) : nullptr;
                    if (!c) throw MissingReference("the target of a binding has no " + type);
                    call_operation(*c, op, arg);
                });
}

bool Button::press() {
    auto& w = world();
    // Recorded ahead of the checks below, so a press that is then refused is in the recording too.
    if (w.recording_outside())
        w.record_outside(Value::object().set("press", object().scene().reference(object())));
    // Stays in scope until the function returns, so the bindings fire while it exists.
    World::OutsideEvent part(w);
    if (!live() || !interactable) return false;
    if (w.trace().on()) w.trace().record("press", Value::object().set("button", object().path()));
    auto copy = bindings; // a binding may unload or rebuild what holds this list
    for (auto& b : copy)
        b.fire(w);
    // True means the press was accepted; a button with an empty binding list returns it too.
    return true;
}

void Button::describe(Schema<Button>& s) {
    s.field("interactable", &Button::interactable);
    s.custom(
        "bindings", "binding[]", [](const Button& b) { return bindings_value(b.bindings); },
        [](Button& b, const Value& v, const Resolver& r) {
            if (!v.is_array()) throw FieldError("expected an array of bindings");
            std::vector<Binding> out;
            for (std::size_t i = 0; i < v.size(); ++i) {
                try {
                    out.push_back(Binding::from_value(v.items()[i], r));
                } catch (const FieldError& e) {
                    // Adds the position to the message, as in "binding 2: a binding needs a
                    // target".
                    throw FieldError("binding " + std::to_string(i) + ": " + e.what());
                }
            }
            // Replaced only after every entry has parsed, so a failed read leaves the old bindings
            // in place.
            b.bindings = std::move(out);
        },
        [](Button& b, const HandleMap& m) {
            for (auto& x : b.bindings)
                x.remap(m);
        });
}

void Slider::set_value(double v) {
    // The recording takes the value as asked for, before clamping.
    if (world().recording_outside())
        world().record_outside(
            Value::object().set("slider", object().scene().reference(object())).set("value", v));
    // std::clamp needs its low bound first, and min_value may be the larger one on a reversed
    // slider: with min 10 and max 0, a value of 12 becomes 10.
    value_ = std::clamp(v, std::min(min_value, max_value), std::max(min_value, max_value));
}

void Slider::describe(Schema<Slider>& s) {
    s.field("min", &Slider::min_value);
    s.field("max", &Slider::max_value);
    // Reading goes through set_value, so a value is clamped to the range the slider has at that
    // moment: 50 becomes 1 while the range is still 0 to 1.
    s.field("value", &Slider::value, &Slider::set_value);
}

} // namespace engine
