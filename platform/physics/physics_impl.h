// The physics world's inside, shared by its three files:
//   physics_world.cpp  the Bullet world and its step; with Islands and Dynamics below, the
//                      shortcut that lets resting colliders cost nothing per step
//   bodies.cpp         rigid bodies and colliders entering, changing and leaving the Bullet world;
//                      the vehicle; the components' own members
//   contacts.cpp       trigger and collision pairs and their hooks; the wheels' ray queries
// Nothing outside platform/physics includes this.
#pragma once

#include <BulletCollision/CollisionDispatch/btSimulationIslandManager.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <unordered_set>
#include <vector>

#include "platform/core/world.h"
#include "platform/physics/physics.h"

namespace engine {

namespace physics_detail {

// Collision filter groups. A trigger may meet everything; solid colliders without a moving body
// meet only moving bodies and triggers. Colliders without a body sleep while they stay put, and
// Bullet never pairs two sleepers.
enum Group : int { kDynamic = 1, kKinematic = 2, kStatic = 4, kTrigger = 8 };
constexpr int kAllGroups = kDynamic | kKinematic | kStatic | kTrigger;
inline int mask_of(int group) {
    return group == kDynamic || group == kTrigger ? kAllGroups : kDynamic | kTrigger;
}

constexpr int kBodyTag = 1; // user index of a body's Bullet object; a collider's own object has 0
constexpr double kGravity = 9.81;

inline btVector3 to_bt(Vec3 v) {
    return {btScalar(v.x), btScalar(v.y), btScalar(v.z)};
}
inline Vec3 from_bt(const btVector3& v) {
    return {v.x(), v.y(), v.z()};
}
inline btQuaternion to_bt(Quat q) {
    return {btScalar(q.x), btScalar(q.y), btScalar(q.z), btScalar(q.w)};
}
inline Quat from_bt(const btQuaternion& q) {
    return {q.x(), q.y(), q.z(), q.w()};
}
inline btTransform to_bt(Vec3 p, Quat q) {
    return btTransform(to_bt(q), to_bt(p));
}

inline Vec3 lossy_scale(const Object& o) {
    Vec3 s = o.lossy_scale();
    return {std::abs(s.x), std::abs(s.y), std::abs(s.z)};
}

inline std::uint64_t pair_key(std::uint32_t a, std::uint32_t b) {
    if (a > b) std::swap(a, b);
    return (static_cast<std::uint64_t>(a) << 32) | b;
}

// One object is the other or lies below it.
inline bool same_hierarchy(const Object& a, const Object& b) {
    for (const Object* p = &a; p; p = p->parent())
        if (p == &b) return true;
    for (const Object* p = b.parent(); p; p = p->parent())
        if (p == &a) return true;
    return false;
}

// A collider's pose relative to the rigid body object `root` above it, from the local transforms
// alone, so that a moving body never makes it look changed.
inline void pose_below(const Object& o, const Object& root, Vec3& pos, Quat& rot) {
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

struct BodyState;

struct BodyState;

struct ColliderState {
    Collider* collider = nullptr;
    BodyState* body = nullptr; // a part of this body's shape; otherwise it has an object of its own
    std::size_t slot = 0;      // index among the body's parts, or among the colliders of their own
    std::unique_ptr<btBoxShape> shape;
    btVector3 half{0, 0, 0}; // the shape's half extents with its margin, asked for at every test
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

using namespace physics_detail;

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
                if (o->isActive()) {
                    updateSingleAabb(o);
                    if (o->getUserIndex() != kBodyTag && o->hasContactResponse()) impl_.solid_moved(*o);
                }
        }
        // Bullet predicts each body's next pose here only to sweep the bodies with a motion
        // threshold for continuous collision; ours have none, so the prediction would be dropped.
        void createPredictiveContacts(btScalar dt) override {
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                if (m_nonStaticRigidBodies[i]->getCcdSquareMotionThreshold() != 0)
                    return btDiscreteDynamicsWorld::createPredictiveContacts(dt);
            releasePredictiveContacts();
            for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
                m_nonStaticRigidBodies[i]->setHitFraction(1);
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
        // Bullet's walk over the pairs in their order, without its callback object in between:
        // most pairs are passed over at once. Nothing here adds or removes a pair.
        void dispatchAllCollisionPairs(btOverlappingPairCache* cache, const btDispatcherInfo& info,
                                       btDispatcher* d) override {
            if (info.m_deterministicOverlappingPairs) // Bullet sorts the pairs first then
                return btCollisionDispatcher::dispatchAllCollisionPairs(cache, info, d);
            btBroadphasePairArray& pairs = cache->getOverlappingPairArray();
            for (int i = 0; i < pairs.size(); ++i)
                near(pairs[i], *this, info);
        }

    private:
        static void near(btBroadphasePair& pair, btCollisionDispatcher& d, const btDispatcherInfo& info) {
            auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
            auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
            if (a->hasContactResponse() && b->hasContactResponse()) return defaultNearCallback(pair, d, info);
            // Most pairs are a resting trigger over a resting collider, which stay as they were
            // (trigger_pair would say the same, later and dearer).
            if (!a->isActive() && !b->isActive()) return;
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
    // Lists each step fills and empties again, kept so that their room is not made anew each step.
    std::vector<ColliderState*> rehome_, check_, still_awake_;
    std::unordered_set<std::uint64_t> ignored;
    std::uint32_t next_serial = 1;
    std::uint64_t solid_changes = 1; // counts the solid colliders of their own made or taken away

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

    // Each box of a Bullet object, with its collider and its place in the world.
    template <class F>
    static void for_each_box(const btCollisionObject& o, F&& f) {
        if (o.getUserIndex() != kBodyTag) {
            auto* s = static_cast<const ColliderState*>(o.getUserPointer());
            return f(s->collider, o.getWorldTransform(), s->half);
        }
        auto* b = static_cast<const BodyState*>(o.getUserPointer());
        if (!b->compound) {
            if (b->parts.size() == 1) f(b->parts[0]->collider, o.getWorldTransform(), b->parts[0]->half);
            return;
        }
        for (int i = 0; i < b->shape->getNumChildShapes() && i < static_cast<int>(b->parts.size()); ++i)
            f(b->parts[static_cast<std::size_t>(i)]->collider,
              o.getWorldTransform() * b->shape->getChildTransform(i),
              static_cast<const btBoxShape*>(b->shape->getChildShape(i))->getHalfExtentsWithMargin());
    }

    static bool resting(const Collider& c) { return c.state_ && !c.state_->body && !c.state_->awake; }

    // Wheel rays hit solid boxes only, never the vehicle itself: an exact ray-box test on what the
    // broadphase finds. The vehicle's friction needs a rigid body under each wheel: static ground
    // stands in as Bullet's fixed body.
    // A wheel's ray is short and the ground under a bus changes slowly, so the solid colliders
    // of their own around the wheels are gathered once into `near_` and kept while the rays stay
    // inside the gathered region, no such collider was made or taken away (`solid_changes`) and
    // none was moved into the region (`moved`): one that moved away can stay, its bounds rule it
    // out. Bodies move every step and are tested each cast.
    class WheelRaycaster : public btVehicleRaycaster {
    public:
        WheelRaycaster(Impl& impl, const btCollisionObject& self) : impl_(impl), self_(self) {}
        void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override;
        // A solid collider of its own whose bounds were brought up to date.
        void moved(const btCollisionObject& o) {
            const btBroadphaseProxy& p = *o.getBroadphaseHandle();
            if (TestAabbAgainstAabb2(region_min_, region_max_, p.m_aabbMin, p.m_aabbMax)) gathered_at_ = 0;
        }

    private:
        void gather(const btVector3& min, const btVector3& max);
        Impl& impl_;
        const btCollisionObject& self_;
        std::vector<const btCollisionObject*> near_;
        btVector3 region_min_{0, 0, 0}, region_max_{0, 0, 0};
        std::uint64_t gathered_at_ = 0; // the value of solid_changes when near_ was gathered
    };

    static bool live(const Ref<Collider>& c) {
        Collider* p = c.get();
        return p && p->live();
    }

    static btTransform own_pose(const ColliderState& s) {
        return to_bt(s.position + s.rotation * (s.scale * s.center), s.rotation);
    }

    static void stop(btRigidBody& body) {
        body.setLinearVelocity(btVector3(0, 0, 0));
        body.setAngularVelocity(btVector3(0, 0, 0));
    }

    // contacts.cpp
    void drop_unwanted_contacts();
    void trigger_pair(const btCollisionObject& a, const btCollisionObject& b);
    void forget_pairs(std::uint32_t serial);
    void contacts();
    void report(const Ref<Collider>& a, const Ref<Collider>& b, Hook hook);
    void deliver(const Ref<Collider>& self, const Ref<Collider>& other, Hook hook);

    // bodies.cpp
    static BodyState* owner_body(Object& o);
    void add(Collider& c);
    void remove(Collider& c);
    void home(ColliderState& s);
    void unhome(ColliderState& s);
    void join(ColliderState& s, BodyState& b);
    void leave(ColliderState& s);
    void make_own(ColliderState& s);
    void drop_own(ColliderState& s);
    void add(RigidBody& rb);
    void remove(RigidBody& rb);
    void unplace(BodyState& b);
    void rebuild_shape(BodyState& b);
    void place(BodyState& b);
    void make_vehicle(BodyState& b);
    void drive(BodyState& b, double dt);

    // physics_world.cpp
    void collect_moved(Object& o, std::vector<ColliderState*>& out);
    void solid_moved(const btCollisionObject& o);
    void sync_own();
    void sync_body(BodyState& b, double dt);
    void after_step(BodyState& b, double dt);
    void step(double dt);
};

} // namespace engine
