#include "platform/physics/physics.h"

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(RigidBody);
ENGINE_REGISTER(Collider);
ENGINE_REGISTER(BoxCollider);

// The physics engine behind these is being brought in; until then bodies keep their state and
// fixed steps do nothing.
struct PhysicsWorld::Impl {};

RigidBody::RigidBody(const RigidBody& o)
    : Component(o), mass(o.mass), angular_drag(o.angular_drag), use_gravity(o.use_gravity), drag_(o.drag_),
      kinematic_(o.kinematic_), freeze_rotation_(o.freeze_rotation_) {}
RigidBody::~RigidBody() = default;
void RigidBody::set_kinematic(bool k) {
    kinematic_ = k;
}
void RigidBody::set_freeze_rotation(bool f) {
    freeze_rotation_ = f;
}
Vec3 RigidBody::velocity() const {
    return velocity_;
}
void RigidBody::set_velocity(Vec3 v) {
    velocity_ = v;
}
Vec3 RigidBody::angular_velocity() const {
    return angular_velocity_;
}
void RigidBody::add_force(Vec3 f) {
    force_ = force_ + f;
}
void RigidBody::on_live_changed(bool) {}

void RigidBody::describe(Schema<RigidBody>& s) {
    s.field("mass", &RigidBody::mass);
    s.field("angular_drag", &RigidBody::angular_drag);
    s.field("use_gravity", &RigidBody::use_gravity);
    s.property(
        "drag", "float", [](const RigidBody& b) { return Value(b.drag()); },
        [](RigidBody& b, const Value& v) {
            if (!v.is_number()) throw FieldError("expected a number");
            b.set_drag(v.as_number());
        });
    s.property(
        "is_kinematic", "bool", [](const RigidBody& b) { return Value(b.is_kinematic()); },
        [](RigidBody& b, const Value& v) {
            if (!v.is_bool()) throw FieldError("expected a boolean");
            b.set_kinematic(v.as_bool());
        });
    s.property(
        "freeze_rotation", "bool", [](const RigidBody& b) { return Value(b.freeze_rotation()); },
        [](RigidBody& b, const Value& v) {
            if (!v.is_bool()) throw FieldError("expected a boolean");
            b.set_freeze_rotation(v.as_bool());
        });
    s.property("velocity", "vec3", [](const RigidBody& b) { return FieldTraits<Vec3>::get(b.velocity()); });
}

Collider::Collider(const Collider& o)
    : Component(o), is_trigger(o.is_trigger), center(o.center), size(o.size) {}
Collider::~Collider() = default;
void Collider::on_live_changed(bool) {}

void Collider::describe(Schema<Collider>& s) {
    s.field("is_trigger", &Collider::is_trigger);
    s.field("center", &Collider::center);
    s.field("size", &Collider::size);
}

void ignore_collision(Collider& a, Collider& b, bool ignore) {
    a.world().system<PhysicsWorld>().ignore(a, b, ignore);
}

PhysicsWorld::PhysicsWorld(World& world) : world_(world), impl_(new Impl) {}
PhysicsWorld::~PhysicsWorld() {
    delete impl_;
}
void PhysicsWorld::fixed_step(double) {}
void PhysicsWorld::scene_unloading(Scene&) {}
void PhysicsWorld::ignore(Collider&, Collider&, bool) {}
bool PhysicsWorld::ignored(const Collider&, const Collider&) const {
    return false;
}

} // namespace engine
