/*
 * Keeps an animator's declared parameters and turns a change of value into timed moves of child
 * objects. A setter that really changes a value calls changed(), which starts a Move for each
 * matching pose and puts the animator on the AnimatorSystem's list. The system's fixed step then
 * advances the moves through step() and drops the animator when none is left. describe() maps both
 * the parameters and the poses to and from scene data, and it sets loaded values through the same
 * setters.
 */
#include "platform/components/animation.h"

#include <algorithm>
#include <cstdint>
#include <set>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(Animator);

// Declaring a name again replaces its kind and puts its value back to 0, without starting a pose.
void Animator::declare(const std::string& name, Kind kind) {
    params_[name] = Param{kind, 0};
}

bool Animator::declares(const std::string& name, Kind kind) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.kind == kind;
}

void Animator::set_integer(const std::string& name, int value) {
    auto it = params_.find(name);
    // Setting the value already held does nothing, so a script may set it every frame without
    // restarting the pose. It also means that setting 0 right after declare() starts no pose.
    if (it == params_.end() || it->second.kind != Kind::Int || it->second.value == value) return;
    it->second.value = value;
    changed(name, value);
}

void Animator::set_bool(const std::string& name, bool value) {
    auto it = params_.find(name);
    if (it == params_.end() || it->second.kind != Kind::Bool || it->second.value == (value ? 1 : 0)) return;
    // Stored as 0 or 1, so that poses can match booleans and integers by the same comparison.
    it->second.value = value ? 1 : 0;
    changed(name, it->second.value);
}

// An undeclared name, or one declared as a boolean, reads as 0.
int Animator::get_integer(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.kind == Kind::Int ? it->second.value : 0;
}

bool Animator::get_bool(const std::string& name) const {
    auto it = params_.find(name);
    return it != params_.end() && it->second.kind == Kind::Bool && it->second.value != 0;
}

namespace {

// Follows the path one name at a time: "Arm/Boom" looks up "Arm" from 0 to 3, then "Boom" from 4
// to 8. An empty path gives the root itself, and a name not found ends the walk with null.
Object* descendant(Object& root, const std::string& path) {
    Object* at = &root;
    std::size_t start = 0;
    while (at && start < path.size()) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) end = path.size();
        at = at->find_child(std::string_view(path).substr(start, end - start));
        start = end + 1;
    }
    return at;
}

// Reading a vector or rotation through FieldTraits takes a Resolver; a pose holds no object
// references, so this one resolves nothing.
struct NoRefs : Resolver {
    Object* object(const Value&) const override { return nullptr; }
};

} // namespace

// Several poses may match one value, each moving its own child. The parameter already holds the
// new value when a missing child makes this throw.
void Animator::changed(const std::string& name, int value) {
    bool started = false;
    for (const Pose& p : poses) {
        if (p.parameter != name || p.value != value) continue;
        Object* t = descendant(object(), p.target);
        if (!t)
            throw MissingReference("animator on '" + object().path() + "' has no child '" + p.target + "'");
        // A new pose of the same child takes over from wherever the last one had got to.
        std::erase_if(moves_, [&](const Move& m) { return m.target.get() == t; });
        Move m;
        m.target = Ref<Object>(*t);
        m.from_position = t->local_position();
        m.from_rotation = t->local_rotation();
        // A part the pose leaves out gets its current value as its goal, so a pose with only a
        // rotation holds the child at the position it had when the move began.
        m.to_position = p.position.value_or(m.from_position);
        m.to_rotation = p.rotation.value_or(m.from_rotation);
        m.duration = p.duration;
        moves_.push_back(m);
        started = true;
    }
    if (started) world().system<AnimatorSystem>().moving_.push_back(Ref<Animator>(*this));
}

// Interpolates from the start pose by elapsed time instead of adding increments, so rounding does
// not build up. With a duration of 0.6 and steps of 0.02, 15 calls bring elapsed to 0.3 and k to
// 0.5.
bool Animator::step(double dt) {
    for (Move& m : moves_) {
        Object* t = m.target.get();
        if (!t) continue;
        m.elapsed += dt;
        // A duration of 0 goes straight to the end and avoids the division. The cap at 1 makes the
        // last step land on the goal instead of passing it.
        double k = m.duration <= 0 ? 1.0 : std::min(1.0, m.elapsed / m.duration);
        t->set_local_position(lerp(m.from_position, m.to_position, k));
        t->set_local_rotation(slerp(m.from_rotation, m.to_rotation, k));
    }
    // Uses the same limit at which k reaches 1, so a move is removed only after its final pose was
    // applied. Moves whose child is gone are removed as well.
    std::erase_if(moves_, [](const Move& m) { return !m.target.get() || m.elapsed >= m.duration; });
    return !moves_.empty();
}

void AnimatorSystem::fixed_step(double dt) {
    // An animator is listed once per pose change; a repeat entry finds nothing left to move.
    std::erase_if(moving_, [dt](Ref<Animator>& ref) {
        Animator* a = ref.get();
        if (!a) return true;
        // An animator that is not live stays listed while it has moves left, so they resume from
        // the same point when it is live again.
        if (!a->live()) return !a->moving();
        return !a->step(dt);
    });
}

