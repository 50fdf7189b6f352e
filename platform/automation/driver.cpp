/*
 * Turns one line of JSON into one action on the engine and one line of JSON in answer.
 * Driver::handle parses the line, finds the named row of kCommands and runs its handler with a
 * Session, which lends it the world and the driver. Handlers check their arguments through the
 * need_ helpers, which throw CommandError, and then add their results to an answer that already
 * holds "ok". A throw replaces that answer with an error. The world keeps its state between
 * commands, so those that name an object depend on a scene that is already there.
 */
#include "platform/automation/driver.h"

#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>

#include "platform/core/json_bridge.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/preferences.h"
#include "platform/services/standard_services.h"
#include "platform/ui/layout.h"
#include "platform/ui/ui.h"
#include "platform/ui/ui_input.h"

namespace engine {

using Json = nlohmann::ordered_json;

// What a command's handler works on.
struct Session {
    World& world;
    Driver& driver;
    // Driver names Session as its friend, so the handlers, which are not friends themselves, reach
    // the private options and the finished flag through these two methods.
    const Driver::Options& options() const { return driver.options_; }
    // Only sets a flag: the quit command is still answered, and whoever feeds lines to handle has
    // to ask finished() to know when to stop.
    void finish() { driver.finished_ = true; }
};

namespace {

// A refused command. Its text goes out as the "error" of the answer, so it should make sense to
// whoever typed the command.
struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

std::string quoted(const char* key) {
    return std::string("\"") + key + "\"";
}

// The reference points into `args` and lasts only as long as the command does. A key given as null
// counts as present here and is left to the type check that follows.
const Json& need(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end()) throw CommandError("missing " + quoted(key));
    return *it;
}

std::string need_string(const Json& args, const char* key) {
    const Json& v = need(args, key);
    if (!v.is_string()) throw CommandError(quoted(key) + " must be a string");
    return v.get<std::string>();
}

// Takes the value rather than the whole command, so that a caller can look up an optional key
// first; `key` serves only the message. 0 and 1 are refused, not read as flags.
bool need_bool(const Json& v, const char* key) {
    if (!v.is_boolean()) throw CommandError(quoted(key) + " must be true or false");
    return v.get<bool>();
}

// An integer from outside, checked in the type JSON gave it before it is narrowed, so that
// 4294967297 is refused rather than read as 1.
std::int64_t need_int(const Json& v, const char* key, std::int64_t lo, std::int64_t hi) {
    auto refuse = [&] {
        return CommandError(quoted(key) + " must be an integer from " + std::to_string(lo) + " to " +
                            std::to_string(hi));
    };
    // A number written as 2.0 is a float to the parser and is refused here, though its value is
    // whole.
    if (!v.is_number_integer()) throw refuse();
    // The parser stores non-negative integers as unsigned, so these need their own branch. `lo` is
    // not compared in it, which holds because the callers pass a `lo` of 0 or less.
    if (v.is_number_unsigned()) {
        auto u = v.get<std::uint64_t>();
        // Compared as unsigned: 9223372036854775808 would turn negative if it were cast to int64
        // first, and would then slip under `hi`.
        if (u > static_cast<std::uint64_t>(hi)) throw refuse();
        return static_cast<std::int64_t>(u);
    }
    auto i = v.get<std::int64_t>();
    if (i < lo || i > hi) throw refuse();
    return i;
}

double need_number(const Json& v, const char* key) {
    // Integers pass as well and are converted to double.
    if (!v.is_number() || !std::isfinite(v.get<double>()))
        throw CommandError(quoted(key) + " must be a number");
    return v.get<double>();
}

// Kept in 64 bits so that need_int can compare against them before a value is narrowed.
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();

// Puts the key in front of a conversion error, since the FieldError alone does not know which
// argument it came from.
Value from_json(const Json& j, const char* key) {
    try {
        return from_nlohmann(j);
    } catch (const FieldError& e) {
        throw CommandError(quoted(key) + ": " + e.what());
    }
}

Scene& need_scene(World& w) {
    Scene* s = w.scene();
    if (!s) throw CommandError("no scene is loaded");
    return *s;
}

// The path is read before the scene is asked for, so a command without "path" is told so even when
// no scene is loaded.
Object& need_object(World& w, const Json& args) {
    std::string path = need_string(args, "path");
    Object* o = need_scene(w).find(path);
    if (!o) throw CommandError("no object at \"" + path + "\"");
    return *o;
}

const TypeInfo& need_type(const std::string& type) {
    const TypeInfo* info = TypeRegistry::global().find(type);
    if (!info) throw CommandError("unknown component type \"" + type + "\"");
    return *info;
}

// An unregistered type and a registered one that this object lacks get different errors, the first
// from need_type.
Component& need_component(Object& o, const std::string& type) {
    Component* c = o.find_component(need_type(type));
    if (!c) throw CommandError("object \"" + o.path() + "\" has no " + type);
    return *c;
}

const FieldInfo& need_static(const Json& cmd) {
    std::string type = need_string(cmd, "type"), field = need_string(cmd, "field");
    const FieldInfo* f = need_type(type).field(field);
    // An instance field gets the same answer as a field that does not exist, because reading one
    // would need a component.
    if (!f || !f->is_static) throw CommandError(type + " has no static \"" + field + "\"");
    return *f;
}

// The same [x, y, z] shape that read_vec3 takes, so a position answered by "get" can be sent back
// with "set".
Value vec(Vec3 v) {
    return Value::array({v.x, v.y, v.z});
}

// The answer of both "get" and "set". Children appear by name only, and components form an array,
// not a map by type, so two of one type would both show.
Value object_state(Object& o) {
    Value v = Value::object();
    v.set("name", o.name());
    v.set("path", o.path());
    v.set("active", o.active_self());
    v.set("active_in_hierarchy", o.active_in_hierarchy());
    v.set("tag", o.tag());
    v.set("position", vec(o.position()));
    v.set("rotation", vec(o.euler_angles()));
    v.set("local_position", vec(o.local_position()));
    Value children = Value::array();
    for (auto* c : o.children())
        children.push_back(c->name());
    v.set("children", std::move(children));
    Value comps = Value::array();
    for (auto& c : o.components()) {
        Value cv = Value::object();
        cv.set("type", c->type().name);
        cv.set("enabled", c->enabled());
        Value fields = Value::object();
        // Statics belong to the type rather than to this component; "get_static" reads them.
        for (auto& f : c->type().fields)
            if (!f.is_static) fields.set(f.name, f.get(*c));
        cv.set("fields", std::move(fields));
        comps.push_back(std::move(cv));
    }
    v.set("components", std::move(comps));
    return v;
}

// Calls itself for each child, so it goes as deep as the hierarchy. An object without children
// gets no "children" key, where object_state answers an empty array.
Value tree(const Object& o) {
    Value v = Value::object();
    v.set("name", o.name());
    v.set("active", o.active_self());
    if (!o.children().empty()) {
        Value ch = Value::array();
        for (auto* c : o.children())
            ch.push_back(tree(*c));
        v.set("children", std::move(ch));
    }
    return v;
}

Vec3 read_vec3(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != 3) throw CommandError(quoted(what) + " must be [x, y, z]");
    Vec3 v;
    try {
        // The conversion asks for a resolver of object references. A vector holds none, so this
        // one resolves to null.
        struct NoRefs : Resolver {
            Object* object(const Value&) const override { return nullptr; }
        } none;
        FieldTraits<Vec3>::set(v, from_nlohmann(j), none);
    } catch (const FieldError&) {
        // Replaces the converter's message, so that a bad element reads the same as a wrong
        // length.
        throw CommandError(quoted(what) + " must be [x, y, z]");
    }
    // Tested on the converted components, so a number that became infinite on the way into the
    // Vec3 is refused too.
    if (!std::isfinite(v.x) || !std::isfinite(v.y) || !std::isfinite(v.z))
        throw CommandError(quoted(what) + " must be [x, y, z] of finite numbers");
    return v;
}

