/*
 * Drives the scene loader through a World: a load is requested, a frame is run, and the scene, its
 * objects or the load errors are examined. The Scenes fixture gives each test a fresh World, and
 * BadScenes runs the same fixture over a table of faulty texts. Watcher is the component those
 * texts name when they need a reference field or an operation. Its static instance outlives every
 * World, so the tests whose Watchers start clear it before they end.
 */
#include <gtest/gtest.h>

#include "harness.h"
#include "platform/components/animation.h"
#include "platform/components/lights_camera.h"
#include "platform/services/standard_services.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Registered below, so scene text can create it with "type": "Watcher" and use the names given in
// describe.
class Watcher : public Behaviour {
public:
    static inline Ref<Watcher> instance;
    int hits = 0;
    Ref<Object> other;
    void start() override {
        // The first Watcher to start claims the slot. A Ref reads empty once its object is gone,
        // so a later one can claim it again without an explicit reset.
        if (!instance) instance = Ref<Watcher>(this);
    }
    void hit() { ++hits; }
    static void describe(Schema<Watcher>& s) {
        // These strings are what scene files must spell: the "unknown_op" case fails because
        // "hitt" is not declared here.
        s.field("other", &Watcher::other);
        s.op("hit", &Watcher::hit);
    }
};
ENGINE_REGISTER(Watcher);

struct Scenes : ::testing::Test {
    World world{test::quiet_options(), engine::standard_services()};
    // The frame is needed because load_scene only queues the request, and the errors are read
    // after it. An ASSERT in a helper returns from the helper alone, so the calling test goes on
    // after a failed load.
    void load(const std::string& name) {
        world.load_scene(name);
        world.frame();
        // The streamed part runs only when the check fails, so front() is never called on an empty
        // list.
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
};

TEST_F(Scenes, LoadsByNameAndIndexAtTheStartOfTheNextFrame) {
    load("first");
    Scene* s = world.scene();
    EXPECT_EQ(s->build_index(), 0);
    EXPECT_DOUBLE_EQ(s->render_settings().ambient_intensity, 0.8);
    EXPECT_EQ(s->render_settings().sky.name, "day");
    Object* door = s->find("/Door");
    ASSERT_NE(door, nullptr);
    EXPECT_EQ(door->tag(), "Door");
    EXPECT_NEAR(door->position().y, 2, 1e-9);
    EXPECT_NEAR(door->euler_angles().y, 90, 1e-6);
    EXPECT_TRUE(door->get_component<Animator>()->declares("door", Animator::Kind::Int));
    // An inactive object is still found by its path, and so are its children, as the next line
    // shows.
    EXPECT_FALSE(s->find("/Panel")->active_in_hierarchy());
    EXPECT_DOUBLE_EQ(s->find("/Panel/Label")->get_component<Slider>()->value(), 1.5);

    world.load_scene(1);
    EXPECT_EQ(world.scene()->name(), "first") << "the replacement waits for the next frame";
    world.frame();
    EXPECT_EQ(world.scene()->name(), "second");
    // One entry for the load by name and one for the load by index.
    EXPECT_EQ(test::count(world.trace(), "scene_load"), 2);
}

TEST_F(Scenes, BackgroundLoadGoesThroughAFrameAndActivatesOnlyWhenAllowed) {
    load("first");
    auto op = world.load_scene_async("second");
    // Five frames are more than the load needs, so what holds the scene back is the missing
    // permission and not unfinished work.
    world.frames(5);
    EXPECT_EQ(world.scene()->name(), "first");
    EXPECT_FALSE(op->done);
    op->allow_activation = true;
    world.frame();
    EXPECT_EQ(world.scene()->name(), "second");
    EXPECT_TRUE(op->done);

    // Permission given up front does not save the loading frame. Above, one frame was enough
    // because the load had long finished; here a second one follows to activate the scene.
    auto quick = world.load_scene_async("first");
    quick->allow_activation = true;
    world.frame(); // the load itself takes this frame
    world.frame();
    EXPECT_EQ(world.scene()->name(), "first");
}

TEST_F(Scenes, SingletonsReadEmptyOnceTheirSceneIsGone) {
    Scene& s = world.create_scene("a");
    s.create_object("P").add_component<Watcher>();
    world.frame();
    ASSERT_TRUE(Watcher::instance);
    // Replacing scene "a" destroys the object that carries the Watcher. The static Ref must then
    // read empty instead of pointing at freed memory.
    load("second");
    EXPECT_FALSE(Watcher::instance);
    Watcher::instance = {};
}

// The name is used both as the stem of the temporary file and as the suffix of the test's name, so
// it must be unique and hold only letters, digits and underscores.
struct BadScene {
    const char* name;
    const char* text;
    const char* error; // a part of the message
};

// Scenes already derives from ::testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class BadScenes : public Scenes, public ::testing::WithParamInterface<BadScene> {};

TEST_P(BadScenes, FailTheLoadNamingTheFileAndThePlaceAndKeepTheCurrentScene) {
    // A good scene comes first so that there is something for the failed load to leave in place.
    load("first");
    auto file = test::write_temp(std::string(GetParam().name) + ".json", GetParam().text);
    world.load_scene_file(file);
    world.frame();
    ASSERT_FALSE(world.last_load_errors().empty());
    const std::string& msg = world.last_load_errors().front();
    // Only the first error is examined, so that one message must carry both the file's path and
    // the expected text.
    EXPECT_NE(msg.find(file.string()), std::string::npos) << msg;
    EXPECT_NE(msg.find(GetParam().error), std::string::npos) << msg;
    EXPECT_EQ(world.scene()->name(), "first");
    EXPECT_NE(world.scene()->find("/Door"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(
    Loader, BadScenes,
    ::testing::Values(
        BadScene{"syntax", "{\"objects\": [\n  {\"name\": \"A\",,}\n]}", "line 2, column"},
        BadScene{"unknown_type", R"({"objects": [{"name": "A", "components": [{"type": "Nope"}]}]})",
                 "/objects/0/components/0: unknown component type \"Nope\""},
        BadScene{"unknown_field",
                 R"({"objects": [{"name": "A", "components": [{"type": "Light", "intensty": 1}]}]})",
                 "/objects/0/components/0/intensty: object \"/A\", Light has no field \"intensty\""},
        BadScene{"dangling_path",
                 R"({"objects": [{"name": "A", "components": [{"type": "Watcher", "other": "/Nowhere"}]}]})",
                 "no object at \"/Nowhere\""},
        BadScene{"wrong_type",
                 R"({"objects": [{"name": "A", "components": [{"type": "Light", "intensity": "x"}]}]})",
                 "expected a number, got string"},
        BadScene{
            "unknown_op",
            R"({"objects": [{"name": "A", "components": [{"type": "Watcher"}, {"type": "Button", "bindings": [
                     {"target": "/A", "type": "Watcher", "op": "hitt"}]}]}]})",
            "Watcher has no operation \"hitt\""},
        BadScene{"duplicate_names", R"({"objects": [{"name": "A"}, {"name": "A"}]})",
                 "two objects named \"A\""},
        BadScene{
            "integer_past_64_bits",
            R"({"objects": [{"name": "A", "components": [{"type": "Light", "range": 18446744073709551615}]}]})",
            "/objects/0/components/0/range: integer 18446744073709551615 is out of range"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Scenes, EveryProblemOfAFileIsReported) {
    auto file = test::write_temp("many.json", R"({"objects": [
        {"name": "A", "components": [{"type": "Light", "intensity": "x", "range": true}]},
        {"name": "B", "colour": 1}]})");
    world.load_scene_file(file);
    world.frame();
    // The three are the string given for "intensity", the boolean given for "range" and the
    // unknown "colour" on B, so neither the first bad field nor the first bad object stops the
    // checking.
    EXPECT_EQ(world.last_load_errors().size(), 3u);
    EXPECT_EQ(world.scene(), nullptr) << "nothing half-loaded";
}

