// Trigger and collision pairs: found each step, compared with the last step's, and reported to the
// behaviours of both sides. Also the wheels' ray queries.
#include "platform/physics/physics_impl.h"

namespace engine {

namespace {

// Whether two oriented boxes overlap, by the separating axis test; touching faces do not count.
bool boxes_overlap(const btTransform& ta, const btVector3& ha, const btTransform& tb, const btVector3& hb) {
    const btMatrix3x3& A = ta.getBasis();
    const btMatrix3x3& B = tb.getBasis();
    btVector3 d = tb.getOrigin() - ta.getOrigin();
    btScalar R[3][3], AbsR[3][3], t[3];
    for (int i = 0; i < 3; ++i) {
        t[i] = d.dot(A.getColumn(i));
        for (int j = 0; j < 3; ++j) {
            R[i][j] = A.getColumn(i).dot(B.getColumn(j));
            AbsR[i][j] = std::abs(R[i][j]) + btScalar(1e-6); // parallel edges make a null cross axis
        }
    }
    for (int i = 0; i < 3; ++i)
        if (std::abs(t[i]) >= ha[i] + hb[0] * AbsR[i][0] + hb[1] * AbsR[i][1] + hb[2] * AbsR[i][2])
            return false;
    for (int j = 0; j < 3; ++j)
        if (std::abs(t[0] * R[0][j] + t[1] * R[1][j] + t[2] * R[2][j]) >=
            ha[0] * AbsR[0][j] + ha[1] * AbsR[1][j] + ha[2] * AbsR[2][j] + hb[j])
            return false;
    for (int i = 0; i < 3; ++i) {
        int i1 = (i + 1) % 3, i2 = (i + 2) % 3;
        for (int j = 0; j < 3; ++j) {
            int j1 = (j + 1) % 3, j2 = (j + 2) % 3;
            btScalar ra = ha[i1] * AbsR[i2][j] + ha[i2] * AbsR[i1][j];
            btScalar rb = hb[j1] * AbsR[i][j2] + hb[j2] * AbsR[i][j1];
            if (std::abs(t[i2] * R[i1][j] - t[i1] * R[i2][j]) >= ra + rb) return false;
        }
    }
    return true;
}

// The rigid body object that a collider on `o` reports to besides its own: the nearest object
// at or above `o` with a rigid body, when that body is live.
Object* body_object(Object& o) {
    for (Object* p = &o; p; p = p->parent())
        if (auto rb = p->get_component<RigidBody>()) return rb->live() ? p : nullptr;
    return nullptr;
}

// Where a segment from `from` to `to` first enters a box: the fraction along it and the face's
// normal. A segment that starts inside the box does not hit it.
bool ray_box(const btVector3& from, const btVector3& to, const btTransform& box, const btVector3& half,
             btScalar& fraction, btVector3& normal) {
    btVector3 p = box.invXform(from), d = box.invXform(to) - p;
    btScalar enter = 0, leave = 1, side = 0;
    int axis = -1;
    for (int i = 0; i < 3; ++i) {
        if (std::abs(d[i]) < btScalar(1e-9)) {
            if (std::abs(p[i]) > half[i]) return false;
            continue;
        }
        btScalar a = (-half[i] - p[i]) / d[i], b = (half[i] - p[i]) / d[i];
        if (std::min(a, b) > enter) {
            enter = std::min(a, b);
            axis = i;
            side = d[i] > 0 ? -1 : 1;
        }
        leave = std::min(leave, std::max(a, b));
        if (enter > leave) return false;
    }
    if (axis < 0) return false;
    fraction = enter;
    normal = box.getBasis().getColumn(axis) * side;
    return true;
}

} // namespace

void PhysicsWorld::Impl::drop_unwanted_contacts() {
    for_each_contact([&](btPersistentManifold& m, int j, Collider* a, Collider* b) {
        if (!may_meet(a, b)) m.removeContactPoint(j);
    });
}
// A broadphase pair with a trigger in it, one side of it awake. While neither side moves, what
// was is (contacts() carries such pairs over).
void PhysicsWorld::Impl::trigger_pair(const btCollisionObject& a, const btCollisionObject& b) {
    for_each_box(a, [&](Collider* ca, const btTransform& ta, const btVector3& ha) {
        for_each_box(b, [&](Collider* cb, const btTransform& tb, const btVector3& hb) {
            if (!may_meet(ca, cb) || !boxes_overlap(ta, ha, tb, hb)) return;
            if (ca->serial_ > cb->serial_) std::swap(ca, cb);
            trigger_pairs.push_back({pair_key(ca->serial_, cb->serial_), ca, cb, true});
        });
    });
}
void PhysicsWorld::Impl::forget_pairs(std::uint32_t serial) {
    std::erase_if(touching, [&](const Pair& p) { return p.a->serial_ == serial || p.b->serial_ == serial; });
}

void PhysicsWorld::Impl::contacts() {
    // This step's pairs: the trigger pairs found in it, then the rest. Its list becomes `touching`
    // and the old one, emptied, the next step's.
    std::vector<Pair>& now = trigger_pairs;
    for (auto& p : touching)
        if (p.trigger && resting(*p.a) && resting(*p.b)) now.push_back(p);
    for_each_contact([&](btPersistentManifold&, int, Collider* a, Collider* b) {
        if (a->serial_ > b->serial_) std::swap(a, b);
        now.push_back({pair_key(a->serial_, b->serial_), a, b, false}); // solid: triggers have no points
    });
    auto by_key = [](const Pair& x, const Pair& y) { return x.key < y.key; };
    std::sort(now.begin(), now.end(), by_key);
    now.erase(
        std::unique(now.begin(), now.end(), [](const Pair& x, const Pair& y) { return x.key == y.key; }),
        now.end());
    std::vector<Pair> entered, exited;
    std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(), std::back_inserter(entered),
                        by_key);
    std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(), std::back_inserter(exited),
                        by_key);
    touching.swap(now);
    now.clear();
    if (entered.empty() && exited.empty()) return;
    // Hooks may take colliders away: each event holds handles and checks them before each call.
    struct Event {
        Ref<Collider> a, b;
        Hook hook;
    };
    std::vector<Event> events;
    for (auto& p : entered)
        if (p.trigger) events.push_back({p.a, p.b, Hook::TriggerEnter});
    for (auto& p : exited)
        events.push_back({p.a, p.b, Hook::TriggerExit});
    for (auto& p : entered)
        if (!p.trigger) events.push_back({p.a, p.b, Hook::CollisionEnter});
    for (auto& e : events)
        report(e.a, e.b, e.hook);
}

