/*
 * Keeps a component's live state in step with its enabled flag, its object's activity and its
 * destruction, and calls the derived class's hooks only on a change.
 */
#include "platform/core/component.h"

#include "platform/core/object.h"
#include "platform/core/scene.h"
#include "platform/core/schema.h"

namespace engine {

World& Component::world() const {
    return object_->world();
}

std::string Component::describe_kind() const {
    return type_ ? type_->name : "component";
}

void Component::set_enabled(bool e) {
    if (enabled_ == e) return;
    enabled_ = e;
    refresh_live();
}

void Component::refresh_live() {
    if (!object_ || !object_->scene().running()) return;
    bool want = enabled_ && !dead_ && object_->active_in_hierarchy();
    if (want == live_) return;
    // Set before the hook, so live() already gives the new state inside it.
    live_ = want;
    on_live_changed(want);
}

void Component::first_active() {
    if (awakened_ || dead_) return;
    awakened_ = true;
    on_first_active();
}

void Component::mark_dead() {
    if (dead_) return;
    // Set first, so that refresh_live turns a live component off, disable hook included, ahead of
    // on_destroyed.
    dead_ = true;
    refresh_live();
    on_destroyed();
}

} // namespace engine
