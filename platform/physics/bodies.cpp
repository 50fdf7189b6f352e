// Rigid bodies and colliders entering, changing and leaving the Bullet world. A solid collider
// below a rigid body is a part of that body's compound shape; any other collider (a trigger, or
// one with no body above it) has a Bullet object of its own, asleep while it stays put.
#include "platform/physics/physics_impl.h"

#include <functional>

namespace engine {

ENGINE_REGISTER(RigidBody);
ENGINE_REGISTER(Collider);
ENGINE_REGISTER(BoxCollider);

namespace {

// Bullet takes half extents. The sign is dropped because a mirrored scale is negative, and the
// floor of 0.005 gives a flat or zero size some thickness: size 2 at scale -1 gives 1, size 0
// gives 0.005.
std::unique_ptr<btBoxShape> box_shape(Vec3 size, Vec3 scale) {
    auto half = [](double s) { return btScalar(std::max(std::abs(s) / 2, 0.005)); };
    Vec3 s = size * scale;
    return std::make_unique<btBoxShape>(btVector3(half(s.x), half(s.y), half(s.z)));
}

} // namespace

// Colliders ---------------------------------------------------------------------------------

// The live body a solid collider on `o` belongs to: the nearest rigid body at or above it.
BodyState* PhysicsWorld::Impl::owner_body(Object& o) {
    // The search starts at `o` itself and ends at the first rigid body found. If that one is not
    // live its state is null, and a live body higher up is not considered.
    for (Object* p = &o; p; p = p->parent())
        if (auto rb = p->get_component<RigidBody>()) return rb->state_;
    return nullptr;
}

void PhysicsWorld::Impl::add(Collider& c) {
    // A collider has a state exactly while it is in the physics world, so adding it twice does
    // nothing.
    if (c.state_) return;
    serial(c);
    auto* s = new ColliderState;
    s->collider = &c;
    c.state_ = s;
    ++colliders;
    home(*s);
}

void PhysicsWorld::Impl::remove(Collider& c) {
    ColliderState* s = c.state_;
    if (!s) return;
    forget_pairs(c.serial_);
    // The state is about to be deleted, so each list that points at it has to let go first: the
    // queue of edits here, then the body's parts or `own` through unhome.
    if (s->edited) std::erase(edited, s);
    unhome(*s);
    c.state_ = nullptr;
    --colliders;
    delete s;
}

// Decides where a collider lives: a trigger on its own, a solid one with its body if that is live,
// otherwise on its own as well.
void PhysicsWorld::Impl::home(ColliderState& s) {
    if (!s.collider->is_trigger())
        if (BodyState* b = owner_body(s.collider->object())) return join(s, *b);
    make_own(s);
}

void PhysicsWorld::Impl::unhome(ColliderState& s) {
    if (s.body)
        leave(s);
    else
        drop_own(s);
}

// Only signs the collider up; its box is made when rebuild_shape next runs for the body. The
// collider must not be in `own` at this point, since `slot` now counts within the body's parts.
void PhysicsWorld::Impl::join(ColliderState& s, BodyState& b) {
    s.body = &b;
    s.slot = b.parts.size();
    b.parts.push_back(&s);
    b.rebuild = true;
}

void PhysicsWorld::Impl::leave(ColliderState& s) {
    BodyState& b = *s.body;
    // Erasing keeps the parts in order, so the later ones move down and need new slots: when slot
    // 1 of four leaves, 2 and 3 become 1 and 2.
    b.parts.erase(b.parts.begin() + static_cast<std::ptrdiff_t>(s.slot));
    for (std::size_t i = s.slot; i < b.parts.size(); ++i)
        b.parts[i]->slot = i;
    // Out of the Bullet world until its shape is made again: nothing may touch the leaving box.
    unplace(b);
    // The body stays out until place runs again, which sees this flag and builds the shape from
    // the remaining parts.
    b.rebuild = true;
    s.body = nullptr;
    // The old compound holds a plain pointer to this box, so the box may go only after the body
    // has left the world.
    s.shape.reset();
}

void PhysicsWorld::Impl::make_own(ColliderState& s) {
    // Counts separate colliders coming and going, triggers included.
    ++solid_changes;
    Collider& c = *s.collider;
    Object& o = c.object();
    Vec3 scale = lossy_scale(o);
    s.remember(scale, o.position(), o.rotation());
    o.watch_moves(moved);
    s.shape = box_shape(c.size(), scale);
    s.half = s.shape->getHalfExtentsWithMargin();
    s.object = std::make_unique<btCollisionObject>();
    s.object->setCollisionShape(s.shape.get());
    // The pointer leads from a Bullet object back to its state: a ColliderState here, a BodyState
    // on a rigid body. The user index, 0 here and kBodyTag there, sets the two apart, so both must
    // be set together.
    s.object->setUserPointer(&s);
    s.object->setUserIndex(0);
    s.object->setWorldTransform(own_pose(s));
    // A trigger has no contact response: overlaps are still found, but nothing is pushed.
    s.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT |
                                (c.is_trigger() ? btCollisionObject::CF_NO_CONTACT_RESPONSE : 0));
    int group = c.is_trigger() ? kTrigger : kStatic;
    dynamics.addCollisionObject(s.object.get(), group, mask_of(group));
    // Asleep until game code moves it: two resting colliders without a body never meet.
    s.object->forceActivationState(ISLAND_SLEEPING);
    s.awake = false;
    s.slot = own.size();
    own.push_back(&s);
}

