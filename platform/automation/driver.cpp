#include "platform/automation/driver.h"

#include <map>
#include <stdexcept>

#include "platform/core/json_bridge.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/services/preferences.h"
#include "platform/ui/ui.h"

namespace engine {

namespace {

using Json = nlohmann::ordered_json;

struct CommandError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

const Json& need(const Json& args, const char* key) {
    auto it = args.find(key);
    if (it == args.end()) throw CommandError(std::string("missing \"") + key + "\"");
    return *it;
}

std::string need_string(const Json& args, const char* key) {
    const Json& v = need(args, key);
    if (!v.is_string()) throw CommandError(std::string("\"") + key + "\" must be a string");
    return v.get<std::string>();
}

Object& need_object(World& w, const Json& args) {
    std::string path = need_string(args, "path");
    Scene* s = w.scene();
    Object* o = s ? s->find(path) : nullptr;
    if (!o) throw CommandError("no object at \"" + path + "\"");
    return *o;
}

Component& need_component(World& w, Object& o, const std::string& type) {
    const TypeInfo* info = TypeRegistry::global().find(type);
    if (!info) throw CommandError("unknown component type \"" + type + "\"");
    Component* c = o.find_component(*info);
    if (!c) throw CommandError("object \"" + o.path() + "\" has no " + type);
    (void)w;
    return *c;
}

Value vec(Vec3 v) {
    return Value::array({v.x, v.y, v.z});
}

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
        for (auto& f : c->type().fields)
            if (!f.is_static) fields.set(f.name, f.get(*c));
        cv.set("fields", std::move(fields));
        comps.push_back(std::move(cv));
    }
    v.set("components", std::move(comps));
    return v;
}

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

// Resolves paths against the current scene, for setting fields from the driver.
class SceneResolver : public Resolver {
public:
    explicit SceneResolver(Scene& s) : s_(s) {}
    Object* object(const Value& v) const override {
        if (v.is_null()) return nullptr;
        if (!v.is_string()) throw FieldError("expected a path");
        Object* o = s_.find(v.as_string());
        if (!o) throw FieldError("no object at \"" + v.as_string() + "\"");
        return o;
    }

private:
    Scene& s_;
};

Vec3 read_vec3(const Json& j, const char* what) {
    if (!j.is_array() || j.size() != 3 || !j[0].is_number() || !j[1].is_number() || !j[2].is_number())
        throw CommandError(std::string("\"") + what + "\" must be [x, y, z]");
    return {j[0].get<double>(), j[1].get<double>(), j[2].get<double>()};
}

const char* const kHelp =
    "commands: help, types, schema {type}, load {scene, level?}, advance {seconds | frames}, press {path}, "
    "call {path, type, op, arg?}, stop {path, type, name}, get {path}, set {path, position?, rotation?, "
    "active?, type?, fields?}, "
    "tree, scene, trace {since?}, time, set_time_scale {scale}, prefs, set_pref {key, value}, "
    "set_static {type, field, value}, input {axis, value} | {key, down} | {mobile} , "
    "pointer {path, phase: down|drag|up, x, y}, quit";

} // namespace

