/*
 * Turns the JSON text of a scene into a live Scene, or into a list of messages when something in
 * it is wrong. The text becomes a Value tree, which is walked twice: the first pass creates
 * objects and components, the second sets component fields, because a field may refer to an object
 * that comes later in the text. Most problems are added to the caller's list and the walk goes on,
 * so one load can report many of them. Loading from a file may also go through a cache of finished
 * scenes that hands out copies.
 */
#include "platform/scene/scene_loader.h"

#include <algorithm>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <unordered_set>

#include "platform/core/file.h"
#include "platform/core/json_bridge.h"
#include "platform/core/world.h"

namespace engine {

// Returns null just for a null value, which means "no reference"; a path that leads nowhere throws
// instead, so a caller can tell the two apart.
Object* PathResolver::object(const Value& v) const {
    if (v.is_null()) return nullptr;
    if (!v.is_string()) throw FieldError(std::string("expected a path, got ") + v.kind_name());
    std::string_view path = v.as_string();
    // Without a '#', find() gives npos and the whole path stays. "../Door#Animator" becomes
    // "../Door"; whether the object carries that type is not checked here.
    path = path.substr(0, path.find('#')); // "path#Type"
    Object* found = nullptr;
    // The test asks for a whole step, so a name that merely starts with a dot, such as ".hidden",
    // is still looked up from the scene.
    if (path.starts_with("./") || path.starts_with("../") || path == "." || path == "..") {
        found = const_cast<Object*>(&owner_);
        std::string_view rest = path;
        // Walks one step at a time from the owner: "../A/B" goes to the parent, then to its child
        // A, then to B. A step that yields null ends the walk, and the error below reports it.
        while (found && !rest.empty()) {
            auto cut = rest.find('/');
            std::string_view part = rest.substr(0, cut);
            rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
            // Empty parts come from doubled or trailing slashes, so "./A//B/" means the same as
            // "./A/B".
            if (part.empty() || part == ".") continue;
            found = part == ".." ? found->parent() : found->find_child(part);
        }
    } else {
        found = scene_.find(path);
    }
    // The message quotes the value as written, with its "#Type" part, so that it can be searched
    // for in the scene file.
    if (!found) throw FieldError("no object at \"" + v.as_string() + "\"");
    return found;
}

// A null result stands for "enabled", which lives on the component itself and has no FieldInfo. It
// never means "not found", as that case throws.
const FieldInfo* scene_field(const Component& c, const std::string& key) {
    if (key == "enabled") return nullptr;
    const FieldInfo* f = c.type().field(key);
    if (!f) throw FieldError(" has no field \"" + key + "\"");
    // A field needs both a setter and the settable mark; a registered field that lacks either is
    // refused with its own message, so it is not mistaken for a misspelled one.
    if (!f->set || !f->settable) throw FieldError(": field \"" + key + "\" is not set from scene data");
    return f;
}

void set_scene_field(Component& c, const std::string& key, const Value& v, const Resolver& r) {
    const FieldInfo* f = scene_field(c, key);
    if (!f) {
        // Checked by hand because "enabled" bypasses the field setters, which otherwise report a
        // value of the wrong kind.
        if (!v.is_bool()) throw FieldError(": \"enabled\" must be true or false");
        c.set_enabled(v.as_bool());
        return;
    }
    try {
        f->set(c, v, r);
    } catch (const FieldError& e) {
        // The text starts with a comma because the caller puts the type's name in front, giving
        // for example: Door, field "speed" (float): followed by the setter's own message.
        throw FieldError(", field \"" + key + "\" (" + f->type() + "): " + e.what());
    }
}

namespace {

// Where in the file something is: a chain of steps, spelled out only for a message, so that a
// good file never pays for the text of its places.
class Places {
public:
    using Id = std::size_t;
    // An Id is an index into steps_, so it stays valid while the vector grows. A parent is added
    // before its children, so each chain ends at a root.
    Id root(std::string_view key) { return add(kNone, key, 0); }
    Id key(Id parent, std::string_view key) { return add(parent, key, 0); }
    // The empty braces make a string_view whose data() is null, which is how text() tells an index
    // from a key.
    Id index(Id parent, std::size_t i) { return add(parent, {}, i); }
    // Follows the parents from the step up to its root, then writes them in reverse. Root
    // "objects", index 2, key "components", index 0 gives "/objects/2/components/0".
    std::string text(Id id) const {
        std::vector<const Step*> chain;
        for (; id != kNone; id = steps_[id].parent)
            chain.push_back(&steps_[id]);
        std::string out;
        for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
            out += '/';
            // Tests data() rather than empty(), so that a key of zero length would still count as
            // a key.
            if ((*it)->key.data())
                out += (*it)->key;
            else
                out += std::to_string((*it)->index);
        }
        return out;
    }

private:
    static constexpr Id kNone = static_cast<Id>(-1);
    struct Step {
        Id parent;
        // A view, not a copy: the text must outlive this Places. The callers here pass string
        // literals.
        std::string_view key; // null for an index
        std::size_t index;
    };
    Id add(Id parent, std::string_view key, std::size_t i) {
        steps_.push_back({parent, key, i});
        return steps_.size() - 1;
    }
    std::vector<Step> steps_;
};

// A component made in the first pass, whose fields the second pass sets.
struct PendingFields {
    // The component belongs to its object; this pointer and the one to its data have to stay good
    // until Builder::fields() has run.
    Component* component;
    const Value* data;
    Places::Id place;
};

bool one_of(std::string_view key, std::initializer_list<std::string_view> keys) {
    for (auto k : keys)
        if (k == key) return true;
    return false;
}

// Holds the state shared by both passes over one parsed document. Call objects() for each list
// first, then fields() once: pending_ is not emptied, so a second call would set every field
// again. The document must stay alive and unchanged meanwhile, since pointers and views into it
// are kept.
class Builder {
public:
    Builder(Scene& scene, std::string label, std::vector<std::string>& errors)
        : scene_(scene), label_(std::move(label)), errors_(errors) {}