// The "aborted" events recorded from trace index `from` on: what a fault ended meanwhile.
Json aborted_since(const Trace& t, std::uint64_t from) {
    Json out = Json::array();
    // Starts at the oldest event still held: with `from` 10, first() 14 and next() 20 it looks at
    // 14 to 19. Asking at() for an index before first() would mean an event already dropped.
    for (auto i = std::max(from, t.first()); i < t.next(); ++i)
        if (const TraceEvent* e = t.at(i); e->kind == "aborted") out.push_back(to_nlohmann(e->data));
    return out;
}

using Handler = void (*)(Session&, const Json& cmd, Json& answer);

// One row of the command table. `args` and `help` are sent out as they stand by "help" and
// Driver::commands, so editing them changes what users read.
struct Command {
    const char* name;
    const char* args; // as the docs table shows them
    const char* help; // what it does and what it answers
    // A plain function pointer: the lambdas in the table convert to it only while they capture
    // nothing, so what a handler needs must come through its parameters.
    Handler run;
};

// Declared ahead of the table because the table names it, and defined after the table because it
// reads it.
void help(Session&, const Json&, Json& answer);

// Checks its arguments before it touches the level or the world, then sets the level, asks for the
// scene and runs one frame. Problems with the scene itself are known only after that frame.
void load(Session& s, const Json& cmd, Json& answer) {
    World& w = s.world;
    std::string scene = need_string(cmd, "scene");
    std::optional<int> level;
    if (auto l = cmd.find("level"); l != cmd.end()) {
        level = static_cast<int>(need_int(*l, "level", kInt32Min, kInt32Max));
        // Refused rather than ignored: a load that dropped the level silently would run the scene
        // at the wrong one. It also keeps an empty function from being called below.
        if (!s.options().set_level) throw CommandError("this driver has no level index to set");
    }
    // The build list wins over the disk: a name found in it is loaded by name even if a file of
    // that name exists.
    bool listed = w.build_list().index_of(scene) >= 0;
    if (!listed && !std::filesystem::is_regular_file(scene))
        throw CommandError("no scene named \"" + scene + "\" in the build list, and no such file");
    if (level) s.options().set_level(*level);
    if (listed)
        w.load_scene(scene);
    else
        w.load_scene_file(scene);
    // Taken just before the frame, so that "aborted" lists what ended during this frame and not
    // earlier faults.
    auto from = w.trace().next();
    w.frame();
    // The errors are joined with newlines, which the final dump escapes, so the answer is still
    // one line. This error does not undo the level set above or the frame that ran.
    if (!w.last_load_errors().empty()) {
        std::string all;
        for (auto& e : w.last_load_errors())
            all += (all.empty() ? "" : "\n") + e;
        throw CommandError(all);
    }
    answer["scene"] = w.scene()->name();
    answer["index"] = w.scene()->build_index();
    if (Json a = aborted_since(w.trace(), from); !a.empty()) answer["aborted"] = a;
}