std::string Driver::handle(std::string_view line) {
    Json answer;
    try {
        Json cmd;
        try {
            cmd = parse_nlohmann(line);
        } catch (const std::exception& e) {
            throw CommandError(std::string("not JSON: ") + e.what());
        }
        if (!cmd.is_object()) throw CommandError("a command is a JSON object with \"cmd\"");
        std::string name = need_string(cmd, "cmd");
        answer = Json::object();
        answer["ok"] = true;
        World& w = world_;

        if (name == "help") {
            answer["help"] = kHelp;
        } else if (name == "types") {
            Json types = Json::array();
            for (auto* t : TypeRegistry::global().all())
                types.push_back(t->name);
            answer["types"] = types;
        } else if (name == "schema") {
            std::string type = need_string(cmd, "type");
            const TypeInfo* info = TypeRegistry::global().find(type);
            if (!info) throw CommandError("unknown component type \"" + type + "\"");
            answer["schema"] = to_nlohmann(info->describe());
        } else if (name == "load") {
            std::string scene = need_string(cmd, "scene");
            if (auto l = cmd.find("level"); l != cmd.end()) {
                if (!l->is_number_integer()) throw CommandError("\"level\" must be an integer");
                if (!options_.set_level) throw CommandError("this driver has no level index to set");
                options_.set_level(l->get<int>());
            }
            if (w.build_list().index_of(scene) >= 0)
                w.load_scene(scene);
            else if (std::filesystem::is_regular_file(scene))
                w.load_scene_file(scene);
            else
                throw CommandError("no scene named \"" + scene + "\" in the build list, and no such file");
            w.frame();
            if (!w.last_load_errors().empty()) {
                std::string all;
                for (auto& e : w.last_load_errors())
                    all += (all.empty() ? "" : "\n") + e;
                throw CommandError(all);
            }
            answer["scene"] = w.scene()->name();
            answer["index"] = w.scene()->build_index();
        } else if (name == "advance") {
            if (auto f = cmd.find("frames"); f != cmd.end()) {
                if (!f->is_number_integer() || f->get<int>() < 0)
                    throw CommandError("\"frames\" must be a count");
                w.frames(f->get<int>());
            } else {
                const Json& s = need(cmd, "seconds");
                if (!s.is_number() || s.get<double>() < 0)
                    throw CommandError("\"seconds\" must be a number of 0 or more");
                w.advance(s.get<double>());
            }
            answer["time"] = w.clock().time();
            answer["frame"] = w.clock().frame();
        } else if (name == "press") {
            Object& o = need_object(w, cmd);
            auto b = o.get_component<Button>();
            if (!b) throw CommandError("object \"" + o.path() + "\" has no Button");
            answer["pressed"] = b->press();
        } else if (name == "call") {
            Object& o = need_object(w, cmd);
            Component& c = need_component(w, o, need_string(cmd, "type"));
            std::string op = need_string(cmd, "op");
            Arg arg;
            if (auto a = cmd.find("arg"); a != cmd.end()) arg = Arg::from_value(from_nlohmann(*a));
            const OpInfo* info = c.type().op(op);
            if (!info) throw CommandError(c.type().name + " has no operation \"" + op + "\"");
            if (info->arg != arg.kind)
                throw CommandError(c.type().name + "." + op + " takes " + Arg::kind_name(info->arg) +
                                   " argument");
            auto before = w.trace().size();
            w.guard([&] { return "driver call " + c.type().name + "." + op; },
                    [&] { call_operation(c, op, arg); });
            for (auto i = before; i < w.trace().size(); ++i)
                if (w.trace().events()[i].kind == "aborted")
                    answer["aborted"] = to_nlohmann(w.trace().events()[i].data);
        } else if (name == "stop") {
            Object& o = need_object(w, cmd);
            auto* b = dynamic_cast<Behaviour*>(&need_component(w, o, need_string(cmd, "type")));
            if (!b) throw CommandError("only behaviours run sequences");
            b->stop_sequence(need_string(cmd, "name"));
        } else if (name == "get") {
            answer["object"] = to_nlohmann(object_state(need_object(w, cmd)));
        } else if (name == "set") {
            Object& o = need_object(w, cmd);
            if (auto p = cmd.find("position"); p != cmd.end()) o.set_position(read_vec3(*p, "position"));
            if (auto r = cmd.find("rotation"); r != cmd.end()) {
                Vec3 e = read_vec3(*r, "rotation");
                o.set_rotation(Quat::euler(e));
            }
            if (auto a = cmd.find("active"); a != cmd.end()) {
                if (!a->is_boolean()) throw CommandError("\"active\" must be true or false");
                o.set_active(a->get<bool>());
            }
            if (auto f = cmd.find("fields"); f != cmd.end()) {
                Component& c = need_component(w, o, need_string(cmd, "type"));
                if (!f->is_object()) throw CommandError("\"fields\" must be an object");
                SceneResolver res(*w.scene());
                for (auto it = f->begin(); it != f->end(); ++it) {
                    if (it.key() == "enabled") {
                        if (!it->is_boolean()) throw CommandError("\"enabled\" must be true or false");
                        c.set_enabled(it->get<bool>());
                        continue;
                    }
                    const FieldInfo* fi = c.type().field(it.key());
                    if (!fi || !fi->set)
                        throw CommandError(c.type().name + " has no settable field \"" + it.key() + "\"");
                    try {
                        fi->set(c, from_nlohmann(*it), res);
                    } catch (const FieldError& e) {
                        throw CommandError("field \"" + it.key() + "\": " + e.what());
                    }
                }
            }
            answer["object"] = to_nlohmann(object_state(o));
        } else if (name == "tree") {
            Json roots = Json::array();
            if (Scene* s = w.scene())
                for (auto* r : s->roots())
                    roots.push_back(to_nlohmann(tree(*r)));
            answer["objects"] = roots;
        } else if (name == "scene") {
            Scene* s = w.scene();
            if (!s) throw CommandError("no scene is loaded");
            answer["scene"] = s->name();
            answer["index"] = s->build_index();
            answer["ambient_intensity"] = s->render_settings().ambient_intensity;
            answer["sky"] = s->render_settings().sky.name;
        } else if (name == "trace") {
            std::size_t since = 0;
            if (auto s = cmd.find("since"); s != cmd.end()) {
                if (!s->is_number_integer() || s->get<long long>() < 0)
                    throw CommandError("\"since\" must be an index");
                since = s->get<std::size_t>();
            }
            Json events = Json::array();
            const auto& all = w.trace().events();
            for (std::size_t i = since; i < all.size(); ++i)
                events.push_back(to_nlohmann(all[i].to_value()));
            answer["events"] = events;
            answer["next"] = all.size();
        } else if (name == "time") {
            answer["time"] = w.clock().time();
            answer["real_time"] = w.clock().real_time();
            answer["time_scale"] = w.clock().time_scale();
            answer["frame"] = w.clock().frame();
            answer["scene"] = w.scene() ? Json(w.scene()->name()) : Json(nullptr);
        } else if (name == "set_time_scale") {
            const Json& s = need(cmd, "scale");
            if (!s.is_number()) throw CommandError("\"scale\" must be a number");
            w.clock().set_time_scale(s.get<double>());
        } else if (name == "prefs") {
            Json prefs = Json::object();
            for (auto& [k, v] : w.prefs().list())
                prefs[k] = v;
            answer["prefs"] = prefs;
        } else if (name == "set_pref") {
            std::string key = need_string(cmd, "key");
            const Json& v = need(cmd, "value");
            if (!v.is_number_integer() || v.get<long long>() < INT32_MIN || v.get<long long>() > INT32_MAX)
                throw CommandError("\"value\" must be a 32-bit integer");
            w.prefs().set(key, v.get<std::int32_t>());
        } else if (name == "set_static") {
            std::string type = need_string(cmd, "type"), field = need_string(cmd, "field");
            const TypeInfo* info = TypeRegistry::global().find(type);
            if (!info) throw CommandError("unknown component type \"" + type + "\"");
            const FieldInfo* f = info->field(field);
            if (!f || !f->set_static) throw CommandError(type + " has no settable static \"" + field + "\"");
            try {
                f->set_static(from_nlohmann(need(cmd, "value")));
            } catch (const FieldError& e) {
                throw CommandError(e.what());
            }
        } else if (name == "input") {
            auto& in = w.system<Input>();
            if (auto a = cmd.find("axis"); a != cmd.end()) {
                const Json& v = need(cmd, "value");
                if (!a->is_string() || !v.is_number())
                    throw CommandError("{\"axis\": name, \"value\": number}");
                in.set_axis(a->get<std::string>(), v.get<double>());
            } else if (auto k = cmd.find("key"); k != cmd.end()) {
                const Json& d = need(cmd, "down");
                if (!k->is_string() || !d.is_boolean()) throw CommandError("{\"key\": name, \"down\": bool}");
                in.set_key(k->get<std::string>(), d.get<bool>());
            } else if (auto m = cmd.find("mobile"); m != cmd.end()) {
                if (!m->is_boolean()) throw CommandError("\"mobile\" must be true or false");
                in.set_mobile(m->get<bool>());
            } else {
                throw CommandError("input takes \"axis\", \"key\" or \"mobile\"");
            }
        } else if (name == "pointer") {
            Object& o = need_object(w, cmd);
            std::string phase = need_string(cmd, "phase");
            const Json& x = need(cmd, "x");
            const Json& y = need(cmd, "y");
            if (!x.is_number() || !y.is_number()) throw CommandError("\"x\" and \"y\" must be numbers");
            Vec2 p{x.get<double>(), y.get<double>()};
            auto& in = w.system<Input>();
            if (phase == "down")
                in.pointer_down(o, p);
            else if (phase == "drag")
                in.drag(o, p);
            else if (phase == "up")
                in.pointer_up(o, p);
            else
                throw CommandError("\"phase\" is down, drag or up");
        } else if (name == "quit") {
            finished_ = true;
        } else {
            throw CommandError("unknown command \"" + name + "\"; " + kHelp);
        }
    } catch (const CommandError& e) {
        answer = Json::object({{"ok", false}, {"error", e.what()}});
    } catch (const std::exception& e) {
        answer = Json::object({{"ok", false}, {"error", e.what()}});
    }
    return answer.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace engine