    void error(const std::string& place, const std::string& what) {
        errors_.push_back(label_ + ": " + place + ": " + what);
    }
    void error(Places::Id place, const std::string& what) { error(places_.text(place), what); }
    Places& places() { return places_; }

    // Depth first, in file order, with a stack of its own: how deep the file nests never
    // decides how deep this recursion goes.
    void objects(const Value& list, Places::Id place, Object* parent, bool templates) {
        // One list of objects being walked. `next` is where to resume once the children of the
        // previous entry are done, and `names` holds the names seen in this list.
        struct Level {
            const Value* list;
            Places::Id place;
            Object* parent;
            std::size_t next = 0;
            std::unordered_set<std::string_view> names; // views into the parsed file
        };
        std::vector<Level> stack;
        auto enter = [&](const Value& l, Places::Id at, Object* p) {
            // A list of the wrong kind is reported and not pushed, so the loop carries on with
            // whatever was on the stack, or ends at once for the outermost list.
            if (!l.is_array()) return error(at, "expected an array of objects");
            stack.push_back({&l, at, p, 0, {}});
            stack.back().names.reserve(l.size());
        };
        enter(list, place, parent);
        while (!stack.empty()) {
            Level& level = stack.back();
            if (level.next == level.list->size()) {
                stack.pop_back();
                continue;
            }
            // Advanced before the checks, so that each `continue` below moves on to the next entry
            // instead of meeting the same one again.
            std::size_t i = level.next++;
            Places::Id at = places_.index(level.place, i);
            const Value& o = level.list->items()[i];
            if (!o.is_object()) {
                error(at, "expected an object");
                continue;
            }
            const Value* name = o.find("name");
            // An entry without a usable name is dropped with its components and children, so
            // problems inside it show up only after the name is put right.
            if (!name || !name->is_string() || name->as_string().empty()) {
                error(at, "every object needs a \"name\"");
                continue;
            }
            const std::string& n = name->as_string();
            // PathResolver splits relative paths at '/' and cuts them at '#', so a name holding
            // either could not be written in such a path.
            if (n.find_first_of("/#:") != std::string::npos) {
                error(at, "object name \"" + n + "\" may not contain '/', '#' or ':'");
                continue;
            }
            // The set belongs to one list, so equal names under different parents are fine: A/Door
            // and B/Door can both exist.
            if (!level.names.insert(n).second) {
                error(at, "two objects named \"" + n + "\" side by side: paths would be ambiguous");
                continue;
            }
            // Just the entries of the outermost templates list become templates. Deeper ones are
            // ordinary objects whose parent is the template or something below it.
            bool is_template = templates && stack.size() == 1;
            Object& obj = is_template ? scene_.create_template(n) : scene_.create_object(n, level.parent);
            // Children go on top of the stack and are finished before the next sibling: for A with
            // child C, followed by B, the order of creation is A, C, B.
            if (const Value* children = object(o, at, obj))
                enter(*children, places_.key(at, "children"), &obj); // invalidates `level`
        }
    }

