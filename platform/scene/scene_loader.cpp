#include "platform/scene/scene_loader.h"

#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/json_bridge.h"
#include "platform/core/world.h"

namespace engine {

Object* PathResolver::object(const Value& v) const {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) throw FieldError(std::string("expected a path, got ") + v.kind_name());
    std::string path = v.as_string();
    if (auto hash = path.find('#'); hash != std::string::npos) path.resize(hash); // "path#Type"
    Object* found = nullptr;
    if (path.rfind("./", 0) == 0 || path.rfind("../", 0) == 0 || path == "." || path == "..") {
        found = const_cast<Object*>(&owner_);
        std::string_view rest = path;
        while (found && !rest.empty()) {
            auto cut = rest.find('/');
            std::string_view part = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            if (part.empty() || part == ".") continue;
            found = part == ".." ? found->parent() : found->find_child(part);
        }
    } else {
        found = scene_.find(path);
    }
    if (!found) throw FieldError("no object at \"" + v.as_string() + "\"");
    return found;
}

const FieldInfo* scene_field(const Component& c, const std::string& key) {
    if (key == "enabled") return nullptr;
    const FieldInfo* f = c.type().field(key);
    if (!f) throw FieldError(" has no field \"" + key + "\"");
    if (!f->set || !f->settable) throw FieldError(": field \"" + key + "\" is not set from scene data");
    return f;
}

void set_scene_field(Component& c, const std::string& key, const Value& v, const Resolver& r) {
    const FieldInfo* f = scene_field(c, key);
    if (!f) {
        if (!v.is_bool()) throw FieldError(": \"enabled\" must be true or false");
        c.set_enabled(v.as_bool());
        return;
    }
    try {
        f->set(c, v, r);
    } catch (const FieldError& e) {
        throw FieldError(", field \"" + key + "\" (" + f->type() + "): " + e.what());
    }
}

namespace {

using Json = nlohmann::ordered_json;

struct PendingFields {
    Component* component;
    const Json* data;
    std::string place;
};

class Builder {
public:
    Builder(Scene& scene, std::string label, std::vector<std::string>& errors)
        : scene_(scene), label_(std::move(label)), errors_(errors) {}

    void error(const std::string& place, const std::string& what) {
        errors_.push_back(label_ + ": " + place + ": " + what);
    }

    // Depth first, in file order, with a stack of its own: how deep the file nests never
    // decides how deep this recursion goes.
    void objects(const Json& list, const std::string& place, Object* parent, bool templates) {
        struct Level {
            const Json* list;
            std::string place;
            Object* parent;
            std::size_t next = 0;
            std::set<std::string> names;
        };
        std::vector<Level> stack;
        auto enter = [&](const Json& l, std::string at, Object* p) {
            if (!l.is_array()) return error(at, "expected an array of objects");
            stack.push_back({&l, std::move(at), p, 0, {}});
        };
        enter(list, place, parent);
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next == level.list->size()) {
                stack.pop_back();
                continue;
            }
            std::size_t i = level.next++;
            std::string at = level.place + "/" + std::to_string(i);
            const Json& o = (*level.list)[i];
            if (!o.is_object()) {
                error(at, "expected an object");
                continue;
            }
            auto name = o.find("name");
            if (name == o.end() || !name->is_string() || name->get<std::string>().empty()) {
                error(at, "every object needs a \"name\"");
                continue;
            }
            std::string n = name->get<std::string>();
            if (n.find('/') != std::string::npos || n.find('#') != std::string::npos ||
                n.find(':') != std::string::npos) {
                error(at, "object name \"" + n + "\" may not contain '/', '#' or ':'");
                continue;
            }
            if (!level.names.insert(n).second) {
                error(at, "two objects named \"" + n + "\" side by side: paths would be ambiguous");
                continue;
            }
            bool is_template = templates && stack.size() == 1;
            Object& obj = is_template ? scene_.create_template(n) : scene_.create_object(n, level.parent);
            object(o, at, obj);
            if (auto ch = o.find("children"); ch != o.end())
                enter(*ch, at + "/children", &obj); // invalidates `level`
        }
    }

    void object(const Json& o, const std::string& at, Object& obj) {
        static const std::set<std::string> keys = {"name",     "tag",   "active",     "position",
                                                   "rotation", "scale", "components", "children"};
        for (auto it = o.begin(); it != o.end(); ++it)
            if (!keys.count(it.key()))
                error(at, "unknown key \"" + it.key() + "\" on object \"" + obj.path() + "\"");
        NullResolver none;
        auto set = [&](const char* key, auto apply) {
            auto it = o.find(key);
            if (it == o.end()) return;
            try {
                apply(from_nlohmann(*it));
            } catch (const FieldError& e) {
                error(at + "/" + key, e.what());
            }
        };
        set("tag", [&](const Value& v) {
            std::string t;
            FieldTraits<std::string>::set(t, v, none);
            obj.set_tag(t);
        });
        set("active", [&](const Value& v) {
            bool b = true;
            FieldTraits<bool>::set(b, v, none);
            obj.set_active(b);
        });
        set("position", [&](const Value& v) {
            Vec3 p;
            FieldTraits<Vec3>::set(p, v, none);
            obj.set_local_position(p);
        });
        set("rotation", [&](const Value& v) {
            Quat q;
            FieldTraits<Quat>::set(q, v, none);
            obj.set_local_rotation(q);
        });
        set("scale", [&](const Value& v) {
            Vec3 s;
            FieldTraits<Vec3>::set(s, v, none);
            obj.set_local_scale(s);
        });
        if (auto cs = o.find("components"); cs != o.end()) {
            if (!cs->is_array()) {
                error(at + "/components", "expected an array of components");
            } else {
                for (std::size_t i = 0; i < cs->size(); ++i)
                    component((*cs)[i], at + "/components/" + std::to_string(i), obj);
            }
        }
    }

    void component(const Json& c, const std::string& at, Object& obj) {
        if (!c.is_object()) return error(at, "expected a component object");
        auto type = c.find("type");
        if (type == c.end() || !type->is_string()) return error(at, "every component needs a \"type\"");
        std::string t = type->get<std::string>();
        const TypeInfo* info = TypeRegistry::global().find(t);
        if (!info) return error(at, "unknown component type \"" + t + "\"");
        if (!info->make) return error(at, "component type \"" + t + "\" cannot be created from scene data");
        Component& comp = obj.add_component(*info);
        pending_.push_back({&comp, &c, at});
    }

    // Second pass, once every object exists: references can point anywhere in the scene.
    void fields() {
        for (auto& p : pending_) {
            const TypeInfo& info = p.component->type();
            PathResolver resolver(scene_, p.component->object());
            std::string who = "object \"" + p.component->object().path() + "\", " + info.name;
            for (auto it = p.data->begin(); it != p.data->end(); ++it) {
                const std::string& key = it.key();
                if (key == "type") continue;
                try {
                    Value v;
                    try {
                        v = from_nlohmann(*it);
                    } catch (const FieldError& e) {
                        throw FieldError(", field \"" + key + "\": " + e.what());
                    }
                    set_scene_field(*p.component, key, v, resolver);
                } catch (const FieldError& e) {
                    error(p.place + "/" + key, who + e.what());
                }
            }
        }
    }