// "frames" wins when both keys are given, and "seconds" is then not looked at. Zero of either is
// valid. Both forms answer the clock as it stands afterwards.
void advance(Session& s, const Json& cmd, Json& answer) {
    World& w = s.world;
    // Stays 0 when "seconds" is used, so the loop at the end adds no frames to those w.advance has
    // run.
    std::int64_t frames = 0;
    if (auto f = cmd.find("frames"); f != cmd.end()) {
        frames = need_int(*f, "frames", 0, Driver::kMaxAdvanceFrames);
    } else {
        const Json& j = need(cmd, "seconds");
        // Written as a negated >= so that a NaN, which fails any comparison, is refused as well.
        // The type test comes first because get<double> throws on a string.
        if (!j.is_number() || !(j.get<double>() >= 0) || !std::isfinite(j.get<double>()))
            throw CommandError("\"seconds\" must be a number of 0 or more");
        double seconds = j.get<double>();
        // World::advance runs frames until that much frame time has passed.
        Nanos dt = w.frame_time();
        // The limit on seconds is tested first, so to_nanos sees only numbers within it. The
        // division rounds up to whole frames: with a frame time of 20 ms, 0.05 s gives (50000000 +
        // 19999999) / 20000000 = 3 frames. The refusal comes before any frame runs.
        if (seconds > kMaxSeconds || (to_nanos(seconds) + dt - 1) / dt > Driver::kMaxAdvanceFrames)
            throw CommandError("\"seconds\": one advance runs at most " +
                               std::to_string(Driver::kMaxAdvanceFrames) + " frames (" +
                               std::to_string(Driver::kMaxAdvanceFrames * dt / 1'000'000'000) +
                               " s at this frame rate); split it");
        w.advance(seconds);
    }
    for (std::int64_t i = 0; i < frames; ++i)
        w.frame();
    answer["time"] = w.clock().time();
    answer["frame"] = w.clock().frame();
}

void call(Session& s, const Json& cmd, Json& answer) {
    World& w = s.world;
    Object& o = need_object(w, cmd);
    Component& c = need_component(o, need_string(cmd, "type"));
    std::string op = need_string(cmd, "op");
    // A missing or null "arg" leaves this as constructed, which stands for a call without an
    // argument.
    Arg arg;
    if (auto a = cmd.find("arg"); a != cmd.end()) {
        // Integers are range-checked here because the operation takes an int; other values go
        // through the general conversion.
        if (a->is_number_integer())
            arg = Arg(static_cast<int>(need_int(*a, "arg", kInt32Min, kInt32Max)));
        else if (!a->is_null())
            arg = Arg::from_value(from_json(*a, "arg"));
    }
    const OpInfo* info = c.type().op(op);
    if (!info) throw CommandError(c.type().name + " has no operation \"" + op + "\"");
    // The kinds must be equal and nothing is converted: an integer sent to an operation that takes
    // a string is refused before the call.
    if (info->arg != arg.kind)
        throw CommandError(c.type().name + "." + op + " takes " + Arg::kind_name(info->arg) + " argument");
    // The index is read before the call, so the events from here on are those of this call. A call
    // that a fault ended still answers "ok" true, so a client has to look for "aborted".
    auto from = w.trace().next();
    w.guard([&] { return "driver call " + c.type().name + "." + op; }, [&] { call_operation(c, op, arg); });
    if (Json a = aborted_since(w.trace(), from); !a.empty()) answer["aborted"] = a;
}

// Works from the type alone, without an object or a scene: the count belongs to the operation, not
// to one component.
void calls(Session& s, const Json& cmd, Json& answer) {
    std::string type = need_string(cmd, "type"), op = need_string(cmd, "op");
    const OpInfo* info = need_type(type).op(op);
    if (!info) throw CommandError(type + " has no operation \"" + op + "\"");
    answer["calls"] = s.world.trace().calls(*info);
}

// All or nothing: everything is checked first; field values that only their field can check are
// set, and put back if a later one is refused; the object's own changes, which cannot fail once
// checked, come last.
void set(Session& s, const Json& cmd, Json& answer) {
    World& w = s.world;
    Object& o = need_object(w, cmd);
    // Optional, so that a key left out differs from one given as zero or false; only those given
    // are written at the end.
    std::optional<Vec3> position, rotation;
    std::optional<bool> active;
    if (auto p = cmd.find("position"); p != cmd.end()) position = read_vec3(*p, "position");
    if (auto r = cmd.find("rotation"); r != cmd.end()) rotation = read_vec3(*r, "rotation");
    if (auto a = cmd.find("active"); a != cmd.end()) active = need_bool(*a, "active");
    // One field to set. `before` is read during the checks, while nothing has been changed yet,
    // and is what the rollback writes back.
    struct Change {
        std::string key;
        Value value, before;
    };
    std::vector<Change> changes;
    Component* c = nullptr;
    std::string who;
    // "type" is required only together with "fields"; without them it is not read.
    if (auto f = cmd.find("fields"); f != cmd.end()) {
        c = &need_component(o, need_string(cmd, "type"));
        who = c->type().name;
        if (!f->is_object()) throw CommandError("\"fields\" must be an object");
        // The JSON type keeps keys in the order they were sent, so the fields are set in that
        // order as well.
        for (auto it = f->begin(); it != f->end(); ++it) {
            Change ch{it.key(), from_json(*it, it.key().c_str()), {}};
            try {
                // A null result stands for the component's own "enabled" flag, which is no
                // registered field. That is why it needs its own type check and its own way of
                // reading the old value.
                const FieldInfo* fi = scene_field(*c, ch.key);
                if (!fi && !ch.value.is_bool()) throw FieldError(": \"enabled\" must be true or false");
                ch.before = fi ? fi->get(*c) : Value(c->enabled());
            } catch (const FieldError& e) {
                // Adds no separator, because the message brings its own: a Button gets `Button:
                // "enabled" must be true or false`.
                throw CommandError(who + e.what());
            }
            changes.push_back(std::move(ch));
        }
    }
    if (c) {
        // The scene cannot be null here, since need_object found `o` in it. Passing `o` lets
        // references be relative to the object.
        PathResolver resolver(*w.scene(), o);
        for (std::size_t i = 0; i < changes.size(); ++i) {
            try {
                set_scene_field(*c, changes[i].key, changes[i].value, resolver);
            } catch (const FieldError& e) {
                // Undoes the earlier changes, last one first: if change 2 is refused, 1 and then 0
                // are put back, and if 0 is refused there is nothing to do. Change `i` itself is
                // not written back, which relies on set_scene_field leaving a field alone when it
                // throws.
                for (std::size_t j = i; j-- > 0;) {
                    try {
                        set_scene_field(*c, changes[j].key, changes[j].before, resolver);
                    } catch (const FieldError&) {
                        // A value read back that does not set again: nothing better to put back.
                    }
                }
                throw CommandError(who + e.what() + "; nothing was changed");
            }
        }
    }
    // Reached only once the fields have been accepted, so a refused field leaves position,
    // rotation and active untouched without any undoing.
    if (position) o.set_position(*position);
    if (rotation) o.set_rotation(Quat::euler(*rotation));
    if (active) o.set_active(*active);
    // Read back after the changes, so the answer shows what the object now holds rather than what
    // was asked for.
    answer["object"] = to_nlohmann(object_state(o));
}

void trace(Session& s, const Json& cmd, Json& answer) {
    const Trace& t = s.world.trace();
    std::uint64_t since = 0;
    if (auto j = cmd.find("since"); j != cmd.end())
        since =
            static_cast<std::uint64_t>(need_int(*j, "since", 0, std::numeric_limits<std::int64_t>::max()));
    Json events = Json::array();
    // Events before first() are gone, so reading starts at the later of the two. If `since` is at
    // or past next(), the loop does not run and the list is empty.
    auto from = std::max(since, t.first());
    for (auto i = from; i < t.next(); ++i)
        events.push_back(to_nlohmann(t.at(i)->to_value()));
    answer["events"] = events;
    answer["next"] = t.next();
    // With `since` 5, first() 8 and next() 20, the answer holds events 8 to 19, "next" is 20 and
    // "dropped" is 8 - 5 = 3. A `since` at or past the end has missed nothing.
    answer["dropped"] = since < t.next() ? from - since : 0;
}

void record(Session& s, const Json& cmd, Json& answer) {
    Trace& t = s.world.trace();
    // Works on a copy of the current options, so keys left out keep their setting and nothing
    // changes before configure. A bare "record" answers the settings as they are.
    TraceOptions o = t.options();
    if (auto j = cmd.find("on"); j != cmd.end()) o.record = need_bool(*j, "on");
    if (auto j = cmd.find("keep"); j != cmd.end())
        o.keep = static_cast<std::size_t>(need_int(*j, "keep", 0, std::numeric_limits<std::int64_t>::max()));
    if (auto j = cmd.find("file"); j != cmd.end()) o.stream = need_string(cmd, "file");
    // Checks the path before the trace is reconfigured, whether it came with this command or was
    // already set.
    if (auto why = refused_output(o.stream, s.world.options().data_dir))
        throw CommandError("\"file\": " + *why);
    // A file that stopped taking events (a full disk) is not a trace that records: said until
    // another file (or none) is chosen.
    if (o.stream == t.options().stream && !t.stream_error().empty()) throw CommandError(t.stream_error());
    try {
        t.configure(o);
    } catch (const std::runtime_error& e) {
        throw CommandError(e.what());
    }
    // Read from the trace and not from `o`, to show the settings in force.
    answer["on"] = t.options().record;
    answer["keep"] = t.options().keep;
    answer["file"] = t.options().stream.string();
}

void set_time_scale(Session& s, const Json& cmd, Json&) {
    const Json& j = need(cmd, "scale");
    // The type test must come first, as get<double> throws on a string and its message would not
    // name the key.
    if (!j.is_number() || !is_time_scale(j.get<double>()))
        throw CommandError("\"scale\" must be a number from 0 to " +
                           std::to_string(static_cast<int>(kMaxTimeScale)));
    s.world.clock().set_time_scale(j.get<double>());
}

void set_pref(Session& s, const Json& cmd, Json&) {
    std::string key = need_string(cmd, "key");
    // The range check makes the cast below lossless; a larger number is refused, not wrapped.
    auto v = need_int(need(cmd, "value"), "value", kInt32Min, kInt32Max);
    s.world.prefs().set(key, static_cast<std::int32_t>(v));
}

// One line feeds one kind of input: "axis" is looked for first, then "key", then "mobile", and the
// rest is ignored. An axis value only has to be finite; no range is applied here.
void input(Session& s, const Json& cmd, Json&) {
    auto& in = s.world.system<Input>();
    if (auto a = cmd.find("axis"); a != cmd.end()) {
        const Json& v = need(cmd, "value");
        if (!a->is_string() || !v.is_number() || !std::isfinite(v.get<double>()))
            throw CommandError("{\"axis\": name, \"value\": number}");
        in.set_axis(a->get<std::string>(), v.get<double>());
    } else if (auto k = cmd.find("key"); k != cmd.end()) {
        const Json& d = need(cmd, "down");
        if (!k->is_string() || !d.is_boolean()) throw CommandError("{\"key\": name, \"down\": bool}");
        in.set_key(k->get<std::string>(), d.get<bool>());
    } else if (auto m = cmd.find("mobile"); m != cmd.end()) {
        in.set_mobile(need_bool(*m, "mobile"));
    } else {
        throw CommandError("input takes \"axis\", \"key\" or \"mobile\"");
    }
}

// Sends the event straight to the named object, with no hit test, unlike "click". The phase is
// compared last, so an unknown one is refused without any event being sent.
void pointer(Session& s, const Json& cmd, Json&) {
    Object& o = need_object(s.world, cmd);
    std::string phase = need_string(cmd, "phase");
    // Braces evaluate left to right, so when both coordinates are missing the error names "x".
    Vec2 p{need_number(need(cmd, "x"), "x"), need_number(need(cmd, "y"), "y")};
    auto& in = s.world.system<Input>();
    if (phase == "down")
        in.pointer_down(o, p);
    else if (phase == "drag")
        in.drag(o, p);
    else if (phase == "up")
        in.pointer_up(o, p);
    else
        throw CommandError("\"phase\" is down, drag or up");
}

// A tap on the reference screen, through the same hit test as a finger's.
void click(Session& s, const Json& cmd, Json& answer) {
    UiInput& ui = s.world.system<UiInput>();
    Vec2 at;
    // "path" wins over "x" and "y". It only supplies a point to tap: something lying above that
    // object can still take the tap, so compare "reached" with the path that was sent.
    if (cmd.contains("path")) {
        Object& o = need_object(s.world, cmd);
        auto rect = o.get_component<UiRect>();
        if (!rect) throw CommandError("object \"" + o.path() + "\" has no UiRect");
        at = place(*rect, ui.screen()).center();
    } else {
        at = {need_number(need(cmd, "x"), "x"), need_number(need(cmd, "y"), "y")};
    }
    Object* reached = ui.click(at);
    answer["x"] = at.x;
    answer["y"] = at.y;
    // Null when the tap reached nothing. That is a normal answer, not an error.
    answer["reached"] = reached ? Json(reached->path()) : Json(nullptr);
}

// The rows, in the order "help" lists them. The size must match their number: too large a size
// would leave rows with a null name, which handle compares against, and too small a one does not
// compile. Names must differ, since the lookup does not stop at the first match and the last one
// would win.
const std::array<Command, 25> kCommands{{
    {"help", "", "`commands`: this table, each with `name`, `args` and `help`", help},
    {"types", "", "`types`: every registered component and behaviour type",
     [](Session&, const Json&, Json& a) {
         // Made an array up front, so that an empty list is answered as [] and not as null.
         Json types = Json::array();
         for (auto* t : TypeRegistry::global().all())
             types.push_back(t->name);
         a["types"] = types;
     }},
    {"schema", "`type`",
     "`schema`: its fields (name, type, settable, static), operations (name, argument) and sequences",
     [](Session&, const Json& cmd, Json& a) {
         a["schema"] = to_nlohmann(need_type(need_string(cmd, "type")).describe());
     }},
    {"load",
     "`scene` (a name of the build list, or a file), `level` (optional: the level index, set before loading)",
     "loads it and runs its first frame; `scene`, `index`, and `aborted` when a fault ended calls of that "
     "frame "
     "(the scene's start); a scene with problems answers an error listing them",
     load},
    {"advance", "`seconds` or `frames`",
     "runs that many frames, at most 1000000 (split longer runs); `time`, `frame`", advance},
    {"press", "`path`",
     "presses the button on that object: its bindings fire at once, whatever covers it and wherever it is "
     "(a finger's press is `click`); `pressed`: whether it went through (the button is active, enabled and "
     "interactable)",
     [](Session& s, const Json& cmd, Json& a) {
         Object& o = need_object(s.world, cmd);
         auto b = o.get_component<Button>();
         if (!b) throw CommandError("object \"" + o.path() + "\" has no Button");
         // A button that cannot be pressed answers "pressed" false with "ok" true; only a missing
         // button is an error.
         a["pressed"] = b->press();
     }},
    {"click", "`x`, `y` (a point of the 1280x720 reference screen) or `path` (the middle of its rect)",
     "taps there as a finger does: the topmost interactive rect under the point takes it, unless a "
     "full-screen panel above it is in the way; a button's press runs in the next frame's UI step; `x`, `y`, "
     "`reached`: the path of what the tap reached, or null",
     click},
    {"call", "`path`, `type`, `op`, `arg` (optional: a 32-bit integer or a string)",
     "calls the operation of that behaviour (a sequence is started on it); `aborted`: what a fault ended",
     call},
    {"calls", "`type`, `op`",
     "`calls`: how often that operation was called by name (bindings, cues, delayed calls, sequences started "
     "by name, `call`) while the trace recorded",
     calls},
    {"stop", "`path`, `type`, `name`", "stops the sequences of that behaviour started under that name",
     [](Session& s, const Json& cmd, Json&) {
         Object& o = need_object(s.world, cmd);
         // The cast gives null for a component that is not a Behaviour, and such a component has
         // no sequences to stop.
         auto* b = dynamic_cast<Behaviour*>(&need_component(o, need_string(cmd, "type")));
         if (!b) throw CommandError("only behaviours run sequences");
         b->stop_sequence(need_string(cmd, "name"));
     }},
    {"get", "`path`",
     "`object`: active, active in hierarchy, tag, position, rotation, children, and each component with "
     "`enabled` and its fields",
     [](Session& s, const Json& cmd, Json& a) {
         a["object"] = to_nlohmann(object_state(need_object(s.world, cmd)));
     }},
    {"set", "`path`, and any of `position`, `rotation` (`[pitch, yaw, roll]`), `active`, `type` + `fields`",
     "changes the object, or a component's fields as a scene file sets them (references may be relative to "
     "the object: `./Child`, `../Other`); all or nothing: an error changes nothing; answers like `get`",
     set},
    {"tree", "", "the scene's objects with their active flags",
     [](Session& s, const Json&, Json& a) {
         Json roots = Json::array();
         // Without a scene this answers an empty list, whereas "scene" answers an error.
         if (Scene* sc = s.world.scene())
             for (auto* r : sc->roots())
                 roots.push_back(to_nlohmann(tree(*r)));
         a["objects"] = roots;
     }},
    {"scene", "", "the scene's name, build index, ambient intensity and sky",
     [](Session& s, const Json&, Json& a) {
         Scene& sc = need_scene(s.world);
         a["scene"] = sc.name();
         a["index"] = sc.build_index();
         a["ambient_intensity"] = sc.render_settings().ambient_intensity;
         a["sky"] = sc.render_settings().sky.name;
     }},
    {"trace", "`since` (optional event index)",
     "`events` held from then on, `next` (the index to ask from next time), `dropped` (how many of the "
     "events since then a bounded trace no longer holds)",
     trace},
    {"record", "`on`, `keep`, `file` (each optional)",
     "how the trace records: `on` (true or false), `keep` (0 holds every event, n the last n), `file` (every "
     "event also goes there, a JSON object a line; \"\" stops); answers the settings",
     record},
    {"time", "", "game time, real time, time scale, frame, scene",
     [](Session& s, const Json&, Json& a) {
         World& w = s.world;
         a["time"] = w.clock().time();
         a["real_time"] = w.clock().real_time();
         a["time_scale"] = w.clock().time_scale();
         a["frame"] = w.clock().frame();
         // Null before a scene is there, so the clock can be read at any time.
         a["scene"] = w.scene() ? Json(w.scene()->name()) : Json(nullptr);
     }},
    {"set_time_scale", "`scale` (0 to 100)", "sets the game clock's time scale", set_time_scale},
    {"prefs", "", "`prefs`: every saved key and value",
     [](Session& s, const Json&, Json& a) {
         Json prefs = Json::object();
         for (auto& [k, v] : s.world.prefs().list())
             prefs[k] = v;
         a["prefs"] = prefs;
     }},
    {"set_pref", "`key`, `value` (a 32-bit integer)", "writes a saved key", set_pref},
    {"get_static", "`type`, `field`", "`value`: a process-wide static of a type (as the schema lists them)",
     [](Session&, const Json& cmd, Json& a) {
         const FieldInfo& f = need_static(cmd);
         Component none; // statics read no component
         a["value"] = to_nlohmann(f.get(none));
     }},
    {"set_static", "`type`, `field`, `value`", "sets a process-wide static of a type",
     [](Session&, const Json& cmd, Json&) {
         const FieldInfo& f = need_static(cmd);
         // An empty setter marks a static that can be read but not written; calling it would throw
         // an error that does not name the field.
         if (!f.set_static) throw CommandError("the static \"" + f.name + "\" is not settable");
         try {
             // A missing or unconvertible value already throws CommandError, which passes the
             // catch below; that one is for values the static itself refuses.
             f.set_static(from_json(need(cmd, "value"), "value"));
         } catch (const FieldError& e) {
             throw CommandError(e.what());
         }
     }},
    {"input", "`{\"axis\", \"value\"}`, `{\"key\", \"down\"}` or `{\"mobile\"}`",
     "feeds the input the game reads", input},
    {"pointer", "`path`, `phase` (`down`, `drag`, `up`), `x`, `y`",
     "a pointer event on that object's behaviours", pointer},
    {"quit", "", "ends the session", [](Session& s, const Json&, Json&) { s.finish(); }},
}};

void help(Session&, const Json&, Json& answer) {
    Json list = Json::array();
    for (auto& c : kCommands)
        list.push_back({{"name", c.name}, {"args", c.args}, {"help", c.help}});
    answer["commands"] = list;
}

std::string command_names() {
    std::string all;
    for (auto& c : kCommands)
        all += (all.empty() ? "" : ", ") + std::string(c.name);
    return all;
}

} // namespace