    // Sets what the object's own keys say and makes its components; gives back its children.
    const Value* object(const Value& o, Places::Id at, Object& obj) {
        // One pass over the keys: each known one noted, each other one reported in file order.
        static constexpr std::string_view kKeys[] = {"tag",   "active",     "position", "rotation",
                                                     "scale", "components", "children"};
        // Slot k belongs to kKeys[k], and a key that is absent leaves its slot null.
        const Value* known[std::size(kKeys)] = {};
        for (std::size_t i = 0; i < o.keys().size(); ++i) {
            const std::string& key = o.keys()[i];
            if (key == "name") continue;
            auto k = std::find(std::begin(kKeys), std::end(kKeys), key);
            if (k == std::end(kKeys))
                error(at, "unknown key \"" + key + "\" on object \"" + obj.path() + "\"");
            else
                known[k - std::begin(kKeys)] = &o.items()[i];
        }
        // Names are bound by position and must follow the order of kKeys. A wrong count fails to
        // compile, but two swapped names would compile and read each other's data.
        auto [tag, active, position, rotation, scale, components, children] = known;
        NullResolver none;
        // An absent key leaves the object's own default. A FieldError becomes a message for that
        // key alone, so the remaining keys are still tried.
        auto set = [&](const Value* v, const char* key, auto apply) {
            if (!v) return;
            try {
                apply(*v);
            } catch (const FieldError& e) {
                error(places_.text(at) + "/" + key, e.what());
            }
        };
        set(tag, "tag", [&](const Value& v) {
            // The value is read into a local first, here and in the setters below, so a throw
            // leaves the object as it was.
            std::string t;
            FieldTraits<std::string>::set(t, v, none);
            obj.set_tag(std::move(t));
        });
        set(active, "active", [&](const Value& v) {
            bool b = true;
            FieldTraits<bool>::set(b, v, none);
            obj.set_active(b);
        });
        set(position, "position", [&](const Value& v) {
            Vec3 p;
            FieldTraits<Vec3>::set(p, v, none);
            obj.set_local_position(p);
        });
        set(rotation, "rotation", [&](const Value& v) {
            Quat q;
            FieldTraits<Quat>::set(q, v, none);
            obj.set_local_rotation(q);
        });
        set(scale, "scale", [&](const Value& v) {
            Vec3 s;
            FieldTraits<Vec3>::set(s, v, none);
            obj.set_local_scale(s);
        });
        if (components) {
            Places::Id list = places_.key(at, "components");
            if (!components->is_array()) {
                error(list, "expected an array of components");
            } else {
                for (std::size_t i = 0; i < components->size(); ++i)
                    component(components->items()[i], places_.index(list, i), obj);
            }
        }
        // Handed back instead of walked here, so that nesting uses the stack in objects(). It may
        // be null, and its kind is not checked until `enter` sees it.
        return children;
    }

