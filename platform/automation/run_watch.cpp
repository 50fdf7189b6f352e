/*
 * Turns a configured watch list into handles on live scene objects, then records trace events as
 * their state changes from frame to frame. parse() checks each entry against the type registry, so
 * resolve() can follow the same names without testing the lookups again. render() drives the rest:
 * when the world's scene is not the one last resolved it calls resolve(), then it samples the bus
 * and compares each watched object and the time scale with what was last recorded.
 * scene_unloading() drops what belongs to the old scene, while the parsed entries stay for the
 * next.
 */
#include "platform/automation/run_watch.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "platform/core/schema.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/vehicle/autopilot.h"

namespace engine {

namespace {

// Rounds to two decimals, so 12.3456 is traced as 12.35.
double cm(double v) {
    return std::round(v * 100) / 100;
}

Object* object_named(const Scene& s, const Value& ref) {
    if (!ref.is_string()) return nullptr;
    std::string path = ref.as_string();
    // Anything from '#' on is not part of the path: "UI/Panel#3" is looked up as "UI/Panel".
    if (auto hash = path.find('#'); hash != std::string::npos) path.erase(hash);
    return s.find(path);
}

} // namespace

std::vector<RunWatch::Entry> RunWatch::parse(const Value& watch) {
    if (!watch.is_array()) throw std::runtime_error("the watch list is an array");
    std::vector<Entry> entries;
    for (const Value& w : watch.items()) {
        const Value* what = w.find("what");
        const Value* ref = w.find("ref");
        // The static form needs "what" and "static" both to be strings; otherwise the entry falls
        // through and is judged as a "ref" one.
        if (const Value* st = w.find("static"); st && st->is_string() && what && what->is_string()) {
            std::string r = st->as_string();
            auto dot = r.find('.');
            const TypeInfo* t =
                dot == std::string::npos ? nullptr : TypeRegistry::global().find(r.substr(0, dot));
            const FieldInfo* f = t ? t->field(r.substr(dot + 1)) : nullptr;
            if (!f || !f->is_static) throw std::runtime_error("no static \"" + r + "\"");
            entries.push_back({what->as_string(), r.substr(0, dot), r.substr(dot + 1), kStatic});
            continue;
        }
        if (!what || !what->is_string() || !ref || !ref->is_string())
            throw std::runtime_error("each watched thing has \"what\" and \"ref\": " + to_json(w));
        std::string r = ref->as_string();
        auto dot = r.find('.');
        if (dot == std::string::npos) throw std::runtime_error("\"" + r + "\" is not Type.field");
        Entry e{what->as_string(), r.substr(0, dot), r.substr(dot + 1)};
        // For "Pannels[0]" the text after the bracket is "0]": the number is read and exactly "]"
        // must be left, so "[0]x", "[-1]" and a number too big for an int are refused. Refusing
        // negatives also keeps a written index from colliding with the negative markers in
        // Entry::index.
        if (auto open = e.field.find('['); open != std::string::npos) {
            std::string index = e.field.substr(open + 1);
            int n = 0;
            auto [end, ec] = std::from_chars(index.data(), index.data() + index.size(), n);
            if (index == "*]")
                e.index = -2;
            else if (ec == std::errc() && n >= 0 && std::string_view(end) == "]")
                e.index = n;
            else
                throw std::runtime_error("\"" + r + "\": an index is a whole number from 0, or *");
            e.field.erase(open);
        }
        const TypeInfo* t = TypeRegistry::global().find(e.type);
        if (!t || !t->field(e.field)) throw std::runtime_error("no field \"" + r + "\"");
        entries.push_back(std::move(e));
    }
    return entries;
}

void RunWatch::check(const Value& watch) {
    parse(watch);
}

void RunWatch::configure(const Value& watch) {
    // Parsed before anything is assigned: if this throws, the previous list and config stay in
    // force.
    entries_ = parse(watch);
    config_ = watch;
    // Makes the next render() with a scene resolve again, even if the scene has not changed.
    resolved_for_ = nullptr;
}

// resolved_for_ is only compared as an address, so it must be cleared here: a new scene could be
// allocated where the old one was. Clearing placed_ keeps the distance between two scenes from
// counting as a jump, and clearing zone_ lets the new scene report a zone of the same name.
void RunWatch::scene_unloading(Scene&) {
    watched_.clear();
    resolved_for_ = nullptr;
    pilot_ = {};
    placed_ = false;
    zone_.clear();
}

void RunWatch::resolve() {
    Scene* s = world_.scene();
    resolved_for_ = s;
    if (!s) return;
    // The types looked for, each once: the walk goes over every object of the scene.
    std::vector<const TypeInfo*> wanted;
    for (auto& e : entries_)
        if (e.index != kStatic) {
            const TypeInfo* t = TypeRegistry::global().find(e.type);
            if (std::find(wanted.begin(), wanted.end(), t) == wanted.end()) wanted.push_back(t);
        }
    std::vector<Object*> todo(s->roots().begin(), s->roots().end());
    std::vector<std::pair<const TypeInfo*, Component*>> found;
    // One walk serves both searches and ends early once the autopilot and a component of each
    // wanted type are found. The stack is popped from the back, so later roots and children come
    // first; changing that order can change which of several components is picked.
    while (!todo.empty() && (!pilot_ || found.size() < wanted.size())) {
        Object* o = todo.back();
        todo.pop_back();
        if (!pilot_)
            if (auto p = o->get_component<Autopilot>()) pilot_ = p;
        for (const TypeInfo* t : wanted) {
            bool have = false;
            for (auto& [ft, c] : found)
                have = have || ft == t;
            if (!have)
                if (Component* c = o->find_component(*t)) found.emplace_back(t, c);
        }
        todo.insert(todo.end(), o->children().begin(), o->children().end());
    }
    // What the scene starts with (the level it is at), for the timeline to name its runs by.
    Value state = Value::object().set("scene", s->name());
    for (auto& e : entries_)
        if (e.index == kStatic) {
            Component none; // statics read no component
            state.set(e.what, TypeRegistry::global().find(e.type)->field(e.field)->get(none));
        }
    // Recorded even when the list has no statics, since the scene's name is wanted anyway.
    world_.trace().record("watching", std::move(state));
    for (auto& e : entries_) {
        if (e.index == kStatic) continue;
        const TypeInfo* t = TypeRegistry::global().find(e.type);
        Component* c = nullptr;
        for (auto& [ft, fc] : found)
            if (ft == t) c = fc;
        // A type with no component in this scene is no error; its entry just watches nothing here.
        if (!c) continue;
        // The field is read once, at resolve time; if it later points elsewhere, the objects found
        // now are still the ones watched.
        Value v = t->field(e.field)->get(*c);
        // Entries start as not shown, so an object already visible gets its "shown" event on the
        // first comparison.
        auto add = [&](const Value& ref, const std::string& what) {
            if (Object* o = object_named(*s, ref)) watched_.push_back({what, Ref<Object>(o), false});
        };
        if (e.index == -1) {
            add(v, e.what);
        } else if (v.is_array()) {
            // With "[*]" a "panel" entry over three items gives "panel 0", "panel 1" and "panel
            // 2"; an item that names no object is left out without renumbering the rest. An index
            // past the end matches nothing.
            for (std::size_t i = 0; i < v.size(); ++i)
                if (e.index == -2 || static_cast<std::size_t>(e.index) == i)
                    add(v.items()[i], e.index == -2 ? e.what + " " + std::to_string(i) : e.what);
        }
    }
}

void RunWatch::sample_bus(Nanos now) {
    Autopilot* pilot = pilot_.get();
    if (!pilot) return;
    const Object& bus = pilot->object();
    Vec3 at = bus.position();
    // Tested before the time gate below, so a zone change is recorded in the frame it is noticed
    // and not at the next half second.
    if (const std::string& zone = pilot->last_zone(); !zone.empty() && zone != zone_) {
        zone_ = zone;
        world_.trace().record("zone", Value::object()
                                          .set("zone", zone)
                                          .set("tag", pilot->last_zone_tag())
                                          .set("x", cm(at.x))
                                          .set("z", cm(at.z)));
    }
    if (now < next_ || !bus.active_in_hierarchy()) return;
    // Counted from this frame, not from when the sample was due: one due at 1.0 s but taken at 1.2
    // s puts the next at 1.7 s. An inactive bus returns before this, so it is sampled as soon as
    // it is back.
    next_ = now + to_nanos(kEvery);
    // The body's speed where there is one (a script placing the bus gives it none); else the
    // distance covered since the last sample.
    double speed = 0;
    bool jumped = false;
    if (auto body = bus.get_component<RigidBody>()) {
        Vec3 v = body->velocity();
        speed = std::hypot(v.x, v.z);
        // The slack allows for speed changes between samples. At speed 10 and 0.5 s apart the
        // limit is (10 + 5) * 0.5 + 5 = 12.5; a longer move counts as a jump.
        jumped = placed_ &&
                 std::hypot(at.x - last_.x, at.z - last_.z) > (speed + 5) * to_seconds(now - last_time_) + 5;
    } else if (placed_ && now > last_time_) {
        // Reached only when time has passed since the last sample, which keeps the divisor above
        // zero.
        speed = std::hypot(at.x - last_.x, at.z - last_.z) / to_seconds(now - last_time_);
    }
    last_ = at;
    last_time_ = now;
    placed_ = true;
    Value e = Value::object().set("x", cm(at.x)).set("z", cm(at.z));
    if (jumped) e.set("placed", true); // moved further than it drove: a script put it on a marker
    world_.trace().record("bus", std::move(e.set("speed", cm(speed))));
}

void RunWatch::render() {
    if (!world_.trace().on()) return;
    if (world_.scene() != resolved_for_) resolve();
    Nanos now = world_.clock().game_nanos();
    sample_bus(now);
    for (auto& w : watched_) {
        const Object* o = w.object.get();
        // A destroyed object reads as hidden, so it gets one last event with "on" false.
        bool shown = o && o->active_in_hierarchy();
        if (shown == w.shown) continue;
        w.shown = shown;
        world_.trace().record("shown", Value::object().set("what", w.what).set("on", shown));
    }
    double scale = world_.clock().time_scale();
    if (scale != scale_) {
        scale_ = scale;
        world_.trace().record("time_scale", Value::object().set("scale", scale));
    }
}

} // namespace engine