void PhysicsWorld::Impl::report(const Ref<Collider>& a, const Ref<Collider>& b, Hook hook) {
    if (!live(a) || !live(b)) return;
    static const char* const kinds[] = {"trigger_enter", "trigger_exit", "collision_enter"};
    if (world.trace().on())
        world.trace().record(
            kinds[static_cast<int>(hook)],
            Value::object().set("collider", a->object().path()).set("other", b->object().path()));
    deliver(a, b, hook);
    deliver(b, a, hook);
}

// The hook for `self` about `other`, to the live behaviours of self's object and of the
// rigid body object it belongs to.
void PhysicsWorld::Impl::deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook) {
    if (!live(self) || !live(other)) return;
    Object* targets[2] = {&self->object(), body_object(self->object())};
    if (targets[1] == targets[0]) targets[1] = nullptr;
    for (Object* target : targets) {
        if (!target) continue;
        std::vector<Ref<Behaviour>> receivers;
        for (auto& c : target->components())
            if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->live()) receivers.emplace_back(b);
        for (auto& r : receivers) {
            if (!live(self) || !live(other)) return;
            Behaviour* b = r.get();
            if (!b || !b->live()) continue;
            switch (hook) {
            case Hook::TriggerEnter:
                world.guard([&] { return b->type().name + ".on_trigger_enter"; },
                            [&] { b->on_trigger_enter(*other); });
                break;
            case Hook::TriggerExit:
                world.guard([&] { return b->type().name + ".on_trigger_exit"; },
                            [&] { b->on_trigger_exit(*other); });
                break;
            case Hook::CollisionEnter:
                world.guard([&] { return b->type().name + ".on_collision_enter"; },
                            [&] {
                                b->on_collision_enter(Collision{Ref<Object>(other->object()), other, self});
                            });
                break;
            }
        }
    }
}