// Copies the table into strings. Being static, it needs neither a driver nor a world.
std::vector<Driver::CommandHelp> Driver::commands() {
    std::vector<CommandHelp> out;
    for (auto& c : kCommands)
        out.push_back({c.name, c.args, c.help});
    return out;
}

// Reports failures as answers: a std::exception from parsing, from the checks or from the engine
// ends up in the outer catch.
std::string Driver::handle(std::string_view line) {
    Json answer;
    try {
        Json cmd;
        try {
            cmd = parse_nlohmann(line);
        } catch (const std::exception& e) {
            throw CommandError(std::string("not JSON: ") + e.what());
        }
        // An array or a bare number is valid JSON but has no keys to look up, so it is refused
        // before need_string.
        if (!cmd.is_object()) throw CommandError("a command is a JSON object with \"cmd\"");
        std::string name = need_string(cmd, "cmd");
        const Command* command = nullptr;
        for (auto& c : kCommands)
            if (name == c.name) command = &c;
        if (!command)
            throw CommandError("unknown command \"" + name + "\"; the commands: " + command_names());
        // Set before the handler runs, so handlers only add their own keys. Keys keep their order,
        // which puts "ok" first.
        answer = Json::object();
        answer["ok"] = true;
        Session session{world_, *this};
        command->run(session, cmd, answer);
    } catch (const std::exception& e) {
        // Replaces the whole answer, so keys a handler had already filled in do not leak into the
        // error. What it had done to the world by then stays done unless the handler undid it.
        answer = Json::object({{"ok", false}, {"error", e.what()}});
    }
    // An indent of -1 keeps the answer on one line. Invalid UTF-8, for instance in a name, is
    // replaced instead of throwing, which matters because this line stands outside the try.
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace engine
