/*
 * Owns a scene's objects in one flat list and links them into a tree by plain pointers. Changes to
 * the tree follow one path while the scene runs: objects are linked first, collect_changed() lists
 * those whose activity flipped, and apply_activation() runs their hooks. Destruction is queued and
 * carried out later by flush_destroyed(). Copying, of a subtree or of a whole scene that is not
 * running, makes all the copies first and only then redirects the references between them.
 */
#include "platform/core/scene.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "platform/core/world.h"

namespace engine {

Scene::Scene(World& world, std::string name, int build_index)
    : world_(&world), name_(std::move(name)), build_index_(build_index) {}

// Unloading here marks the components dead while all the objects still exist, before the members
// are torn down.
Scene::~Scene() {
    if (running_) unload();
}

// Appends to the list, and a parent has to exist before its child, so parents come first in
// objects_; copy() depends on that order. No hooks run here: the caller starts activation once the
// object is set up.
Object& Scene::adopt(std::unique_ptr<Object> o, Object* parent) {
    Object& ref = *o;
    objects_.push_back(std::move(o));
    ref.parent_ = parent;
    if (parent)
        parent->children_.push_back(&ref);
    else
        roots_.push_back(&ref);
    return ref;
}

Object& Scene::create_object(std::string name, Object* parent) {
    Object& o = adopt(std::make_unique<Object>(*this, std::move(name)), parent);
    if (running_) {
        std::vector<Object*> changed;
        o.collect_changed(parent ? parent->active_in_hierarchy() : true, changed);
        apply_activation(changed);
    }
    return o;
}

Object& Scene::create_template(std::string name) {
    if (!templates_) {
        // An inactive holder that is not a root: nothing under it is ever active.
        auto holder = std::make_unique<Object>(*this, "#templates");
        holder->active_self_ = false;
        templates_ = holder.get();
        objects_.push_back(std::move(holder));
    }
    return adopt(std::make_unique<Object>(*this, std::move(name)), templates_);
}

// Empty parts are skipped, so "A//B/" leads to the same object as "A/B". An empty rest returns the
// starting object, and a missing part ends the walk with null.
static Object* walk(Object* from, std::string_view rest) {
    while (from && !rest.empty()) {
        auto cut = rest.find('/');
        std::string_view part = rest.substr(0, cut);
        rest = cut == std::string_view::npos ? std::string_view{} : rest.substr(cut + 1);
        if (part.empty()) continue;
        from = from->find_child(part);
    }
    return from;
}

// The first root with a matching name decides the result: if the rest of the path fails below it,
// later roots of the same name are not tried. An empty path, or one of slashes only, finds
// nothing.
Object* Scene::find(std::string_view path) const {
    constexpr std::string_view kTemplate = "template:";
    if (path.substr(0, kTemplate.size()) == kTemplate) {
        if (!templates_) return nullptr;
        return walk(templates_, path.substr(kTemplate.size()));
    }
    while (!path.empty() && path.front() == '/')
        path.remove_prefix(1);
    if (path.empty()) return nullptr;
    auto cut = path.find('/');
    std::string_view first = path.substr(0, cut);
    for (auto* r : roots_)
        if (r->name() == first)
            return walk(r, cut == std::string_view::npos ? std::string_view{} : path.substr(cut + 1));
    return nullptr;
}

// The path is used only if looking it up leads back to this very object. With two roots named Bus,
// "/Bus" finds the first, so the second is written as [1] and its first child as [1, 0]. The
// template holder is not among the roots, so objects below it fall back to their path.
Value Scene::reference(const Object& o) const {
    std::string path = o.path();
    if (find(path) == &o) return path;
    std::vector<Value> steps;
    for (const Object* at = &o; at; at = at->parent()) {
        const auto& siblings = at->parent() ? at->parent()->children() : roots_;
        auto it = std::find(siblings.begin(), siblings.end(), at);
        if (it == siblings.end()) return path; // a template's object: by path
        steps.insert(steps.begin(), Value(static_cast<std::int64_t>(it - siblings.begin())));
    }
    return Value::array(std::move(steps));
}

// Each index is checked against its own level before use, so a recording that does not fit this
// tree gives null. An empty array gives null as well.
Object* Scene::refer(const Value& ref) const {
    if (ref.is_string()) return find(ref.as_string());
    if (!ref.is_array()) return nullptr;
    const std::vector<Object*>* level = &roots_;
    Object* o = nullptr;
    for (const Value& step : ref.items()) {
        if (!step.is_int() || step.as_int() < 0 || static_cast<std::size_t>(step.as_int()) >= level->size())
            return nullptr;
        o = (*level)[static_cast<std::size_t>(step.as_int())];
        level = &o->children();
    }
    return o;
}

void Scene::apply_activation(const std::vector<Object*>& changed) {
    if (!running_) return;
    // Every creation hook first, then the enable and disable hooks. Hooks may change the
    // hierarchy again; refresh_live() always looks at the state as it is now.
    for (auto* o : changed)
        if (o->active_in_hierarchy())
            for (std::size_t i = 0; i < o->components_.size(); ++i)
                o->components_[i]->first_active();
    // Objects that were switched off are visited too, so that their disable hooks run. Components
    // are reached by index because a hook may add one, which can reallocate the vector under an
    // iterator.
    for (auto* o : changed)
        for (std::size_t i = 0; i < o->components_.size(); ++i)
            o->components_[i]->refresh_live();
}

void Scene::activate() {
    if (running_) return;
    // Set before any hook runs: apply_activation() does nothing in a scene that is not running,
    // and objects created by a hook must take the running path.
    running_ = true;
    std::vector<Object*> changed;
    changed.reserve(objects_.size());
    auto roots = roots_;
    for (auto* r : roots)
        r->collect_changed(true, changed);
    apply_activation(changed);
}

// Components are marked dead while running() is still true. The objects themselves stay allocated
// until the scene is destroyed.
void Scene::unload() {
    if (!running_) return;
    for (auto& o : objects_)
        for (std::size_t i = 0; i < o->components_.size(); ++i)
            o->components_[i]->mark_dead();
    running_ = false;
}

// Queued as a Ref and not as a pointer: when a parent and its child are both queued, removing the
// parent takes the child along, and the child's entry must then resolve to null.
void Scene::queue_destroy(Object& o) {
    destroy_queue_.push_back(Ref<Object>(o));
}

void Scene::flush_destroyed() {
    // Destroy hooks may destroy more; those go in the same pass.
    for (std::size_t i = 0; i < destroy_queue_.size(); ++i)
        if (Object* o = destroy_queue_[i].get()) remove_subtree(*o);
    destroy_queue_.clear();
}

// Cuts the subtree out of the tree, lists it from the top down, marks all its components dead, and
// frees the objects last. Freeing earlier would leave a hook with dangling parent or child
// pointers.
void Scene::remove_subtree(Object& root) {
    auto& from = root.parent_ ? root.parent_->children_ : roots_;
    from.erase(std::remove(from.begin(), from.end(), &root), from.end());
    root.parent_ = nullptr;
    root.forget_pose();
    std::vector<Object*> doomed{&root};
    // The list grows while it is walked, hence the index: each pass appends the children of one
    // entry until no entry has any left.
    for (std::size_t i = 0; i < doomed.size(); ++i)
        for (auto* c : doomed[i]->children_)
            doomed.push_back(c);
    for (auto* o : doomed) {
        o->active_in_hierarchy_ = false;
        for (std::size_t i = 0; i < o->components_.size(); ++i)
            o->components_[i]->mark_dead();
    }
    std::unordered_map<Object*, bool> gone;
    for (auto* o : doomed)
        gone[o] = true;
    std::erase_if(objects_, [&](const std::unique_ptr<Object>& p) { return gone.count(p.get()) > 0; });
}

// Children are left to the caller. The copy starts inactive in the hierarchy whatever the
// original's state, so a later collect_changed() sees it as newly activated and its creation hooks
// run. Objects and components are both noted, since a field may refer to either.
template <class Note>
Object& Scene::copy_one(const Object& from, Object* parent, Note&& note, std::vector<Component*>& copies) {
    Object& o = adopt(std::make_unique<Object>(*this, from.name_), parent);
    o.tag_ = from.tag_;
    o.active_self_ = from.active_self_;
    o.local_position_ = from.local_position_;
    o.local_rotation_ = from.local_rotation_;
    o.local_scale_ = from.local_scale_;
    note(from.handle(), o.handle());
    o.children_.reserve(from.children_.size());
    o.components_.reserve(from.components_.size());
    for (auto& c : from.components_) {
        if (!c->type().clone) throw std::logic_error(c->type().name + " cannot be copied");
        auto dup = c->type().clone(*c);
        Component& added = *dup;
        added.attach(o, c->type());
        o.components_.push_back(std::move(dup));
        note(c->handle(), added.handle());
        copies.push_back(&added);
    }
    return o;
}

// Must wait until every copy is made, because a field may refer to an object that is copied after
// its owner.
static void remap_fields(const std::vector<Component*>& copies, const HandleMap& remap) {
    for (auto* c : copies)
        for (auto& f : c->type().fields)
            if (f.remap) f.remap(*c, remap);
}

// Copies depth first, places the root, redirects the references, and only then lets hooks run, so
// no hook sees a half-linked copy. The position and rotation given are in the world and replace
// the original's; its local scale is kept.
Object& Scene::instantiate(const Object& original, Vec3 position, Quat rotation, Object* parent) {
    std::unordered_map<std::uint32_t, Handle> map; // slot of an original -> handle of its copy
    auto note = [&](Handle from, Handle to) { map[from.slot] = to; };
    std::vector<Component*> copies;
    std::function<Object&(const Object&, Object*)> copy = [&](const Object& from,
                                                              Object* to_parent) -> Object& {
        Object& o = copy_one(from, to_parent, note, copies);
        for (auto* ch : from.children_)
            copy(*ch, &o);
        return o;
    };
    Object& root = copy(original, parent);
    root.set_position(position);
    root.set_rotation(rotation);
    // If the original's child has slot 7 and its copy slot 42, a handle to 7 becomes the handle to
    // 42, while a handle to something outside the tree is kept. The map is keyed by slot alone, so
    // the lookup keeps a stale handle from being taken for a newer entity in the same slot.
    HandleMap remap = [&](Handle h) {
        auto it = map.find(h.slot);
        return it != map.end() && Entity::lookup(h) ? it->second : h;
    };
    remap_fields(copies, remap);
    if (running_) {
        std::vector<Object*> changed;
        root.collect_changed(parent ? parent->active_in_hierarchy() : true, changed);
        apply_activation(changed);
    }
    return root;
}

bool Scene::copyable() const {
    for (auto& o : objects_)
        for (auto& c : o->components_)
            if (!c->type().clone) return false;
    return true;
}

std::unique_ptr<Scene> Scene::copy() const {
    if (running_)
        throw std::logic_error("scene \"" + name_ + "\" is running: only a scene that never ran is copied");
    auto out = std::make_unique<Scene>(*world_, name_, build_index_);
    out->render_ = render_;
    out->objects_.reserve(objects_.size());
    out->roots_.reserve(roots_.size());
    // By slot, from the lowest of the originals: a scene's entities are made together, so their
    // slots lie close.
    std::uint32_t low = std::numeric_limits<std::uint32_t>::max(), high = 0;
    for (auto& o : objects_) {
        low = std::min(low, o->handle().slot);
        high = std::max(high, o->handle().slot);
        for (auto& c : o->components_) {
            low = std::min(low, c->handle().slot);
            high = std::max(high, c->handle().slot);
        }
    }
    // A flat table in place of a hash map: originals in slots 40 to 47 need 8 entries, and slot 43
    // is found at index 3. An entry whose slot is still 0 has no copy.
    std::vector<Handle> map(objects_.empty() ? 0 : high - low + 1);
    auto note = [&](Handle from, Handle to) { map[from.slot - low] = to; };
    auto mapped = [&](Handle h) {
        return h.slot >= low && h.slot <= high && map[h.slot - low].slot && Entity::lookup(h)
                   ? map[h.slot - low]
                   : h;
    };
    std::vector<Component*> copies;
    // Parents come before their children in the list: a copy's parent is always made already.
    for (auto& from : objects_) {
        // The holder is built by hand because adopt() would make it a root, and activate() would
        // then reach the templates.
        if (from.get() == templates_) {
            auto holder = std::make_unique<Object>(*out, from->name_);
            holder->active_self_ = false;
            note(from->handle(), holder->handle());
            out->templates_ = holder.get();
            out->objects_.push_back(std::move(holder));
            continue;
        }
        Object* parent = nullptr;
        if (from->parent_) {
            // If the parent has no copy yet, mapped() hands back the original's handle; that
            // object belongs to this scene and not to the copy, which the check below catches.
            parent = static_cast<Object*>(Entity::lookup(mapped(from->parent_->handle())));
            if (!parent || &parent->scene() != out.get())
                throw std::logic_error("an object listed before its parent");
        }
        out->copy_one(*from, parent, note, copies);
    }
    remap_fields(copies, mapped);
    return out;
}

} // namespace engine
