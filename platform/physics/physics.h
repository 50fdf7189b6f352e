#pragma once
// Rigid bodies and box colliders on Bullet. The game writes a body's linear drag (applied each
// fixed step as v *= 1 / (1 + dt * drag)), its kinematic flag (frozen in place while set) and
// frozen rotation. Colliders are solid or triggers; contacts reach the behaviours on both objects.
//
// Who meets whom: a non-kinematic rigid body meets every collider; a kinematic one meets moving
// bodies and triggers. A trigger also meets colliders without a body, while game code moves one
// of them (a scripted vehicle's sensor reaching a hold marker); colliders that stay put never
// meet each other, so a zone resting on the road reports nothing. Colliders of one hierarchy (the
// same object, or one object below the other) never meet, nor do pairs told to ignore each other.
//
// Contacts. After every fixed step each pair that started touching gets one enter, each pair that
// stopped touching one exit: trigger enters, then trigger exits, then collision enters, each pair
// in a fixed order, so a headless run repeats exactly. The hooks go to the live behaviours of each
// collider's object and, when the collider is part of a rigid body on an ancestor, of that body's
// object too. A collider that stops being live (disabled, its object deactivated or destroyed, the
// scene unloaded) leaves its pairs silently: no exit is reported to anyone, and a pair whose
// collider went away during the hooks of a step gets no further hooks. A collider that becomes
// live again inside a zone enters it afresh.
//
// Moving objects: game code may move any object (set_position); its body or colliders follow at
// the next step, keeping the body's velocity. Kinematic bodies and colliders without a body move
// only that way.
#include <cstdint>
#include <optional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

class PhysicsWorld;
namespace physics_detail {
struct BodyState;
struct ColliderState;
} // namespace physics_detail

// The wheels of a raycast vehicle, in the body's own frame (x right, y up, z forward). Each
// suspension hangs straight down from its connection point; at rest length the wheel's centre
// is rest_length below it.
struct WheelSetup {
    Vec3 connection;
    double radius = 0.5;
    bool steered = false;
    bool driven = false;
};

struct VehicleSetup {
    std::vector<WheelSetup> wheels;
    double rest_length = 0.3;
    double stiffness = 20;            // spring rate per unit of the body's mass
    double damping_compression = 0.3; // fractions of critical damping
    double damping_relaxation = 0.5;
    double friction_slip = 10;   // tyre grip
    double roll_influence = 0.1; // how much side forces roll the body (0: none)
};

class RigidBody : public Component {
public:
    RigidBody() = default;
    RigidBody(const RigidBody& o);
    ~RigidBody() override;

    double mass = 1;
    double angular_drag = 0.05; // applied like the linear drag, to the angular velocity
    bool use_gravity = true;

    double drag() const { return drag_; }
    void set_drag(double d) { drag_ = d; }
    bool is_kinematic() const { return kinematic_; }
    // Setting it stops the body where it is; clearing it lets it fall and be pushed again.
    void set_kinematic(bool k);
    bool freeze_rotation() const { return freeze_rotation_; }
    void set_freeze_rotation(bool f);
    // Linear velocity; a kinematic body reads (0, 0, 0) and ignores writes.
    Vec3 velocity() const;
    void set_velocity(Vec3 v);
    Vec3 angular_velocity() const;
    // Applied during the next fixed step only.
    void add_force(Vec3 f);

    // Makes the body a raycast vehicle with these wheels. It stays one while it leaves and
    // rejoins the physics world; a kinematic vehicle's wheels do nothing.
    void set_vehicle(VehicleSetup setup);
    bool is_vehicle() const { return vehicle_.has_value(); }
    // For the next fixed steps: engine force in newtons, shared by the driven wheels (negative
    // drives backwards); brake force in newtons, shared by all wheels; steering angle of the
    // steered wheels in degrees, positive to the right.
    void set_vehicle_controls(double engine_force, double brake_force, double steer_degrees);
    // Velocity along the body's forward axis (+z), metres per second.
    double forward_speed() const;
    std::size_t wheel_count() const { return vehicle_ ? vehicle_->wheels.size() : 0; }
    // Where the physics last put wheel i (false while the body is out of the physics world).
    bool wheel_pose(std::size_t i, Vec3& position, Quat& rotation) const;
    bool wheel_on_ground(std::size_t i) const;

    static void describe(Schema<RigidBody>& s);

protected:
    void on_live_changed(bool live) override;

private:
    friend class PhysicsWorld;
    double drag_ = 0;
    bool kinematic_ = false;
    bool freeze_rotation_ = false;
    Vec3 velocity_, force_;
    std::optional<VehicleSetup> vehicle_;
    double engine_force_ = 0, brake_force_ = 0, steer_degrees_ = 0;
    physics_detail::BodyState* state_ = nullptr; // while in the physics world
};

class Collider : public Component {
public:
    Collider() = default;
    Collider(const Collider& o);
    ~Collider() override;

    // The physics world rebuilds what a write changes before its next step.
    bool is_trigger() const { return is_trigger_; }
    void set_trigger(bool t);
    Vec3 center() const { return center_; } // in the object's own frame
    void set_center(Vec3 c);
    Vec3 size() const { return size_; } // before the object's scale
    void set_size(Vec3 s);

    static void describe(Schema<Collider>& s);

protected:
    void on_live_changed(bool live) override;
    void on_destroyed() override;

private:
    friend class PhysicsWorld;
    void edited();
    bool is_trigger_ = false;
    Vec3 center_;
    Vec3 size_{1, 1, 1};
    std::uint32_t serial_ = 0; // its number in the physics world, given on first use
    physics_detail::ColliderState* state_ = nullptr;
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

    // Contacts between these two colliders are never made nor reported; a pair touching now
    // parts silently.
    void ignore(Collider& a, Collider& b, bool ignore = true);
    bool ignored(Collider& a, Collider& b);

    // What is in the physics world (benchmarks, tests).
    std::size_t body_count() const;
    std::size_t collider_count() const;
    std::size_t touching_pairs() const;

private:
    struct Impl;
    // A body or collider enters the Bullet world when it becomes live and leaves when not.
    template <class C>
    static void live_changed(C& c, bool live);
    Impl* impl_;
    friend class RigidBody;
    friend class Collider;
};

void ignore_collision(Collider& a, Collider& b, bool ignore = true);

} // namespace engine