// A run keeps the files it parsed; loading one again must still see what the file holds now.
TEST_F(Scenes, LoadingAFileAgainReadsItAnewOnlyWhenItChanged) {
    // Every call writes to the same file name, so a parse kept from an earlier call could be
    // mistaken for the new text.
    auto load_file = [&](const std::string& text) {
        auto file = test::write_temp("again.json", text);
        world.load_scene_file(file);
        world.frame();
    };
    load_file(R"({"objects": [{"name": "A"}]})");
    ASSERT_NE(world.scene()->find("/A"), nullptr);
    // Changes the live object only. If the kept parse shared state with the scene, the next load
    // would bring back "Renamed" and the search for "/A" would fail.
    world.scene()->find("/A")->set_name("Renamed");
    load_file(R"({"objects": [{"name": "A"}]})");
    EXPECT_NE(world.scene()->find("/A"), nullptr) << "a fresh scene from the same file";
    load_file(R"({"objects": [{"name": "Longer"}]})");
    EXPECT_NE(world.scene()->find("/Longer"), nullptr) << "the file changed";
    load_file(R"({"objects": [{"name": "B", "colour": 1}]})");
    EXPECT_FALSE(world.last_load_errors().empty());
    load_file(R"({"objects": [{"name": "Longer"}]})");
    // The failed load left the earlier scene standing, and that one has a "/Longer" too. It is the
    // empty error list that shows this load went through.
    EXPECT_TRUE(world.last_load_errors().empty()) << "a file with problems is never kept as it was";
    EXPECT_NE(world.scene()->find("/Longer"), nullptr);
}

TEST_F(Scenes, ReferencesResolveAbsoluteRelativeAndToTemplates) {
    auto file = test::write_temp("refs.json", R"({
        "templates": [{"name": "Env", "children": [{"name": "Tree"}]}],
        "objects": [
            {"name": "A", "children": [{"name": "B", "components": [{"type": "Watcher", "other": "../C"}]}, {"name": "C"}]},
            {"name": "D", "components": [{"type": "Watcher", "other": "template:Env/Tree"}]}]})");
    world.load_scene_file(file);
    world.frame();
    ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    Scene* s = world.scene();
    // "../C" is taken from the object that holds the component: up from B to A, then down to C.
    EXPECT_EQ(s->find("/A/B")->get_component<Watcher>()->other.get(), s->find("/A/C"));
    Object* tree = s->find("/D")->get_component<Watcher>()->other.get();
    ASSERT_NE(tree, nullptr);
    // A template can be referred to but is not part of the running scene, so its objects are never
    // active in the hierarchy.
    EXPECT_FALSE(tree->active_in_hierarchy());
    EXPECT_EQ(tree->path(), "template:Env/Tree");
    Watcher::instance = {};
}

} // namespace
