#pragma once
// A loaded scene owns its objects. Objects are built with no hooks running; activate() then runs
// every creation hook of the active objects, then every enable hook.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/assets.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/value.h"

namespace engine {

class World;

// Scene-wide lighting and looks: the ambient intensity, the sky material, the scene's materials.
struct RenderSettings {
    double ambient_intensity = 1.0;
    Material sky;
    MaterialLibrary materials; // this scene's own, over the shared library
};

class Scene {
public:
    Scene(World& world, std::string name, int build_index);
    ~Scene();
    Scene(const Scene&) = delete;
    Scene& operator=(const Scene&) = delete;

    World& world() const { return *world_; }
    const std::string& name() const { return name_; }
    int build_index() const { return build_index_; }
    // True from activate() until unload(): hooks run only then.
    bool running() const { return running_; }

    Object& create_object(std::string name, Object* parent = nullptr);
    // Template objects: never active, copied by instantiate().
    Object& create_template(std::string name);
    Object* templates_root() const { return templates_; }
    // A copy of `original` (and its children) at a position and rotation; references inside
    // the copied tree point into the copy. Hooks run at once when the scene is running.
    Object& instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent = nullptr);
    // A copy of a scene that has never run, as a fresh build of its file would make it: every
    // object and component in the same order, references between them pointing into the copy.
    std::unique_ptr<Scene> copy() const;
    // Whether every component can be copied.
    bool copyable() const;

    // "/A/B/C" from the scene root, or "template:Name/child" for template objects.
    Object* find(std::string_view path) const;
    // How a recording names an object: its path, or where the path is ambiguous (two siblings of
    // one name) the child indices from the roots down; refer() finds it again.
    Value reference(const Object& o) const;
    Object* refer(const Value& reference) const;
    const std::vector<Object*>& roots() const { return roots_; }
    std::size_t object_count() const { return objects_.size(); }

    RenderSettings& render_settings() { return render_; }

    void activate();
    void unload();
    void queue_destroy(Object& o);
    void flush_destroyed();
    // Runs creation and enable/disable transitions for objects whose hierarchy state changed.
    void apply_activation(const std::vector<Object*>& changed);

private:
    Object& adopt(std::unique_ptr<Object> o, Object* parent);
    // `from`'s own settings and components, copied under `parent`; `note(original, copy)` is
    // told each handle.
    template <class Note>
    Object& copy_one(const Object& from, Object* parent, Note&& note, std::vector<Component*>& copies);
    void remove_subtree(Object& root);

    World* world_;
    std::string name_;
    int build_index_;
    bool running_ = false;
    std::vector<std::unique_ptr<Object>> objects_;
    std::vector<Object*> roots_;
    Object* templates_ = nullptr;
    std::vector<Ref<Object>> destroy_queue_;
    RenderSettings render_;
};

} // namespace engine