    // Creates the component and queues its data; apart from the type, none of its keys are looked
    // at before fields(). Each early return reports the entry and adds nothing to the object.
    void component(const Value& c, Places::Id at, Object& obj) {
        if (!c.is_object()) return error(at, "expected a component object");
        const Value* type = c.find("type");
        if (!type || !type->is_string()) return error(at, "every component needs a \"type\"");
        const std::string& t = type->as_string();
        const TypeInfo* info = TypeRegistry::global().find(t);
        if (!info) return error(at, "unknown component type \"" + t + "\"");
        // A type can be registered without a way to make it; scene_json_schema() leaves such types
        // out by the same test.
        if (!info->make) return error(at, "component type \"" + t + "\" cannot be created from scene data");
        Component& comp = obj.add_component(*info);
        pending_.push_back({&comp, &c, at});
    }

    // Second pass, once every object exists: references can point anywhere in the scene.
    void fields() {
        for (auto& p : pending_) {
            // One resolver for each component, because "./" and "../" paths start at the object
            // that carries it.
            PathResolver resolver(scene_, p.component->object());
            for (std::size_t i = 0; i < p.data->keys().size(); ++i) {
                const std::string& key = p.data->keys()[i];
                if (key == "type") continue;
                // The try block surrounds a single key, so one bad field does not hide problems in
                // the others.
                try {
                    set_scene_field(*p.component, key, p.data->items()[i], resolver);
                } catch (const FieldError& e) {
                    // No separator before e.what(): the messages from set_scene_field() bring
                    // their own leading space, comma or colon.
                    error(places_.text(p.place) + "/" + key, "object \"" + p.component->object().path() +
                                                                 "\", " + p.component->type().name +
                                                                 e.what());
                }
            }
        }
    }

private:
    // Serves the object's own keys, such as position and tag, whose values hold no references; the
    // field setters still ask for a resolver.
    struct NullResolver : Resolver {
        Object* object(const Value&) const override { return nullptr; }
    };
    Scene& scene_;
    std::string label_;
    std::vector<std::string>& errors_;
    Places places_;
    std::vector<PendingFields> pending_;
};

} // namespace

// Uses the error_code overloads, so a file that cannot be examined gives false instead of an
// exception. The outputs count only when the result is true.
bool BuiltScenes::stamp(const std::filesystem::path& file, std::uintmax_t& size,
                        std::filesystem::file_time_type& modified) {
    std::error_code ec;
    size = std::filesystem::file_size(file, ec);
    if (ec) return false;
    modified = std::filesystem::last_write_time(file, ec);
    return !ec;
}

// The result stays owned by the cache and is good until keep() replaces that entry. Null covers a
// file that cannot be examined, an unknown path, a changed size or time, and a build made for
// another world.
const Scene* BuiltScenes::find(const std::filesystem::path& file, const World& world) const {
    std::uintmax_t size;
    std::filesystem::file_time_type modified;
    if (!stamp(file, size, modified)) return nullptr;
    // Paths are compared as written, not resolved, so "a/b" and "a/./b" are two entries.
    for (auto& [path, e] : entries_)
        if (path == file)
            return e.size == size && e.modified == modified && &e.scene->world() == &world ? e.scene.get()
                                                                                           : nullptr;
    return nullptr;
}

void BuiltScenes::keep(const std::filesystem::path& file, std::unique_ptr<const Scene> scene) {
    Entry e;
    // If the file cannot be examined there is nothing to compare later, so the scene is dropped
    // instead of kept.
    if (!stamp(file, e.size, e.modified)) return;
    e.scene = std::move(scene);
    for (auto& [path, old] : entries_)
        if (path == file) {
            // Each path has at most one entry; replacing it destroys the older scene, and pointers
            // from find() to that scene end here.
            old = std::move(e);
            return;
        }
    entries_.emplace_back(file, std::move(e));
}

