#pragma once
// Scene objects: name, exact-text tag, own active flag, parent, ordered children, transform
// (local position, rotation, scale) and components. An object is active in the hierarchy when
// it and all its ancestors are active.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/core/schema.h"

namespace engine {

class Scene;
class World;

class Object : public Entity {
public:
    Object(Scene& scene, std::string name);
    ~Object() override;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
    std::string describe_kind() const override { return "object"; }

    const std::string& name() const { return name_; }
    void set_name(std::string n) { name_ = std::move(n); }
    const std::string& tag() const { return tag_; }
    void set_tag(std::string t) { tag_ = std::move(t); }
    bool compare_tag(std::string_view t) const { return tag_ == t; }

    bool active_self() const { return active_self_; }
    bool active_in_hierarchy() const { return active_in_hierarchy_; }
    // Activation runs creation (first time) and enable hooks at once; deactivation runs the
    // disable hooks and ends the sequences of the behaviours below it.
    void set_active(bool active);

    Object* parent() const { return parent_; }
    const std::vector<Object*>& children() const { return children_; }
    std::size_t child_count() const { return children_.size(); }
    // The i-th child; a missing reference when there is none.
    Object& child(std::size_t i) const;
    Object* find_child(std::string_view name) const;
    // Path from the scene root, "/Level1/Bus".
    std::string path() const;

    // Transform. position()/rotation() are in the world; the local ones are relative to the parent.
    Vec3 local_position() const { return local_position_; }
    Quat local_rotation() const { return local_rotation_; }
    Vec3 local_scale() const { return local_scale_; }
    void set_local_position(Vec3 p) {
        local_position_ = p;
        moved();
    }
    void set_local_rotation(Quat q) {
        local_rotation_ = q.normalized();
        moved();
    }
    void set_local_scale(Vec3 s) {
        local_scale_ = s;
        moved();
    }
    // Who moved, for a system that follows some objects' world poses (the physics, its colliders)
    // without looking at the others: once an object is watched, setting the transform of it or of
    // any ancestor puts that ancestor (or it) on `list`, once until taken. All objects of a world
    // share one list; objects that leave take themselves off it.
    void watch_moves(std::vector<Object*>& list);
    // Whether it or an object below it is watched.
    bool moves_watched() const { return moved_list_ != nullptr; }
    // Empties `list` into `out`; objects moved from now on go on `list` again.
    static void take_moves(std::vector<Object*>& list, std::vector<Object*>& out);
    Vec3 position() const;
    Quat rotation() const;
    void set_position(Vec3 p);
    void set_rotation(Quat q);
    Vec3 euler_angles() const { return rotation().euler_angles(); }
    // The product of the local scales from here up to the root.
    Vec3 lossy_scale() const;

    // Components.
    const std::vector<std::unique_ptr<Component>>& components() const { return components_; }
    template <class T>
    T& add_component() {
        return static_cast<T&>(add_component(TypeRegistry::global().of<T>(), std::make_unique<T>()));
    }
    Component& add_component(const TypeInfo& type, std::unique_ptr<Component> c);
    Component& add_component(const TypeInfo& type) { return add_component(type, type.make()); }
    // The first component of type T on this object (missing when there is none).
    template <class T>
    Ref<T> get_component() const {
        const std::size_t slot = cast_slot<T>();
        for (auto& c : components_)
            if (c->type().derives(slot, *c,
                                  [](const Component& x) { return dynamic_cast<const T*>(&x) != nullptr; }))
                return Ref<T>(static_cast<T*>(c.get()));
        return {};
    }
    // On this object or, depth first, on its active descendants.
    template <class T>
    Ref<T> get_component_in_children() const {
        if (auto r = get_component<T>()) return r;
        for (auto* ch : children_)
            if (ch->active_in_hierarchy())
                if (auto r = ch->get_component_in_children<T>()) return r;
        return {};
    }
    Component* find_component(const TypeInfo& type) const;

    Scene& scene() const { return *scene_; }
    World& world() const;

    // Takes effect at the end of the frame, with the children.
    void destroy();
    bool destroy_pending() const { return destroy_pending_; }

private:
    friend class Scene;
    void collect_changed(bool parent_active, std::vector<Object*>& changed);
    void moved() {
        forget_pose();
        if (moved_list_ && !on_moved_list_) {
            on_moved_list_ = true;
            moved_list_->push_back(this);
        }
    }
    // The world pose is worked out through the parents once and kept until it or an ancestor
    // moves. A kept pose implies kept poses all the way up (a root keeps none of its own, only
    // the mark that a child keeps one), so forgetting stops where nothing below is kept.
    void forget_pose() {
        if (!pose_kept_) return;
        pose_kept_ = false;
        for (auto* c : children_)
            c->forget_pose();
    }
    void keep_pose() const;

    Scene* scene_;
    std::string name_, tag_;
    bool active_self_ = true;
    bool active_in_hierarchy_ = false;
    bool destroy_pending_ = false;
    Object* parent_ = nullptr;
    std::vector<Object*> children_;
    Vec3 local_position_;
    Quat local_rotation_;
    Vec3 local_scale_{1, 1, 1};
    std::vector<Object*>* moved_list_ = nullptr;
    bool on_moved_list_ = false;
    std::vector<std::unique_ptr<Component>> components_;
    mutable bool pose_kept_ = false;
    mutable Vec3 world_position_;
    mutable Quat world_rotation_;
};

template <class T>
Ref<T> Resolver::component(const Value& v) const {
    Object* o = object(v);
    if (!o) return {};
    auto r = o->get_component<T>();
    if (!r) throw FieldError("object '" + o->path() + "' has no " + type_name<T>());
    return r;
}

template <class T>
std::string FieldTraits<Ref<T>>::type() {
    if constexpr (std::is_same_v<T, Object>)
        return "object";
    else
        return type_name<T>();
}

template <class T>
void FieldTraits<Ref<T>>::set(Ref<T>& m, const Value& v, const Resolver& r) {
    if constexpr (std::is_same_v<T, Object>)
        m = Ref<Object>(r.object(v));
    else
        m = r.component<T>(v);
}

} // namespace engine
