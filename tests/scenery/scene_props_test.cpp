/*
 * Runs the scene prop behaviours in a small scene built in code and checks what they leave in the
 * scene graph and in the physics world. The tests add a behaviour, fill in its references and then
 * step the world, because the first frame runs the start hooks that read them. Later frames show
 * whether the effect is repeated or stays as it was.
 */
#include "game/scenery/scene_props.h"

#include "scenery_world.h"

using namespace engine;

namespace {

using SceneProps = scenery::SceneryTest;

TEST_F(SceneProps, EnvironmentCreatesOneCopyOfItsTemplateAtTheOrigin) {
    Object& env = scene.create_template("Env");
    // The template is moved and turned so that a copy inheriting its pose would differ from the
    // origin and identity checked below. The pose also tells the copy from the template.
    env.set_position({5, 1, 5});
    env.set_rotation(Quat::euler(0, 90, 0));
    scene.create_object("Trees", &env);
    object("Spawner").add_component<game::Environment>().environment = Ref<Object>(env);
    begin();
    Object* copy = scene.find("/Env");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->position(), (Vec3{0, 0, 0}));
    EXPECT_EQ(copy->rotation(), Quat::identity());
    EXPECT_TRUE(copy->active_in_hierarchy());
    EXPECT_NE(copy->find_child("Trees"), nullptr);
    // More frames would expose a copy made on each frame instead of once.
    world.frames(5);
    int copies = 0;
    for (auto* r : scene.roots())
        copies += r->name() == "Env";
    EXPECT_EQ(copies, 1);
}

TEST_F(SceneProps, EnvironmentWithoutATemplateCreatesNothing) {
    object("Spawner").add_component<game::Environment>();
    // Counted after the spawner exists, so the comparison sees just what the frames create.
    std::size_t before = scene.object_count();
    begin();
    world.frames(5);
    EXPECT_EQ(scene.object_count(), before);
}

TEST_F(SceneProps, FollowPlayerTakesTheBusGroundPositionAndKeepsItsHeight) {
    Object& bus = object("Bus");
    Object& marker = object("Marker");
    marker.set_position({0, 0.2, 0});
    marker.set_rotation(Quat::euler(0, 45, 0));
    marker.add_component<game::FollowPlayer>().player = Ref<Object>(bus);
    // Only x and z are taken: the bus at (4, 12, 7) puts the marker at (4, 0.2, 7). The marker's
    // own 45 degree turn is reset and the tilt of the bus is not copied.
    for (Vec3 p : {Vec3{3, 0, -2}, Vec3{4, 12, 7}, Vec3{-6, -3, 1}}) {
        bus.set_position(p);
        bus.set_rotation(Quat::euler(10, 20, 0));
        world.frame();
        EXPECT_EQ(marker.position(), (Vec3{p.x, 0.2, p.z}));
        EXPECT_EQ(marker.rotation(), Quat::identity());
    }
}

TEST_F(SceneProps, IgnoreCollisionsTellsPhysicsEachListedColliderInOrder) {
    Object& bus = object("Bus");
    auto& own = bus.add_component<BoxCollider>();
    auto& a = object("A").add_component<BoxCollider>();
    auto& b = object("B").add_component<BoxCollider>();
    auto& after_gap = object("C").add_component<BoxCollider>();
    auto& filter = bus.add_component<game::IgnoreCollisions>();
    // A missing entry ends the list there: the ones before it stay ignored.
    filter.ignoreCollisionWith = {Ref<Collider>(a), Ref<Collider>(b), Ref<Collider>(),
                                  Ref<Collider>(after_gap)};
    auto& physics = world.system<PhysicsWorld>();
    begin();
    EXPECT_TRUE(physics.ignored(own, a));
    EXPECT_TRUE(physics.ignored(own, b));
    EXPECT_FALSE(physics.ignored(own, after_gap));
}

} // namespace
