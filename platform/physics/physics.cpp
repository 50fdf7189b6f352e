#include "platform/physics/physics.h"

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <unordered_set>

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(RigidBody);
ENGINE_REGISTER(Collider);
ENGINE_REGISTER(BoxCollider);

namespace {

// Collision filter groups. A trigger may meet everything; solid colliders without a moving body
// meet only moving bodies and triggers. Colliders without a body sleep while they stay put, and
// Bullet never pairs two sleepers.
enum Group : int { kDynamic = 1, kKinematic = 2, kStatic = 4, kTrigger = 8 };
constexpr int kAllGroups = kDynamic | kKinematic | kStatic | kTrigger;
int mask_of(int group) {
    return group == kDynamic || group == kTrigger ? kAllGroups : kDynamic | kTrigger;
}

constexpr int kBodyTag = 1; // user index of a body's Bullet object; a collider's own object has 0
constexpr double kGravity = 9.81;

btVector3 to_bt(Vec3 v) {
    return {btScalar(v.x), btScalar(v.y), btScalar(v.z)};
}
Vec3 from_bt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
btQuaternion to_bt(Quat q) {
    return {btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w)};
}
Quat from_bt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
btTransform to_bt(Vec3 p, Quat q) {
    return btTransform(to_bt(q), to_bt(p));
}