private:
    struct NullResolver : Resolver {
        Object* object(const Value&) const override { return nullptr; }
    };
    Scene& scene_;
    std::string label_;
    std::vector<std::string>& errors_;
    std::vector<PendingFields> pending_;
};

} // namespace

std::unique_ptr<Scene> SceneLoader::load(const std::filesystem::path& file, const std::string& name,
                                         int build_index, std::vector<std::string>& errors) {
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        errors.push_back(file.string() + ": cannot be read");
        return nullptr;
    }
    std::stringstream text;
    text << in.rdbuf();
    return load_text(text.str(), file.string(), name, build_index, errors);
}

std::unique_ptr<Scene> SceneLoader::load_text(std::string_view text, const std::string& label,
                                              const std::string& name, int build_index,
                                              std::vector<std::string>& errors) {
    std::size_t before = errors.size();
    Json doc;
    try {
        doc = parse_nlohmann(text);
    } catch (const std::exception& e) {
        errors.push_back(label + ": " + e.what());
        return nullptr;
    }
    if (!doc.is_object()) {
        errors.push_back(label + ": the scene must be a JSON object");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(world_, name, build_index);
    Builder b(*scene, label, errors);
    static const std::set<std::string> keys = {"objects", "templates", "ambient_intensity", "sky",
                                               "materials"};
    for (auto it = doc.begin(); it != doc.end(); ++it)
        if (!keys.count(it.key()))
            b.error("/" + it.key(), "unknown key \"" + it.key() + "\" at the top of the scene");
    if (auto a = doc.find("ambient_intensity"); a != doc.end()) {
        if (a->is_number())
            scene->render_settings().ambient_intensity = a->get<double>();
        else
            b.error("/ambient_intensity", "expected a number");
    }
    if (auto sky = doc.find("sky"); sky != doc.end()) {
        if (sky->is_string())
            scene->render_settings().sky.name = sky->get<std::string>();
        else
            b.error("/sky", "expected a material name");
    }
    if (auto m = doc.find("materials"); m != doc.end())
        scene->render_settings().materials =
            read_materials(from_nlohmann(*m), label + ": /materials", errors);
    if (auto t = doc.find("templates"); t != doc.end()) b.objects(*t, "/templates", nullptr, true);
    if (auto o = doc.find("objects"); o != doc.end())
        b.objects(*o, "/objects", nullptr, false);
    else
        b.error("/", "the scene needs an array \"objects\"");
    b.fields();
    if (errors.size() > before) return nullptr;
    return scene;
}

} // namespace engine