std::unique_ptr<Scene> SceneLoader::load(const std::filesystem::path& file, const std::string& name,
                                         int build_index, std::vector<std::string>& errors) {
    // Name and build index have to match as well, since they were fixed when the kept scene was
    // built. A request with different ones is built anew and, if copyable, replaces the kept
    // scene.
    if (built_)
        if (const Scene* kept = built_->find(file, world_);
            kept && kept->name() == name && kept->build_index() == build_index)
            return kept->copy();
    std::string text;
    try {
        text = read_file(file, kMaxSceneBytes);
    } catch (const FileError& e) {
        errors.push_back(e.what());
        return nullptr;
    }
    auto doc = parse(text, file.string(), errors);
    if (!doc) return nullptr;
    auto scene = build(*doc, file.string(), name, build_index, errors);
    // Returns a null scene after errors, and the scene itself when there is no cache or it cannot
    // be copied. In that last case nothing is kept, and the next load reads the file again.
    if (!scene || !built_ || !scene->copyable()) return scene;
    // Even the first load is a copy, so that every load of the file starts the same way.
    auto copy = scene->copy();
    // The copy has to be taken first, as this call gives the original away.
    built_->keep(file, std::move(scene));
    return copy;
}

std::unique_ptr<Scene> SceneLoader::load_text(std::string_view text, const std::string& label,
                                              const std::string& name, int build_index,
                                              std::vector<std::string>& errors) {
    auto doc = parse(text, label, errors);
    return doc ? build(*doc, label, name, build_index, errors) : nullptr;
}

// A null result comes with at least one message in `errors`. Numbers out of range refuse the whole
// document, even though the parser got through it.
std::unique_ptr<const Value> SceneLoader::parse(std::string_view text, const std::string& label,
                                                std::vector<std::string>& errors) {
    auto doc = std::make_unique<Value>();
    std::vector<JsonProblem> out_of_range;
    try {
        *doc = parse_value(text, &out_of_range);
    } catch (const std::exception& e) {
        errors.push_back(label + ": " + e.what());
        return nullptr;
    }
    // Read as null, such a number would only be reported again as the wrong kind of value.
    for (auto& p : out_of_range)
        errors.push_back(label + ": " + p.place + ": " + p.what);
    if (!out_of_range.empty()) return nullptr;
    return doc;
}

std::unique_ptr<Scene> SceneLoader::build(const Value& doc, const std::string& label, const std::string& name,
                                          int build_index, std::vector<std::string>& errors) {
    // The caller's list may already hold messages from elsewhere, so success is judged by growth,
    // not by emptiness.
    std::size_t before = errors.size();
    if (!doc.is_object()) {
        errors.push_back(label + ": the scene must be a JSON object");
        return nullptr;
    }
    auto scene = std::make_unique<Scene>(world_, name, build_index);
    Builder b(*scene, label, errors);
    for (auto& key : doc.keys())
        if (!one_of(key, {"objects", "templates", "ambient_intensity", "sky", "materials"}))
            b.error("/" + key, "unknown key \"" + key + "\" at the top of the scene");
    if (const Value* a = doc.find("ambient_intensity")) {
        if (a->is_number())
            scene->render_settings().ambient_intensity = a->as_number();
        else
            b.error("/ambient_intensity", "expected a number");
    }
    if (const Value* sky = doc.find("sky")) {
        if (sky->is_string())
            scene->render_settings().sky.name = sky->as_string();
        else
            b.error("/sky", "expected a material name");
    }
    // Writes to `errors` directly instead of through the builder, which is why the label is passed
    // along; its messages still count in the size check at the end.
    if (const Value* m = doc.find("materials"))
        scene->render_settings().materials = read_materials(*m, label + ": /materials", errors);
    // Templates are made before objects whatever their order in the file. "templates" may be left
    // out, while a missing "objects" is an error; an empty array is accepted for both.
    if (const Value* t = doc.find("templates")) b.objects(*t, b.places().root("templates"), nullptr, true);
    if (const Value* o = doc.find("objects"))
        b.objects(*o, b.places().root("objects"), nullptr, false);
    else
        b.error("/", "the scene needs an array \"objects\"");
    // Has to follow both lists, so that a reference from either can reach an object in the other.
    b.fields();
    if (errors.size() > before) return nullptr;
    return scene;
}

} // namespace engine