Vec3 lossy_scale(const Object& o) {
    Vec3 s = o.lossy_scale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// One object is the other or lies below it.
bool same_hierarchy(const Object& a, const Object& b) {
    for (const Object* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const Object* p = b.parent(); p; p = p->parent())
        if (p == &a) return true;
    return false;
}

std::unique_ptr<btBoxShape> box_shape(Vec3 size, Vec3 scale) {
    auto half = [](double s) { return btScalar(std::max(std::abs(s) / 2, 0.005)); };
    Vec3 s = size * scale;
    return std::make_unique<btBoxShape>(btVector3(half(s.x), half(s.y), half(s.z)));
}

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

// A collider's pose relative to the rigid body object `root` above it, from the local transforms
// alone, so that a moving body never makes it look changed.
void pose_below(const Object& o, const Object& root, Vec3& pos, Quat& rot) {
    if (&o == &root) {
        pos = {};
        rot = {};
        return;
    }
    const Object& p = *o.parent();
    Vec3 pp;
    Quat pr;
    pose_below(p, root, pp, pr);
    pos = pp + pr * (p.local_scale() * o.local_position());
    rot = (pr * o.local_rotation()).normalized();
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

namespace physics_detail {

struct BodyState;

struct ColliderState {
    Collider* collider = nullptr;
    BodyState* body = nullptr; // a part of this body's shape; otherwise it has an object of its own
    std::size_t slot = 0;      // index among the body's parts, or among the colliders of their own
    std::unique_ptr<btBoxShape> shape;
    std::unique_ptr<btCollisionObject> object;
    // What the shape and the pose were made from (the pose relative to the body for parts).
    bool trigger = false;
    bool awake = false;  // moved by game code in the last step
    bool edited = false; // its fields were written since the last step
    Vec3 center, size, scale, position;
    Quat rotation;
    std::uint64_t seen = 0; // the step it was last looked at as moved

    bool fields_changed(Vec3 now_scale) const { return fields_changed() || !(now_scale == scale); }
    bool fields_changed() const {
        return collider->is_trigger() != trigger || !(collider->center() == center) ||
               !(collider->size() == size);
    }
    void remember(Vec3 s, Vec3 p, Quat q) {
        trigger = collider->is_trigger();
        center = collider->center();
        size = collider->size();
        scale = s;
        position = p;
        rotation = q;
    }
};

struct BodyState {
    RigidBody* rb = nullptr;
    std::size_t slot = 0;
    std::unique_ptr<btCompoundShape> shape;
    std::unique_ptr<btRigidBody> body;
    std::vector<ColliderState*> parts; // the compound's children, in order
    bool compound = true;              // false: the body's shape is its one part's box
    bool rebuild = true;               // parts changed: the shape is made again before the next step
    bool placed = false;               // in the Bullet world
    bool kinematic = false;            // as placed
    double mass = 0;                   // as placed
    Vec3 position;                     // the object's pose as the physics last saw it
    Quat rotation;
    btTransform pushed; // Bullet's pose as we last set or read it
    std::unique_ptr<btVehicleRaycaster> raycaster;
    std::unique_ptr<btRaycastVehicle> vehicle;
    bool vehicle_stale = false; // the setup changed
};

} // namespace physics_detail

using physics_detail::BodyState;
using physics_detail::ColliderState;

struct PhysicsWorld::Impl {
    // Bullet walks every collision object several times a step; most of ours are colliders of
    // their own at rest, static and asleep, which each walk leaves as it found them. These walk
    // only what can change in the step: the bodies and the colliders moved in it (`changing`, in
    // Bullet's order), and do to each exactly what Bullet's walks do.
    struct Islands : btSimulationIslandManager {
        const std::vector<btCollisionObject*>& changing;
        explicit Islands(const std::vector<btCollisionObject*>& c) : changing(c) {}
        void updateActivationState(btCollisionWorld* world, btDispatcher* dispatcher) override {
            int index = 0;
            for (auto* o : changing) {
                if (!o->isStaticOrKinematicObject()) o->setIslandTag(index++);
                o->setCompanionId(-1);
                o->setHitFraction(1);
            }
            initUnionFind(index);
            findUnions(dispatcher, world);
        }
        void storeIslandActivationState(btCollisionWorld*) override {
            int index = 0;
            for (auto* o : changing)
                if (!o->isStaticOrKinematicObject()) {
                    o->setIslandTag(getUnionFind().find(index));
                    getUnionFind().getElement(index).m_sz = o->getWorldArrayIndex();
                    o->setCompanionId(-1);
                    ++index;
                } else {
                    o->setIslandTag(-1);
                    o->setCompanionId(-2);
                }
        }
    };

    // Also drops the contact points of pairs that must not meet before the solver sees them, so
    // that ignored pairs neither push nor report.
    class Dynamics : public btDiscreteDynamicsWorld {
    public:
        Dynamics(Impl& impl)
            : btDiscreteDynamicsWorld(&impl.dispatcher, &impl.broadphase, &impl.solver, &impl.config),
              impl_(impl), islands_(impl.changing) {
            m_islandManager->~btSimulationIslandManager();
            btAlignedFree(m_islandManager);
            m_islandManager = &islands_;
            m_ownsIslandManager = false;
        }
        void performDiscreteCollisionDetection() override {
            btDiscreteDynamicsWorld::performDiscreteCollisionDetection();
            impl_.drop_unwanted_contacts();
        }
        void updateAabbs() override {
            for (auto* o : impl_.changing)
                if (o->isActive()) updateSingleAabb(o);
        }
        void saveKinematicState(btScalar dt) override {
            for (auto* o : impl_.changing)
                if (auto* b = btRigidBody::upcast(o); b && b->getActivationState() != ISLAND_SLEEPING)
                    if (b->isKinematicObject()) b->saveKinematicState(dt);
        }

    private:
        Impl& impl_;
        Islands islands_;
    };

    // Pairs with a trigger need only know whether they overlap: an exact box test instead of
    // Bullet's contact points, which also keeps them out of the solver.
    class Dispatcher : public btCollisionDispatcher {
    public:
        Dispatcher(Impl& impl) : btCollisionDispatcher(&impl.config), impl_(impl) { setNearCallback(&near); }

    private:
        static void near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
            auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (a->hasContactResponse() && b->hasContactResponse()) return defaultNearCallback(pair, d, info);
            // The broadphase pairs on padded bounds; the true bounds rule most pairs out.
            if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax,
                                      pair.m_pProxy1->m_aabbMin, pair.m_pProxy1->m_aabbMax))
                return;
            static_cast<Dispatcher&>(d).impl_.trigger_pair(*a, *b);
        }
        Impl& impl_;
    };

    struct Pair {
        std::uint64_t key;
        Collider* a; // the lower serial
        Collider* b;
        bool trigger;
    };
    enum class Hook { TriggerEnter, TriggerExit, CollisionEnter };

    World& world;
    btDefaultCollisionConfiguration config;
    Dispatcher dispatcher{*this};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    std::vector<btCollisionObject*> changing; // see Islands
    Dynamics dynamics{*this};
    std::vector<BodyState*> bodies;
    std::vector<ColliderState*> own;    // colliders with a Bullet object of their own
    std::vector<ColliderState*> awake;  // those of them moved in the last step
    std::vector<ColliderState*> edited; // colliders whose fields were written since the last step
    std::vector<Object*> moved;         // the objects above or with colliders of their own, moved
    std::vector<Object*> moving;        // since the last step
    std::uint64_t steps = 0;
    std::size_t colliders = 0;
    std::vector<Pair> touching;      // sorted by key
    std::vector<Pair> trigger_pairs; // overlapping in this step
    std::unordered_set<std::uint64_t> ignored;
    std::uint32_t next_serial = 1;

    explicit Impl(World& w) : world(w) {
        dynamics.setGravity(btVector3(0, btScalar(-kGravity), 0));
        // Static colliders are kept asleep; their bounds are updated when they are moved.
        dynamics.setForceUpdateAllAabbs(false);
        // Fatter leaves along the motion: a vehicle moved every step is not reinserted every step.
        broadphase.m_prediction = 1;
    }

    std::uint32_t serial(Collider& c) {
        if (c.serial_ == 0) c.serial_ = next_serial++;
        return c.serial_;
    }

    static Collider* collider_of(const btCollisionObject* o, int child) {
        if (o->getUserIndex() == kBodyTag) {
            auto* b = static_cast<BodyState*>(o->getUserPointer());
            if (!b->compound) return b->parts.size() == 1 ? b->parts[0]->collider : nullptr;
            return child >= 0 && static_cast<std::size_t>(child) < b->parts.size()
                       ? b->parts[static_cast<std::size_t>(child)]->collider
                       : nullptr;
        }
        return static_cast<ColliderState*>(o->getUserPointer())->collider;
    }

    bool may_meet(Collider* a, Collider* b) const {
        return a && b && a != b && !(ignored.size() && ignored.count(pair_key(a->serial_, b->serial_))) &&
               !same_hierarchy(a->object(), b->object());
    }

    template <class F>
    void for_each_contact(F&& f) {
        for (int i = 0, n = dispatcher.getNumManifolds(); i < n; ++i) {
            btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
            for (int j = m->getNumContacts() - 1; j >= 0; --j) {
                const btManifoldPoint& p = m->getContactPoint(j);
                f(*m, j, collider_of(m->getBody0(), p.m_index0), collider_of(m->getBody1(), p.m_index1));
            }
        }
    }

    void drop_unwanted_contacts() {
        for_each_contact([&](btPersistentManifold& m, int j, Collider* a, Collider* b) {
            if (!may_meet(a, b)) m.removeContactPoint(j);
        });
    }

    // Each box of a Bullet object, with its collider and its place in the world.
    template <class F>
    static void for_each_box(const btCollisionObject& o, F&& f) {
        if (o.getUserIndex() != kBodyTag) {
            auto* s = static_cast<const ColliderState*>(o.getUserPointer());
            return f(s->collider, o.getWorldTransform(), s->shape->getHalfExtentsWithMargin());
        }
        auto* b = static_cast<const BodyState*>(o.getUserPointer());
        if (!b->compound) {
            if (b->parts.size() == 1)
                f(b->parts[0]->collider, o.getWorldTransform(),
                  b->parts[0]->shape->getHalfExtentsWithMargin());
            return;
        }
        for (int i = 0; i < b->shape->getNumChildShapes() && i < static_cast<int>(b->parts.size()); ++i)
            f(b->parts[static_cast<std::size_t>(i)]->collider,
              o.getWorldTransform() * b->shape->getChildTransform(i),
              static_cast<const btBoxShape*>(b->shape->getChildShape(i))->getHalfExtentsWithMargin());
    }

    // A broadphase pair with a trigger in it. While neither side moves, what was is (contacts()
    // carries such pairs over).
    void trigger_pair(const btCollisionObject& a, const btCollisionObject& b) {
        if (!a.isActive() && !b.isActive()) return;
        for_each_box(a, [&](Collider* ca, const btTransform& ta, const btVector3& ha) {
            for_each_box(b, [&](Collider* cb, const btTransform& tb, const btVector3& hb) {
                if (!may_meet(ca, cb) || !boxes_overlap(ta, ha, tb, hb)) return;
                if (ca->serial_ > cb->serial_) std::swap(ca, cb);
                trigger_pairs.push_back({pair_key(ca->serial_, cb->serial_), ca, cb, true});
            });
        });
    }

    static bool resting(const Collider& c) { return c.state_ && !c.state_->body && !c.state_->awake; }

    // Wheel rays hit solid boxes only, never the vehicle itself: an exact ray-box test on what the
    // broadphase finds. The vehicle's friction needs a rigid body under each wheel: static ground
    // stands in as Bullet's fixed body.
    class WheelRaycaster : public btVehicleRaycaster {
    public:
        WheelRaycaster(btBroadphaseInterface& broadphase, const btCollisionObject& self)
            : broadphase_(broadphase), self_(self) {}
        void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override {
            struct Ray : btBroadphaseRayCallback {
                const btCollisionObject* self = nullptr;
                btVector3 from, to, normal;
                btScalar best = 2;
                const btCollisionObject* hit = nullptr;
                bool process(const btBroadphaseProxy* proxy) override {
                    auto* o = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                    if (o == self || (proxy->m_collisionFilterGroup & (kDynamic | kKinematic | kStatic)) == 0)
                        return true;
                    for_each_box(*o, [&](Collider*, const btTransform& t, const btVector3& h) {
                        btScalar f;
                        btVector3 n;
                        if (ray_box(from, to, t, h, f, n) && f < best) {
                            best = f;
                            hit = o;
                            normal = n;
                        }
                    });
                    return true;
                }
            } ray;
            ray.self = &self_;
            ray.from = from;
            ray.to = to;
            btVector3 dir = (to - from).normalized();
            for (int i = 0; i < 3; ++i) {
                ray.m_rayDirectionInverse[i] = dir[i] == 0 ? btScalar(BT_LARGE_FLOAT) : 1 / dir[i];
                ray.m_signs[i] = ray.m_rayDirectionInverse[i] < 0;
            }
            ray.m_lambda_max = dir.dot(to - from);
            broadphase_.rayTest(from, to, ray);
            if (!ray.hit) return nullptr;
            result.m_hitPointInWorld = from.lerp(to, ray.best);
            result.m_hitNormalInWorld = ray.normal;
            result.m_distFraction = ray.best;
            const btRigidBody* body = btRigidBody::upcast(ray.hit);
            return const_cast<btRigidBody*>(body ? body : &btTypedConstraint::getFixedBody());
        }

    private:
        btBroadphaseInterface& broadphase_;
        const btCollisionObject& self_;
    };

    // Pairs ---------------------------------------------------------------------------------

    void forget_pairs(std::uint32_t serial) {
        std::erase_if(touching,
                      [&](const Pair& p) { return p.a->serial_ == serial || p.b->serial_ == serial; });
    }

    void contacts() {
        std::vector<Pair> now = std::move(trigger_pairs);
        trigger_pairs.clear();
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
        std::set_difference(now.begin(), now.end(), touching.begin(), touching.end(),
                            std::back_inserter(entered), by_key);
        std::set_difference(touching.begin(), touching.end(), now.begin(), now.end(),
                            std::back_inserter(exited), by_key);
        touching = std::move(now);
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

    static bool live(const Ref<Collider>& c) {
        Collider* p = c.get();
        return p && p->live();
    }

    void report(const Ref<Collider>& a, const Ref<Collider>& b, Hook hook) {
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
    void deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook) {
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
                    world.guard(
                        [&] { return b->type().name + ".on_collision_enter"; },
                        [&] {
                            b->on_collision_enter(Collision{Ref<Object>(other->object()), other, self});
                        });
                    break;
                }
            }
        }
    }

    // Colliders ---------------------------------------------------------------------------

    // The live body a solid collider on `o` belongs to: the nearest rigid body at or above it.
    static BodyState* owner_body(Object& o) {
        for (Object* p = &o; p; p = p->parent())
            if (auto rb = p->get_component<RigidBody>()) return rb->state_;
        return nullptr;
    }

    void add(Collider& c) {
        if (c.state_) return;
        serial(c);
        auto* s = new ColliderState;
        s->collider = &c;
        c.state_ = s;
        ++colliders;
        home(*s);
    }

    void remove(Collider& c) {
        ColliderState* s = c.state_;
        if (!s) return;
        forget_pairs(c.serial_);
        if (s->edited) std::erase(edited, s);
        unhome(*s);
        c.state_ = nullptr;
        --colliders;
        delete s;
    }

    void home(ColliderState& s) {
        if (!s.collider->is_trigger())
            if (BodyState* b = owner_body(s.collider->object())) return join(s, *b);
        make_own(s);
    }

    void unhome(ColliderState& s) {
        if (s.body)
            leave(s);
        else
            drop_own(s);
    }

    void join(ColliderState& s, BodyState& b) {
        s.body = &b;
        s.slot = b.parts.size();
        b.parts.push_back(&s);
        b.rebuild = true;
    }

    void leave(ColliderState& s) {
        BodyState& b = *s.body;
        b.parts.erase(b.parts.begin() + static_cast<std::ptrdiff_t>(s.slot));
        for (std::size_t i = s.slot; i < b.parts.size(); ++i)
            b.parts[i]->slot = i;
        // Out of the Bullet world until its shape is made again: nothing may touch the leaving box.
        unplace(b);
        b.rebuild = true;
        s.body = nullptr;
        s.shape.reset();
    }

    void make_own(ColliderState& s) {
        Collider& c = *s.collider;
        Object& o = c.object();
        Vec3 scale = lossy_scale(o);
        s.remember(scale, o.position(), o.rotation());
        o.watch_moves(moved);
        s.shape = box_shape(c.size(), scale);
        s.object = std::make_unique<btCollisionObject>();
        s.object->setCollisionShape(s.shape.get());
        s.object->setUserPointer(&s);
        s.object->setUserIndex(0);
        s.object->setWorldTransform(own_pose(s));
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

    void drop_own(ColliderState& s) {
        if (s.awake) std::erase(awake, &s);
        dynamics.removeCollisionObject(s.object.get());
        own[s.slot] = own.back();
        own[s.slot]->slot = s.slot;
        own.pop_back();
        s.object.reset();
        s.shape.reset();
    }

    static btTransform own_pose(const ColliderState& s) {
        return to_bt(s.position + s.rotation * (s.scale * s.center), s.rotation);
    }

    // Bodies ------------------------------------------------------------------------------

    void add(RigidBody& rb) {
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
        btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, b->shape.get());
        info.m_startWorldTransform = to_bt(b->position, b->rotation);
        b->pushed = info.m_startWorldTransform;
        b->body = std::make_unique<btRigidBody>(info);
        b->body->setUserPointer(b);
        b->body->setUserIndex(kBodyTag);
        // Gravity is set per body; the implicit gyroscopic term costs more than a bus needs.
        b->body->setFlags((b->body->getFlags() | BT_DISABLE_WORLD_GRAVITY) &
                          ~BT_ENABLE_GYROSCOPIC_FORCE_IMPLICIT_BODY);
        if (!rb.kinematic_) b->body->setLinearVelocity(to_bt(rb.velocity_));
        // The solid colliders below it that no nearer body claims join it.
        std::function<void(Object&)> adopt = [&](Object& x) {
            if (&x != &o && x.get_component<RigidBody>()) return;
            for (auto& c : x.components())
                if (auto* col = dynamic_cast<Collider*>(c.get()); col && col->state_ && !col->is_trigger())
                    if (!col->state_->body) {
                        drop_own(*col->state_);
                        join(*col->state_, *b);
                    }
            for (auto* ch : x.children())
                adopt(*ch);
        };
        adopt(o);
    }

    void remove(RigidBody& rb) {
        BodyState* b = rb.state_;
        if (!b) return;
        unplace(*b);
        b->vehicle.reset();
        auto parts = b->parts;
        for (auto* p : parts) {
            leave(*p);
            make_own(*p); // still live: now a collider of its own
        }
        bodies[b->slot] = bodies.back();
        bodies[b->slot]->slot = b->slot;
        bodies.pop_back();
        rb.state_ = nullptr;
        rb.velocity_ = {};
        delete b;
    }

    void unplace(BodyState& b) {
        if (b.placed) dynamics.removeRigidBody(b.body.get());
        b.placed = false;
    }

    void rebuild_shape(BodyState& b) {
        Object& root = b.rb->object();
        b.shape = std::make_unique<btCompoundShape>(false);
        for (auto* p : b.parts) {
            Vec3 pos;
            Quat rot;
            pose_below(p->collider->object(), root, pos, rot);
            Vec3 scale = lossy_scale(p->collider->object());
            p->remember(scale, pos, rot);
            p->shape = box_shape(p->size, scale);
            b.shape->addChildShape(to_bt(pos + rot * (scale * p->center), rot), p->shape.get());
        }
        // A lone box centred on the body needs no compound around it, which saves a good part of
        // each of its contacts.
        b.compound = !(b.parts.size() == 1 && &b.parts[0]->collider->object() == &root &&
                       b.parts[0]->center == Vec3{});
        b.body->setCollisionShape(b.compound ? static_cast<btCollisionShape*>(b.shape.get())
                                             : b.parts[0]->shape.get());
        b.rebuild = false;
    }

    // (Re)enters the body into the Bullet world as its flags ask.
    void place(BodyState& b) {
        RigidBody& rb = *b.rb;
        unplace(b);
        if (b.rebuild) rebuild_shape(b);
        b.kinematic = rb.kinematic_;
        b.mass = rb.mass;
        btScalar m = b.kinematic ? 0 : btScalar(std::max(rb.mass, 1e-3));
        btVector3 inertia(0, 0, 0);
        if (m > 0) {
            if (b.shape->getNumChildShapes() > 0)
                b.shape->calculateLocalInertia(m, inertia);
            else
                inertia = btVector3(m / 6, m / 6, m / 6); // a unit cube
        }
        b.body->setMassProps(m, inertia);
        b.body->updateInertiaTensor();
        int flags = b.body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
        b.body->setCollisionFlags(flags | (b.kinematic ? btCollisionObject::CF_KINEMATIC_OBJECT : 0));
        int group = b.kinematic ? kKinematic : kDynamic;
        dynamics.addRigidBody(b.body.get(), group, mask_of(group));
        b.body->forceActivationState(DISABLE_DEACTIVATION);
        b.placed = true;
    }

    static void stop(btRigidBody& body) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }

    void make_vehicle(BodyState& b) {
        const VehicleSetup& v = *b.rb->vehicle_;
        b.raycaster = std::make_unique<WheelRaycaster>(broadphase, *b.body);
        btRaycastVehicle::btVehicleTuning tuning;
        double critical = 2 * std::sqrt(std::max(v.stiffness, 0.0));
        tuning.m_suspensionStiffness = btScalar(v.stiffness);
        tuning.m_suspensionCompression = btScalar(v.damping_compression * critical);
        tuning.m_suspensionDamping = btScalar(v.damping_relaxation * critical);
        tuning.m_frictionSlip = btScalar(v.friction_slip);
        tuning.m_maxSuspensionForce = btScalar(1e8); // no cap: a heavy bus must not sink
        b.vehicle = std::make_unique<btRaycastVehicle>(tuning, b.body.get(), b.raycaster.get());
        b.vehicle->setCoordinateSystem(0, 1, 2);
        for (auto& w : v.wheels) {
            btWheelInfo& info =
                b.vehicle->addWheel(to_bt(w.connection), btVector3(0, -1, 0), btVector3(-1, 0, 0),
                                    btScalar(v.rest_length), btScalar(w.radius), tuning, w.steered);
            info.m_rollInfluence = btScalar(v.roll_influence);
        }
        b.vehicle_stale = false;
    }

    void drive(BodyState& b, double dt) {
        RigidBody& rb = *b.rb;
        const auto& wheels = rb.vehicle_->wheels;
        int driven =
            static_cast<int>(std::count_if(wheels.begin(), wheels.end(), [](auto& w) { return w.driven; }));
        for (std::size_t i = 0; i < wheels.size(); ++i) {
            int k = static_cast<int>(i);
            b.vehicle->applyEngineForce(wheels[i].driven ? btScalar(rb.engine_force_ / driven) : 0, k);
            // Bullet's brake is the most rolling friction impulse a wheel takes in a step.
            b.vehicle->setBrake(btScalar(std::max(rb.brake_force_, 0.0) * dt / double(wheels.size())), k);
            b.vehicle->setSteeringValue(wheels[i].steered ? btScalar(deg2rad(rb.steer_degrees_)) : 0, k);
        }
    }

    // Steps -------------------------------------------------------------------------------

    // The colliders of their own on `o` and below it, moved in this step.
    void collect_moved(Object& o, std::vector<ColliderState*>& out) {
        for (auto& c : o.components())
            if (auto* col = dynamic_cast<Collider*>(c.get()))
                if (ColliderState* s = col->state_; s && !s->body && s->seen != steps) {
                    s->seen = steps;
                    out.push_back(s);
                }
        for (auto* ch : o.children())
            if (ch->moves_watched()) collect_moved(*ch, out);
    }

    // Only what moved (or was moved in the last step) is looked at: resting colliders cost a
    // field compare.
    void sync_own() {
        ++steps;
        std::vector<ColliderState*> rehome, check;
        Object::take_moves(moved, moving);
        for (auto* o : moving)
            collect_moved(*o, check);
        for (auto* s : edited) {
            s->edited = false;
            if (!s->body && s->fields_changed()) rehome.push_back(s); // parts: sync_body looks
        }
        edited.clear();
        std::vector<ColliderState*> still_awake;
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

    void sync_body(BodyState& b, double dt) {
        RigidBody& rb = *b.rb;
        Object& o = rb.object();
        std::vector<ColliderState*> rehome;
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

    void after_step(BodyState& b, double dt) {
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

    void step(double dt) {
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
};

// RigidBody ------------------------------------------------------------------------------

RigidBody::RigidBody(const RigidBody& o)
    : Component(o), mass(o.mass), angular_drag(o.angular_drag), use_gravity(o.use_gravity), drag_(o.drag_),
      kinematic_(o.kinematic_), freeze_rotation_(o.freeze_rotation_) {}
RigidBody::~RigidBody() = default;

void RigidBody::set_kinematic(bool k) {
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
    velocity_ = v;
    if (state_) state_->body->setLinearVelocity(to_bt(v));
}
Vec3 RigidBody::angular_velocity() const {
    return state_ && !kinematic_ ? from_bt(state_->body->getAngularVelocity()) : Vec3{};
}
void RigidBody::add_force(Vec3 f) {
    force_ = force_ + f;
}

void RigidBody::set_vehicle(VehicleSetup setup) {
    vehicle_ = std::move(setup);
    if (state_) state_->vehicle_stale = true;
}
void RigidBody::set_vehicle_controls(double engine_force, double brake_force, double steer_degrees) {
    engine_force_ = engine_force;
    brake_force_ = brake_force;
    steer_degrees_ = steer_degrees;
}
double RigidBody::forward_speed() const {
    return dot(velocity(), object().rotation() * Vec3{0, 0, 1});
}
bool RigidBody::wheel_pose(std::size_t i, Vec3& position, Quat& rotation) const {
    if (!state_ || !state_->vehicle || i >= static_cast<std::size_t>(state_->vehicle->getNumWheels()))
        return false;
    // From the wheel's state alone: asking Bullet to place the wheel would forget its contact.
    const btWheelInfo& w = state_->vehicle->getWheelInfo(static_cast<int>(i));
    const btTransform& chassis = state_->body->getWorldTransform();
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
    if (serial_ == 0) return;
    if (auto* p = world().find_system<PhysicsWorld>())
        std::erase_if(p->impl_->ignored, [&](std::uint64_t k) {
            return static_cast<std::uint32_t>(k >> 32) == serial_ || static_cast<std::uint32_t>(k) == serial_;
        });
}

void Collider::set_trigger(bool t) {
    is_trigger_ = t;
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
    a.world().system<PhysicsWorld>().ignore(a, b, ignore);
}

// PhysicsWorld ---------------------------------------------------------------------------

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

std::size_t PhysicsWorld::body_count() const {
    return impl_->bodies.size();
}
std::size_t PhysicsWorld::collider_count() const {
    return impl_->colliders;
}
std::size_t PhysicsWorld::touching_pairs() const {
    return impl_->touching.size();
}

} // namespace engine
