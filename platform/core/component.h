#pragma once
// A component is attached to one object. It is live while it is enabled, its object is active
// in the hierarchy, and it is not destroyed; engine components react to that through
// on_live_changed (a collider leaves the physics world, a behaviour gets its disable hook).
#include <string>

#include "platform/core/handle.h"

namespace engine {

class Object;
class World;
struct TypeInfo;

class Component : public Entity {
public:
    Component() = default;
    // Copies (of templates) keep the settings, never the attachment or the live state.
    Component(const Component& o) : Entity(o), enabled_(o.enabled_) {}
    Component& operator=(const Component&) = delete;
    ~Component() override = default;

    Object& object() const { return *object_; }
    World& world() const;
    const TypeInfo& type() const { return *type_; }
    std::string describe_kind() const override;

    bool enabled() const { return enabled_; }
    void set_enabled(bool e);
    bool live() const { return live_; }

protected:
    virtual void on_live_changed(bool /*live*/) {}
    // Once, the first time the object is active in the hierarchy (behaviours: creation hook).
    virtual void on_first_active() {}
    // Once, before the component is deleted (behaviours: destroy hook).
    virtual void on_destroyed() {}

private:
    friend class Object;
    friend class Scene;
    void attach(Object& o, const TypeInfo& t) {
        object_ = &o;
        type_ = &t;
    }
    void refresh_live();
    void first_active();
    void mark_dead();

    Object* object_ = nullptr;
    const TypeInfo* type_ = nullptr;
    bool enabled_ = true;
    bool live_ = false;
    bool dead_ = false;
    bool awakened_ = false;
};

} // namespace engine