void PhysicsWorld::Impl::drop_own(ColliderState& s) {
    ++solid_changes;
    // Must come off the awake list too, or that would keep a pointer to a collider that no longer
    // has a Bullet object.
    if (s.awake) std::erase(awake, &s);
    // Out of the world first, then the object, then the shape: each is still pointed at by the one
    // before.
    dynamics.removeCollisionObject(s.object.get());
    // The last entry fills the gap and takes over its slot, so removal needs no shifting but `own`
    // keeps no order. When `s` is itself the last, it is copied onto itself and popped.
    own[s.slot] = own.back();
    own[s.slot]->slot = s.slot;
    own.pop_back();
    s.object.reset();
    s.shape.reset();
}

// Bodies ------------------------------------------------------------------------------------

void PhysicsWorld::Impl::add(RigidBody& rb) {
    if (rb.state_) return;
    auto* b = new BodyState;
    b->rb = &rb;
    rb.state_ = b;
    b->slot = bodies.size();
    bodies.push_back(b);
    Object& o = rb.object();
    b->position = o.position();
    b->rotation = o.rotation();
    b->shape = std::make_unique<btCompoundShape>(false);
    // Zero mass and an empty compound are placeholders; place fills in the real values when it
    // enters the body into the world.
    btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->shape.get());
    info.m_startWorldTransform = to_bt(b->position, b->rotation);
    b->pushed = info.m_startWorldTransform;
    b->body = std::make_unique<btRigidBody>(info);
    b->body->setUserPointer(b);
    b->body->setUserIndex(kBodyTag);
    // Gravity is set per body; the implicit gyroscopic term costs more than a bus needs.
    b->body->setFlags((b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                      ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
    // A velocity given before the body went live carries over into the simulation; a kinematic
    // body has none.
    if (!rb.kinematic_) b->body->setLinearVelocity(to_bt(rb.velocity_));
    // The solid colliders below it that no nearer body claims join it.
    std::function<void(Object&)> adopt = [&](Object& x) {
        // A rigid body further down keeps its own branch, so the walk turns back there. The
        // starting object is let through, as it carries this very body.
        if (&x != &o && x.get_component<RigidBody>()) return;
        for (auto& c : x.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->state_ && !col->is_trigger())
                if (!col->state_->body) {
                    // The order matters: drop_own reads `slot` as an index into `own`, and join
                    // then overwrites it with one into the body's parts. Colliders that are not
                    // live yet were passed over above and find the body themselves when they are
                    // added.
                    drop_own(*col->state_);
                    join(*col->state_, *b);
                }
        for (auto* ch : x.children())
            adopt(*ch);
    };
    adopt(o);
}

void PhysicsWorld::Impl::remove(RigidBody& rb) {
    BodyState* b = rb.state_;
    if (!b) return;
    unplace(*b);
    // The vehicle refers to the Bullet body, so it goes before the body does.
    b->vehicle.reset();
    // A copy, because leave erases from b->parts while the loop runs.
    auto parts = b->parts;
    for (auto* p : parts) {
        leave(*p);
        make_own(*p); // still live: now a collider of its own
    }
    bodies[b->slot] = bodies.back();
    bodies[b->slot]->slot = b->slot;
    bodies.pop_back();
    rb.state_ = nullptr;
    // With the state gone, velocity() answers from this field; cleared, it reads zero and not a
    // speed from before the simulation.
    rb.velocity_ = {};
    delete b;
}

void PhysicsWorld::Impl::unplace(BodyState& b) {
    // The flag makes repeated calls harmless, so leave and place need not know whether the body is
    // in the world.
    if (b.placed) dynamics.removeRigidBody(b.body.get());
    b.placed = false;
}

// Makes every part's box anew, posed relative to the body's object, and picks the shape that
// Bullet will see. The boxes stay owned by their colliders; the compound only points at them.
void PhysicsWorld::Impl::rebuild_shape(BodyState& b) {
    Object& root = b.rb->object();
    b.shape = std::make_unique<btCompoundShape>(false);
    for (auto* p : b.parts) {
        Vec3 pos;
        Quat rot;
        pose_below(p->collider->object(), root, pos, rot);
        Vec3 scale = lossy_scale(p->collider->object());
        p->remember(scale, pos, rot);
        p->shape = box_shape(p->size, scale);
        p->half = p->shape->getHalfExtentsWithMargin();
        // The centre is in the collider's own units, so it is scaled, then turned, then moved:
        // centre (0, 1, 0) at scale 2, unrotated, with the collider at (1, 0, 0), ends at (1, 2,
        // 0).
        b.shape->addChildShape(to_bt(pos + rot * (scale * p->center), rot), p->shape.get());
    }
    // A lone box centred on the body needs no compound around it, which saves a good part of
    // each of its contacts.
    b.compound =
        !(b.parts.size() == 1 && &b.parts[0]->collider->object() == &root && b.parts[0]->center == Vec3{});
    // The compound is filled even when the lone box stands in for it, because place takes the
    // inertia from it. A body with no parts keeps the empty compound, so parts[0] is read only
    // when it exists.
    b.body->setCollisionShape(b.compound ? static_cast<btCollisionShape*>(b.shape.get())
                                         : b.parts[0]->shape.get());
    b.rebuild = false;
}

// (Re)enters the body into the Bullet world as its flags ask.
void PhysicsWorld::Impl::place(BodyState& b) {
    RigidBody& rb = *b.rb;
    // Bullet sorts a body by its mass, flags and group as it is added, so the body is taken out,
    // changed and entered again.
    unplace(b);
    if (b.rebuild) rebuild_shape(b);
    b.kinematic = rb.kinematic_;
    b.mass = rb.mass;
    // Bullet treats zero mass as immovable. That is right for a kinematic body, but a dynamic one
    // is held at 0.001 or more so that a mass of 0 does not freeze it.
    btScalar m = b.kinematic ? 0 : btScalar(std::max(rb.mass, 1e-3));
    btVector3 inertia(0, 0, 0);
    if (m > 0) {
        // Without colliders there is no shape to work from, so the body turns like a cube of side
        // 1: mass 12 gives 2 about each axis.
        if (b.shape->getNumChildShapes() > 0)
            b.shape->calculateLocalInertia(m, inertia);
        else
            inertia = btVector3(m / 6, m / 6, m / 6); // a unit cube
    }
    b.body->setMassProps(m, inertia);
    b.body->updateInertiaTensor();
    // The kinematic bit is cleared first because the body may have been kinematic the last time it
    // was placed.
    int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    b.body->setCollisionFlags(flags | (b.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
    int group = b.kinematic ? kKinematic : kDynamic;
    dynamics.addRigidBody(b.body.get(), group, mask_of(group));
    // Bullet would otherwise put a body at rest to sleep, and it would then stop answering to
    // forces.
    b.body->forceActivationState(DISABLE_DEACTIVATION);
    b.placed = true;
}

// Needs a setup in vehicle_. The new vehicle holds plain pointers to the Bullet body and the
// raycaster, so the BodyState keeps both alive beside it.
void PhysicsWorld::Impl::make_vehicle(BodyState& b) {
    const VehicleSetup& v = *b.rb->vehicle_;
    b.raycaster = std::make_unique<WheelRaycaster>(*this, *b.body);
    btRaycastVehicle::btVehicleTuning tuning;
    // The setup gives damping as a share of critical damping, which is 2√k here: stiffness 25
    // makes it 10, so a share of 0.3 becomes 3. The max keeps a negative stiffness out of the
    // root.
    double critical = 2 * std::sqrt(std::max(v.stiffness, 0.0));
    tuning.m_suspensionStiffness = btScalar(v.stiffness);
    tuning.m_suspensionCompression = btScalar(v.damping_compression * critical);
    tuning.m_suspensionDamping = btScalar(v.damping_relaxation * critical);
    tuning.m_frictionSlip = btScalar(v.friction_slip);
    tuning.m_maxSuspensionForce = btScalar(1e8); // no cap: a heavy bus must not sink
    b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), b.raycaster.get());
    // The axis numbers for right, up and forward: x, y and z.
    b.vehicle->setCoordinateSystem(0, 1, 2);
    for (auto& w : v.wheels) {
        btWheelInfo& info =
            b.vehicle->addWheel(to_bt(w.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                btScalar(v.rest_length), btScalar(w.radius), tuning, w.steered);
        info.m_rollInfluence = btScalar(v.roll_influence);
    }
    b.vehicle_stale = false;
}

// Hands the controls to the wheels. The vehicle must already be built from the present setup,
// since the wheels are matched by index.
void PhysicsWorld::Impl::drive(BodyState& b, double dt) {
    RigidBody& rb = *b.rb;
    const auto& wheels = rb.vehicle_->wheels;
    int driven =
        static_cast<int>(std::count_if(wheels.begin(), wheels.end(), [](auto& w) { return w.driven; }));
    for (std::size_t i = 0; i < wheels.size(); ++i) {
        int k = static_cast<int>(i);
        // The engine force is split among the driven wheels: 6000 over two gives 3000 each. With
        // none driven the division is never reached.
        b.vehicle->applyEngineForce(wheels[i].driven ? btScalar(rb.engine_force_ / driven) : 0, k);
        // Bullet's brake is the most rolling friction impulse a wheel takes in a step.
        b.vehicle->setBrake(btScalar(std::max(rb.brake_force_, 0.0) * dt / double(wheels.size())), k);
        b.vehicle->setSteeringValue(wheels[i].steered ? btScalar(deg2rad(rb.steer_degrees_)) : 0, k);
    }
}

// RigidBody ------------------------------------------------------------------------------

RigidBody::RigidBody(const RigidBody& o)
    : Component(o), mass(o.mass), angular_drag(o.angular_drag), use_gravity(o.use_gravity), drag_(o.drag_),
      kinematic_(o.kinematic_), freeze_rotation_(o.freeze_rotation_),
      // Out of the physics world the velocity is the one it was given (a scene file's): a copy
      // starts with it. A simulated body's own is its state, not a setting.
      velocity_(o.state_ ? Vec3{} : o.velocity_) {}
RigidBody::~RigidBody() = default;

void RigidBody::set_kinematic(bool k) {
    // Only the setting changes here; Bullet learns of it when place next enters the body.
    kinematic_ = k;
    if (k) velocity_ = {};
}
void RigidBody::set_freeze_rotation(bool f) {
    freeze_rotation_ = f;
}
Vec3 RigidBody::velocity() const {
    if (kinematic_) return {};
    return state_ ? from_bt(state_->body->getLinearVelocity()) : velocity_;
}
void RigidBody::set_velocity(Vec3 v) {
    if (kinematic_) return;
    // Kept for a body that is not live, which starts from it later; once live, velocity() asks
    // Bullet instead.
    velocity_ = v;
    if (state_) state_->body->setLinearVelocity(to_bt(v));
}
Vec3 RigidBody::angular_velocity() const {
    return state_ && !kinematic_ ? from_bt(state_->body->getAngularVelocity()) : Vec3{};
}
void RigidBody::add_force(Vec3 f) {
    // Calls add up; a later force does not replace an earlier one.
    force_ = force_ + f;
}

void RigidBody::set_vehicle(VehicleSetup setup) {
    vehicle_ = std::move(setup);
    // The running vehicle is only marked; make_vehicle builds the new one and clears the mark.
    if (state_) state_->vehicle_stale = true;
}
void RigidBody::set_vehicle_controls(double engine_force, double brake_force, double steer_degrees) {
    // The values hold until the next call, and drive reads them each time it runs.
    engine_force_ = engine_force;
    brake_force_ = brake_force;
    steer_degrees_ = steer_degrees;
}
double RigidBody::forward_speed() const {
    // Only the part along the object's forward axis counts: sideways sliding adds nothing, and
    // reversing gives a negative speed.
    return dot(velocity(), object().rotation() * Vec3{0, 0, 1});
}
bool RigidBody::wheel_pose(std::size_t i, Vec3& position, Quat& rotation) const {
    // Without a live vehicle or such a wheel the answer is false, and position and rotation are
    // left untouched.
    if (!state_ || !state_->vehicle || i >= static_cast<std::size_t>(state_->vehicle->getNumWheels()))
        return false;
    // From the wheel's state alone: asking Bullet to place the wheel would forget its contact.
    const btWheelInfo& w = state_->vehicle->getWheelInfo(static_cast<int>(i));
    const btTransform& chassis = state_->body->getWorldTransform();
    // In chassis space the wheel hangs below its mount by the present suspension length: a mount
    // at height 0.5 with a length of 0.3 puts the centre at 0.2.
    btVector3 centre =
        w.m_chassisConnectionPointCS + w.m_wheelDirectionCS * w.m_raycastInfo.m_suspensionLength;
    position = from_bt(chassis * centre);
    // Steering about the body's up axis, then the roll about the axle.
    rotation = (from_bt(chassis.getRotation()) * Quat::axis_angle({0, 1, 0}, rad2deg(w.m_steering)) *
                Quat::axis_angle({1, 0, 0}, rad2deg(w.m_rotation)))
                   .normalized();
    return true;
}
bool RigidBody::wheel_on_ground(std::size_t i) const {
    if (!state_ || !state_->vehicle || i >= static_cast<std::size_t>(state_->vehicle->getNumWheels()))
        return false;
    return state_->vehicle->getWheelInfo(static_cast<int>(i)).m_raycastInfo.m_isInContact;
}

template <class C>
void PhysicsWorld::live_changed(C& c, bool live) {
    // Bodies and colliders both come through here; the overloads of add and remove tell them
    // apart.
    Impl& impl = *c.world().template system<PhysicsWorld>().impl_;
    if (live)
        impl.add(c);
    else
        impl.remove(c);
}

void RigidBody::on_live_changed(bool live) {
    PhysicsWorld::live_changed(*this, live);
}

void RigidBody::describe(Schema<RigidBody>& s) {
    s.field("mass", &RigidBody::mass);
    s.field("angular_drag", &RigidBody::angular_drag);
    s.field("use_gravity", &RigidBody::use_gravity);
    s.field("drag", &RigidBody::drag, &RigidBody::set_drag);
    s.field("is_kinematic", &RigidBody::is_kinematic, &RigidBody::set_kinematic);
    s.field("freeze_rotation", &RigidBody::freeze_rotation, &RigidBody::set_freeze_rotation);
    s.field("velocity", &RigidBody::velocity, &RigidBody::set_velocity);
    // Has a getter alone, so it can be read by name but not set.
    s.property("angular_velocity", "vec3",
               [](const RigidBody& b) { return FieldTraits<Vec3>::get(b.angular_velocity()); });
}

// Collider -------------------------------------------------------------------------------

Collider::Collider(const Collider& o)
    : Component(o), is_trigger_(o.is_trigger_), center_(o.center_), size_(o.size_) {}
Collider::~Collider() = default;

void Collider::on_live_changed(bool live) {
    PhysicsWorld::live_changed(*this, live);
}

void Collider::on_destroyed() {
    // Serial 0 means the collider was never numbered, so no ignored pair can name it.
    if (serial_ == 0) return;
    if (auto* p = world().find_system<PhysicsWorld>())
        std::erase_if(p->impl_->ignored, [&](std::uint64_t k) {
            // A key packs two serials, one in each 32-bit half, and this collider may be in
            // either, so both are compared.
            return static_cast<std::uint32_t>(k >> 32) == serial_ || static_cast<std::uint32_t>(k) == serial_;
        });
}

void Collider::set_trigger(bool t) {
    is_trigger_ = t;
    // A changed trigger flag can move the collider between a body and a place of its own, so it
    // goes through the same queue as a new size.
    edited();
}
void Collider::set_center(Vec3 c) {
    center_ = c;
    edited();
}
void Collider::set_size(Vec3 s) {
    size_ = s;
    edited();
}
void Collider::edited() {
    // The flag keeps a collider in the queue once however many fields change: set_center followed
    // by set_size leaves one entry. One that is not live needs no entry, as its fields are read
    // when it is added.
    if (!state_ || state_->edited) return;
    state_->edited = true;
    world().system<PhysicsWorld>().impl_->edited.push_back(state_);
}

void Collider::describe(Schema<Collider>& s) {
    s.field("is_trigger", &Collider::is_trigger, &Collider::set_trigger);
    s.field("center", &Collider::center, &Collider::set_center);
    s.field("size", &Collider::size, &Collider::set_size);
}

void ignore_collision(Collider& a, Collider& b, bool ignore) {
    // Goes through the world of `a` alone, so both colliders are expected to share it.
    a.world().system<PhysicsWorld>().ignore(a, b, ignore);
}

} // namespace engine
