#pragma once
// Rigid bodies and box colliders. The game writes a body's linear drag (applied each fixed step
// as v *= 1 / (1 + dt * drag)), its kinematic flag (frozen in place while set) and frozen
// rotation. Colliders are solid or triggers; contacts reach the behaviours on both objects.
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

class PhysicsWorld;

class RigidBody : public Component {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    double mass = 1;
    double angular_drag = 0.05;
    bool use_gravity = true;

    double drag() const { return drag_; }
    void set_drag(double d) { drag_ = d; }
    bool is_kinematic() const { return kinematic_; }
    void set_kinematic(bool k);
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool f);
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;
    void add_force(Vec3 f);

    static void describe(Schema<RigidBody>& s);

protected:
    void on_live_changed(bool live) override;

private:
    friend class PhysicsWorld;
    double drag_ = 0;
    bool kinematic_ = false;
    bool freeze_rotation_ = false;
    Vec3 velocity_, angular_velocity_, force_;
    void* body_ = nullptr; // the physics engine's body while live
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    bool is_trigger = false;
    Vec3 center;
    Vec3 size{1, 1, 1};

    static void describe(Schema<Collider>& s);

protected:
    void on_live_changed(bool live) override;

private:
    friend class PhysicsWorld;
    void* shape_ = nullptr;
};

class BoxCollider : public Collider {
public:
    static void describe(Schema<BoxCollider>& s) { s.inherit<Collider>(); }
};

// A solid contact, as the behaviours of each object see it.
struct Collision {
    Ref<Object> other;
    Ref<Collider> collider; // the other object's collider
    Ref<Collider> own;      // this object's collider
};

class PhysicsWorld : public System {
public:
    explicit PhysicsWorld(World& world);
    ~PhysicsWorld() override;
    void fixed_step(double dt) override;
    void scene_unloading(Scene& scene) override;

    // Contacts between these two colliders are never made nor reported.
    void ignore(Collider& a, Collider& b, bool ignore = true);
    bool ignored(const Collider& a, const Collider& b) const;

private:
    struct Impl;
    World& world_;
    Impl* impl_;
    friend class RigidBody;
    friend class Collider;
};

void ignore_collision(Collider& a, Collider& b, bool ignore = true);

} // namespace engine