void Animator::describe(Schema<Animator>& s) {
    // {"door": "int", "open": "bool"} declares; {"door": 1, "open": true} declares and sets.
    s.property(
        "parameters", "parameters",
        [](const Animator& a) {
            Value v = Value::object();
            // Writes values rather than kinds, so reading the result back restores both: an
            // integer declares an integer, a boolean a boolean.
            for (auto& [name, p] : a.params_)
                v.set(name, p.kind == Kind::Int ? Value(p.value) : Value(p.value != 0));
            return v;
        },
        [](Animator& a, const Value& v) {
            if (!v.is_object()) throw FieldError("expected an object of parameter kinds or values");
            for (std::size_t i = 0; i < v.keys().size(); ++i) {
                const Value& x = v.items()[i];
                const std::string& name = v.keys()[i];
                if (x.is_string() && x.as_string() == "int")
                    a.declare(name, Kind::Int);
                else if (x.is_string() && x.as_string() == "bool")
                    a.declare(name, Kind::Bool);
                else if (x.is_int()) {
                    // Must come before the setter, which ignores undeclared names. As declare()
                    // leaves 0, a loaded value other than 0 counts as a change and starts the
                    // matching poses the animator holds at that moment.
                    a.declare(name, Kind::Int);
                    a.set_integer(name, static_cast<int>(x.as_int()));
                } else if (x.is_bool()) {
                    a.declare(name, Kind::Bool);
                    a.set_bool(name, x.as_bool());
                } else {
                    throw FieldError("parameter \"" + name +
                                     "\" must be \"int\", \"bool\", an integer or a boolean");
                }
            }
        });
    // [{"parameter": "door", "value": 1, "target": "Leaf", "rotation": [0, 90, 0], "duration": 0.6}]
    s.property(
        "poses", "pose[]",
        [](const Animator& a) {
            Value out = Value::array();
            for (auto& p : a.poses) {
                Value v = Value::object().set("parameter", p.parameter).set("value", p.value);
                v.set("target", p.target).set("duration", p.duration);
                // Written only when present, so that "keep the current position" does not come
                // back as a move to the origin.
                if (p.position) v.set("position", FieldTraits<Vec3>::get(*p.position));
                if (p.rotation) v.set("rotation", FieldTraits<Quat>::get(*p.rotation));
                out.push_back(std::move(v));
            }
            return out;
        },
        [](Animator& a, const Value& v) {
            if (!v.is_array()) throw FieldError("expected an array of poses");
            std::vector<Pose> out;
            NoRefs none;
            for (std::size_t i = 0; i < v.size(); ++i) {
                const Value& e = v.items()[i];
                std::string at = "pose " + std::to_string(i) + ": ";
                if (!e.is_object()) throw FieldError(at + "expected an object");
                // Unknown keys are refused, so a misspelt "rotaton" is an error and not a pose
                // that silently does not turn.
                static const std::set<std::string> keys = {"parameter", "value",    "target",
                                                           "position",  "rotation", "duration"};
                for (auto& k : e.keys())
                    if (!keys.count(k)) throw FieldError(at + "unknown key \"" + k + "\"");
                Pose p;
                const Value* param = e.find("parameter");
                if (!param || !param->is_string() || param->as_string().empty())
                    throw FieldError(at + "needs a \"parameter\" name");
                p.parameter = param->as_string();
                const Value* val = e.find("value");
                if (val && val->is_bool())
                    p.value = val->as_bool() ? 1 : 0;
                else if (val && val->is_int() && val->as_int() >= INT32_MIN && val->as_int() <= INT32_MAX)
                    p.value = static_cast<int>(val->as_int());
                else
                    throw FieldError(at + "needs a \"value\": a 32-bit integer or a boolean");
                if (const Value* t = e.find("target")) {
                    if (!t->is_string()) throw FieldError(at + "\"target\" is a child's path");
                    p.target = t->as_string();
                }
                // Caught and thrown again only to put the pose's number in front of the message.
                try {
                    if (const Value* pos = e.find("position"))
                        FieldTraits<Vec3>::set(p.position.emplace(), *pos, none);
                    if (const Value* rot = e.find("rotation"))
                        FieldTraits<Quat>::set(p.rotation.emplace(), *rot, none);
                } catch (const FieldError& err) {
                    throw FieldError(at + err.what());
                }
                if (const Value* d = e.find("duration")) {
                    // Written as a negated >= so that a NaN, which fails every comparison, is
                    // refused too.
                    if (!d->is_number() || !(d->as_number() >= 0) || d->as_number() > 3600)
                        throw FieldError(at + "\"duration\" is seconds from 0 to 3600");
                    p.duration = d->as_number();
                }
                out.push_back(std::move(p));
            }
            // Replaced only once the whole array has been read; an error in a later pose leaves
            // the old list as it was.
            a.poses = std::move(out);
        });
}

} // namespace engine