void PhysicsWorld::Impl::WheelRaycaster::gather(const btVector3& min, const btVector3& max) {
    // Far enough that a bus at speed keeps its set for a good many steps, near enough that the set
    // stays a handful of boxes.
    const btVector3 pad(8, 8, 8);
    region_min_ = min - pad;
    region_max_ = max + pad;
    gathered_at_ = impl_.solid_changes;
    near_.clear();
    struct Gather : btBroadphaseAabbCallback {
        std::vector<const btCollisionObject*>* out;
        bool process(const btBroadphaseProxy* proxy) override {
            auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
            if (o->getUserIndex() != kBodyTag && (proxy->m_collisionFilterGroup & kStatic)) out->push_back(o);
            return true;
        }
    } g;
    g.out = &near_;
    impl_.broadphase.aabbTest(region_min_, region_max_, g);
}

void* PhysicsWorld::Impl::WheelRaycaster::castRay(const btVector3& from, const btVector3& to,
                                                  btVehicleRaycasterResult& result) {
    btVector3 min = from, max = from;
    min.setMin(to);
    max.setMax(to);
    bool inside = true;
    for (int i = 0; i < 3; ++i)
        inside = inside && region_min_[i] <= min[i] && max[i] <= region_max_[i];
    if (!inside || gathered_at_ != impl_.solid_changes) gather(min, max);

    btScalar best = 2;
    const btCollisionObject* hit = nullptr;
    btVector3 normal;
    auto test = [&](const btCollisionObject& o) {
        for_each_box(o, [&](Collider*, const btTransform& t, const btVector3& h) {
            btScalar f;
            btVector3 n;
            if (ray_box(from, to, t, h, f, n) && f < best) {
                best = f;
                hit = &o;
                normal = n;
            }
        });
    };
    // The broadphase's own test of a ray against a box's bounds (as of now, not as gathered), so
    // that what it passes over, a box the ray only touches at its end say, is passed over here too.
    btVector3 dir = (to - from).normalized(), inverse;
    unsigned int signs[3];
    for (int i = 0; i < 3; ++i) {
        inverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
        signs[i] = inverse[i] < 0;
    }
    btScalar lambda_max = dir.dot(to - from);
    auto cull_and_test = [&](const btCollisionObject& o) {
        const btBroadphaseProxy& p = *o.getBroadphaseHandle();
        btVector3 bounds[2] = {p.m_aabbMin, p.m_aabbMax};
        btScalar tmin;
        if (btRayAabb2(from, inverse, signs, bounds, tmin, 0, lambda_max)) test(o);
    };
    for (const btCollisionObject* o : near_)
        cull_and_test(*o);
    for (BodyState* b : impl_.bodies)
        if (b->placed && b->body.get() != &self_) cull_and_test(*b->body);
    if (!hit) return nullptr;
    result.m_hitPointInWorld = from.lerp(to, best);
    result.m_hitNormalInWorld = normal;
    result.m_distFraction = best;
    const btRigidBody* body = btRigidBody::upcast(hit);
    static btRigidBody& fixed = btTypedConstraint::getFixedBody(); // Bullet's own, made once
    return const_cast<btRigidBody*>(body ? body : &fixed);
}

// Ignored pairs -----------------------------------------------------------------------------

void PhysicsWorld::ignore(Collider& a, Collider& b, bool ignore) {
    std::uint64_t key = pair_key(impl_->serial(a), impl_->serial(b));
    if (!ignore) {
        impl_->ignored.erase(key);
        return;
    }
    impl_->ignored.insert(key);
    std::erase_if(impl_->touching, [&](const Impl::Pair& p) { return p.key == key; });
}

bool PhysicsWorld::ignored(Collider& a, Collider& b) {
    return a.serial_ && b.serial_ && impl_->ignored.count(pair_key(a.serial_, b.serial_)) > 0;
}

std::size_t PhysicsWorld::touching_pairs() const {
    return impl_->touching.size();
}

} // namespace engine
