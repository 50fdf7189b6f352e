/*
 * Keeps what an object derives from the tree: whether it is active and where it stands in the
 * world. Setters change local values and drop kept poses, and position() and rotation() rebuild
 * them through the parents on demand. A change of activity is first collected down the tree, then
 * handed to the scene, which runs the hooks; before the scene runs, only the object's own flag
 * changes.
 */
#include "platform/core/object.h"

#include "platform/core/scene.h"

namespace engine {

Object::Object(Scene& scene, std::string name) : scene_(&scene), name_(std::move(name)) {}

Object::~Object() {
    if (on_moved_list_) std::erase(*moved_list_, this);
}

void Object::watch_moves(std::vector<Object*>& list) {
    // Watched for good: an ancestor left watched after its collider went costs only a look.
    for (Object* o = this; o && !o->moved_list_; o = o->parent_)
        o->moved_list_ = &list;
}

// The flags are cleared along with the swap, or moved() would not list these objects again. From
// then on the destructor no longer removes them, so out has to be used before any of them is
// destroyed.
void Object::take_moves(std::vector<Object*>& list, std::vector<Object*>& out) {
    out.swap(list);
    list.clear();
    for (auto* o : out)
        o->on_moved_list_ = false;
}

World& Object::world() const {
    return scene_->world();
}

void Object::set_active(bool active) {
    if (active_self_ == active) return;
    active_self_ = active;
    if (!scene_->running()) return; // activate() works the hierarchy out once the scene is built
    std::vector<Object*> changed;
    collect_changed(parent_ ? parent_->active_in_hierarchy_ : true, changed);
    scene_->apply_activation(changed);
}

void Object::collect_changed(bool parent_active, std::vector<Object*>& changed) {
    bool now = parent_active && active_self_;
    if (now == active_in_hierarchy_) return; // nothing below changes either
    active_in_hierarchy_ = now;
    changed.push_back(this);
    for (auto* c : children_)
        c->collect_changed(now, changed);
}

Object& Object::child(std::size_t i) const {
    if (i >= children_.size())
        throw MissingReference("object '" + path() + "' has no child " + std::to_string(i));
    return *children_[i];
}

Object* Object::find_child(std::string_view name) const {
    for (auto* c : children_)
        if (c->name_ == name) return c;
    return nullptr;
}

// A template's path starts below the holder: Door under the template Bus gives
// "template:Bus/Door", the form Scene::find() takes.
std::string Object::path() const {
    if (!parent_) return (this == scene_->templates_root() ? "" : "/") + name_;
    if (parent_ == scene_->templates_root()) return "template:" + name_;
    return parent_->path() + "/" + name_;
}

Vec3 Object::lossy_scale() const {
    Vec3 s = local_scale_;
    for (const Object* p = parent_; p; p = p->parent_)
        s = s * p->local_scale_;
    return s;
}

// Needs a parent; roots return their local values before getting here. An unrotated root parent at
// (10, 0, 0) with scale 2 puts local (1, 0, 0) at (12, 0, 0).
void Object::keep_pose() const {
    if (pose_kept_) return;
    const Object& p = *parent_;
    world_position_ = p.position() + p.rotation() * (p.lossy_scale() * local_position_);
    world_rotation_ = (p.rotation() * local_rotation_).normalized();
    pose_kept_ = true;
    p.pose_kept_ = true; // a root's mark; a parent below a root has just kept its own
}

Vec3 Object::position() const {
    if (!parent_) return local_position_;
    keep_pose();
    return world_position_;
}

Quat Object::rotation() const {
    if (!parent_) return local_rotation_;
    keep_pose();
    return world_rotation_;
}

// Undoes the sum in keep_pose(): under that same parent, world (12, 0, 0) becomes local (1, 0, 0).
// A scale of 0 on an axis cannot be divided out, so that local coordinate becomes 0.
void Object::set_position(Vec3 p) {
    moved();
    if (!parent_) {
        local_position_ = p;
        return;
    }
    Vec3 local = parent_->rotation().conjugate() * (p - parent_->position());
    Vec3 s = parent_->lossy_scale();
    local_position_ = {s.x != 0 ? local.x / s.x : 0, s.y != 0 ? local.y / s.y : 0,
                       s.z != 0 ? local.z / s.z : 0};
}

void Object::set_rotation(Quat q) {
    moved();
    local_rotation_ = parent_ ? (parent_->rotation().conjugate() * q).normalized() : q.normalized();
}

// Takes ownership and attaches before any hook can run. On an object that is not active yet, the
// hooks wait for Scene::apply_activation().
Component& Object::add_component(const TypeInfo& type, std::unique_ptr<Component> c) {
    Component& ref = *c;
    ref.attach(*this, type);
    components_.push_back(std::move(c));
    if (scene_->running() && active_in_hierarchy_) {
        ref.first_active();
        ref.refresh_live();
    }
    return ref;
}

Component* Object::find_component(const TypeInfo& type) const {
    for (auto& c : components_)
        if (c->type().derives(type.slot, *c, type.is_instance)) return c.get();
    return nullptr;
}

void Object::destroy() {
    if (destroy_pending_) return;
    destroy_pending_ = true;
    scene_->queue_destroy(*this);
}

} // namespace engine
