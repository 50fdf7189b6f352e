// The Bullet world and its fixed step. Each step first brings Bullet up to date with what game
// code changed (sync_own for the colliders of their own, sync_body for each body), then steps
// Bullet, writes the moved bodies back to their objects and reports the contacts.
#include "platform/physics/physics_impl.h"

namespace engine {

// The colliders of their own on `o` and below it, moved in this step.
void PhysicsWorld::Impl::collect_moved(Object& o, std::vector<ColliderState*>& out) {
    const std::size_t collider = cast_slot<Collider>();
    for (auto& c : o.components())
        if (c->type().derives(collider, *c, [](const Component& x) {
                return dynamic_cast<const Collider*>(&x) != nullptr;
            }))
            if (ColliderState* s = static_cast<Collider&>(*c).state_; s && !s->body && s->seen != steps) {
                s->seen = steps;
                out.push_back(s);
            }
    for (auto* ch : o.children())
        if (ch->moves_watched()) collect_moved(*ch, out);
}

// Only what moved (or was moved in the last step) is looked at: resting colliders cost a
// field compare.
void PhysicsWorld::Impl::sync_own() {
    ++steps;
    std::vector<ColliderState*>& rehome = rehome_;
    std::vector<ColliderState*>& check = check_;
    rehome.clear();
    check.clear();
    Object::take_moves(moved, moving);
    for (auto* o : moving)
        collect_moved(*o, check);
    for (auto* s : edited) {
        s->edited = false;
        if (!s->body && s->fields_changed()) rehome.push_back(s); // parts: sync_body looks
    }
    edited.clear();
    std::vector<ColliderState*>& still_awake = still_awake_;
    still_awake.clear();
    for (auto* s : check) {
        Object& o = s->collider->object();
        Vec3 scale = lossy_scale(o);
        if (s->fields_changed(scale)) {
            if (std::find(rehome.begin(), rehome.end(), s) == rehome.end()) rehome.push_back(s);
            continue;
        }
        Vec3 p = o.position();
        Quat q = o.rotation();
        if (p == s->position && q == s->rotation) continue;
        s->position = p;
        s->rotation = q;
        s->awake = true;
        still_awake.push_back(s);
        s->object->setWorldTransform(own_pose(*s));
        s->object->forceActivationState(ACTIVE_TAG); // Bullet brings its bounds up to date
    }
    for (auto* s : awake)
        if (std::find(still_awake.begin(), still_awake.end(), s) == still_awake.end()) {
            s->object->forceActivationState(ISLAND_SLEEPING);
            s->awake = false;
        }
    awake.swap(still_awake);
    // In the order of the list of their own, as they were found before.
    std::sort(rehome.begin(), rehome.end(), [](auto* a, auto* b) { return a->slot < b->slot; });
    for (auto* s : rehome) {
        unhome(*s);
        home(*s);
        if (!s->body) { // a new shape: it meets again what it touches
            s->awake = true;
            s->object->forceActivationState(ACTIVE_TAG);
            awake.push_back(s);
        }
    }
}

void PhysicsWorld::Impl::sync_body(BodyState& b, double dt) {
    RigidBody& rb = *b.rb;
    Object& o = rb.object();
    std::vector<ColliderState*>& rehome = rehome_;
    rehome.clear();
    for (auto* p : b.parts) {
        Object& po = p->collider->object();
        Vec3 scale = lossy_scale(po);
        if (p->collider->is_trigger()) {
            rehome.push_back(p);
        } else if (!b.rebuild) {
            Vec3 pos;
            Quat rot;
            pose_below(po, o, pos, rot);
            b.rebuild = p->fields_changed(scale) || !(pos == p->position) || !(rot == p->rotation);
        }
    }
    for (auto* p : rehome) {
        unhome(*p);
        home(*p);
    }
    if (!b.placed || b.rebuild || b.kinematic != rb.kinematic_ || b.mass != rb.mass) place(b);
    Vec3 pos = o.position();
    Quat rot = o.rotation();
    if (!(pos == b.position) || !(rot == b.rotation)) { // moved by game code: teleport
        b.position = pos;
        b.rotation = rot;
        btTransform t = to_bt(pos, rot);
        b.body->setWorldTransform(t);
        b.body->setInterpolationWorldTransform(t);
        b.pushed = t;
        if (b.vehicle) b.vehicle->resetSuspension();
    }
    b.body->setGravity(rb.use_gravity ? btVector3(0, btScalar(-kGravity), 0) : btVector3(0, 0, 0));
    b.body->setAngularFactor(rb.freeze_rotation_ ? 0 : 1);
    if (rb.freeze_rotation_) b.body->setAngularVelocity(btVector3(0, 0, 0));
    if (b.kinematic) {
        stop(*b.body);
    } else if (!(rb.force_ == Vec3{})) {
        b.body->applyCentralForce(to_bt(rb.force_));
    }
    rb.force_ = {};
    if (rb.vehicle_ && (!b.vehicle || b.vehicle_stale)) make_vehicle(b);
    // The wheels push before the step rather than as Bullet's action after it, so that the
    // velocity read between steps holds no half-applied suspension impulse.
    if (b.vehicle && !b.kinematic) {
        drive(b, dt);
        b.vehicle->updateVehicle(btScalar(dt));
    }
}

void PhysicsWorld::Impl::after_step(BodyState& b, double dt) {
    btRigidBody& body = *b.body;
    if (b.kinematic) return stop(body);
    RigidBody& rb = *b.rb;
    body.setLinearVelocity(body.getLinearVelocity() * btScalar(1 / (1 + dt * std::max(rb.drag_, 0.0))));
    body.setAngularVelocity(body.getAngularVelocity() *
                            btScalar(1 / (1 + dt * std::max(rb.angular_drag, 0.0))));
    const btTransform& t = body.getWorldTransform();
    // A body that did not move keeps the exact pose game code gave it: Bullet keeps poses
    // in single precision (and renormalises rotations each step), and a bus placed at a
    // marker must stand exactly on it. Slow creep adds up against the last pose we wrote.
    if ((t.getOrigin() - b.pushed.getOrigin()).length2() < btScalar(1e-10) &&
        std::abs(t.getRotation().dot(b.pushed.getRotation())) > btScalar(1 - 1e-7))
        return;
    b.pushed = t;
    Object& o = rb.object();
    o.set_position(from_bt(t.getOrigin()));
    o.set_rotation(from_bt(t.getRotation()));
    b.position = o.position();
    b.rotation = o.rotation();
}

void PhysicsWorld::Impl::solid_moved(const btCollisionObject& o) {
    for (auto* b : bodies)
        if (b->raycaster) static_cast<WheelRaycaster&>(*b->raycaster).moved(o);
}

void PhysicsWorld::Impl::step(double dt) {
    if (bodies.empty() && own.empty()) return;
    sync_own();
    for (std::size_t i = 0; i < bodies.size(); ++i)
        sync_body(*bodies[i], dt);
    changing.clear();
    for (auto* b : bodies)
        if (b->placed) changing.push_back(b->body.get());
    for (auto* s : awake)
        changing.push_back(s->object.get());
    std::sort(changing.begin(), changing.end(),
              [](auto* a, auto* b) { return a->getWorldArrayIndex() < b->getWorldArrayIndex(); });
    dynamics.stepSimulation(btScalar(dt), 0, btScalar(dt));
    for (auto* b : bodies)
        after_step(*b, dt);
    contacts();
}

// PhysicsWorld ------------------------------------------------------------------------------

PhysicsWorld::PhysicsWorld(World& world) : impl_(new Impl(world)) {}
PhysicsWorld::~PhysicsWorld() {
    // The scene has gone before the systems, so nothing is left in the Bullet world.
    delete impl_;
}

void PhysicsWorld::fixed_step(double dt) {
    impl_->step(dt);
}

void PhysicsWorld::scene_unloading(Scene&) {
    // Everything leaves with the scene: no exits, no ignored pairs carried over.
    impl_->touching.clear();
    impl_->ignored.clear();
}

std::size_t PhysicsWorld::body_count() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::collider_count() const {
    return impl_->colliders;
}

} // namespace engine
