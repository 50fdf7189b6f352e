// A copy of a scene that never ran, the way a scene file loaded again is made: everything the
// file set, and every reference between its objects pointing into the copy, not the original.
#include <gtest/gtest.h>

#include <stdexcept>

#include "harness.h"
#include "platform/physics/physics.h"
#include "platform/scene/scene_loader.h"
#include "platform/services/standard_services.h"
#include "platform/ui/staged_scene.h"
#include "platform/ui/ui.h"

using namespace engine;

namespace {

// Holds the three shapes of reference a copy must redirect: one object, a list of objects, and a
// component of another object.
class CopyProbe : public Behaviour {
public:
    Ref<Object> other;
    Refs<Object> many;
    Ref<RigidBody> body;
    int hits = 0;
    void hit() { ++hits; }
    static void describe(Schema<CopyProbe>& s) {
        s.field("other", &CopyProbe::other);
        s.field("many", &CopyProbe::many);
        s.field("body", &CopyProbe::body);
        // Registered as an operation so that the button binding and the staged cue in the scene
        // text can name it.
        s.op("hit", &CopyProbe::hit);
    }
};
ENGINE_REGISTER(CopyProbe);

// The references take every form used here: relative ("../C" from B is /A/C), absolute, into a
// template, and null. B also names /D, which comes later in the text, so a reference cannot depend
// on its target being made first.
constexpr const char* kScene = R"({
    "ambient_intensity": 0.25,
    "templates": [{"name": "Env", "children": [{"name": "Tree", "tag": "Wood"}]}],
    "objects": [
        {"name": "A", "active": false, "position": [1, 2, 3], "rotation": [10, 20, 30], "scale": [2, 2, 2],
         "children": [
            {"name": "B", "components": [
                {"type": "CopyProbe", "other": "../C", "many": ["/D", "template:Env/Tree", null],
                 "body": "/D"}]},
            {"name": "C"},
            {"name": "C2"}]},
        {"name": "D", "components": [{"type": "RigidBody", "velocity": [0, 0, 4], "mass": 3},
                                     {"type": "Button", "enabled": false, "bindings": [
                                         {"target": "/A/B", "type": "CopyProbe", "op": "hit"}]},
                                     {"type": "StagedScene", "cues": [
                                         {"time": 1, "target": "/A/B", "type": "CopyProbe", "op": "hit"}]}]}]})";

struct SceneCopy : ::testing::Test {
    World world{test::quiet_options(), engine::standard_services()};
    // Loads from text and never activates the scene, which keeps it in the state that copy()
    // accepts.
    std::unique_ptr<Scene> build() {
        std::vector<std::string> errors;
        auto s = SceneLoader(world).load_text(kScene, "copy.json", "copy", 7, errors);
        EXPECT_TRUE(errors.empty()) << errors.front();
        return s;
    }
};

// The original is gone before the copy is looked at: a reference left pointing into it would read
// as missing.
TEST_F(SceneCopy, KeepsWhatTheFileSetWithReferencesIntoTheCopy) {
    auto original = build();
    auto copy = original->copy();
    original.reset();
    Scene& s = *copy;
    EXPECT_EQ(s.name(), "copy");
    EXPECT_EQ(s.build_index(), 7);
    EXPECT_EQ(s.render_settings().ambient_intensity, 0.25);
    // Only A and D count as roots; the template tree hangs under a root of its own.
    ASSERT_EQ(s.roots().size(), 2u);
    Object& a = *s.roots()[0];
    EXPECT_EQ(a.name(), "A");
    EXPECT_FALSE(a.active_self());
    EXPECT_EQ(a.local_position(), (Vec3{1, 2, 3}));
    EXPECT_EQ(a.local_scale(), (Vec3{2, 2, 2}));
    EXPECT_EQ(a.local_rotation(), Quat::euler(10, 20, 30).normalized()) << "as the loader set it";
    ASSERT_EQ(a.child_count(), 3u);
    EXPECT_EQ(a.child(1).name(), "C");
    EXPECT_EQ(a.child(2).name(), "C2");
    EXPECT_EQ(&a.scene(), &s);

    auto& probe = *s.find("/A/B")->get_component<CopyProbe>();
    // Compared by address with what the copy itself finds, so an equal object in another scene
    // would not pass.
    EXPECT_EQ(probe.other.get(), s.find("/A/C"));
    ASSERT_EQ(probe.many.size(), 3u);
    EXPECT_EQ(probe.many[0].get(), s.find("/D"));
    Object* tree = probe.many[1].get();
    // A reference into a template must land in the copy's own template tree, so templates are
    // copied along with the objects.
    ASSERT_EQ(tree, s.find("template:Env/Tree"));
    EXPECT_EQ(tree->tag(), "Wood");
    EXPECT_EQ(s.templates_root()->child(0).name(), "Env");
    // The null entry keeps its place in the list, which is why the size above is 3 and not 2.
    EXPECT_TRUE(probe.many[2].missing());

    Object& d = *s.find("/D");
    // The file gives only the object path "/D"; the field's type makes it resolve to the RigidBody
    // there.
    EXPECT_EQ(probe.body.get(), d.get_component<RigidBody>().get());
    EXPECT_EQ(d.get_component<RigidBody>()->velocity(), (Vec3{0, 0, 4})) << "the velocity the file gave";
    EXPECT_EQ(d.get_component<RigidBody>()->mass, 3);
    auto& button = *d.get_component<Button>();
    EXPECT_FALSE(button.enabled());
    ASSERT_EQ(button.bindings.size(), 1u);
    EXPECT_EQ(button.bindings[0].target.get(), s.find("/A/B"));
    auto& staged = *d.get_component<StagedScene>();
    ASSERT_EQ(staged.cues.size(), 1u);
    // This reference lies deepest, in a binding inside a cue inside a list, and must be redirected
    // like a plain field.
    EXPECT_EQ(staged.cues[0].binding.target.get(), s.find("/A/B"));
}

// Two copies share nothing: one played leaves the other, and the original, as built.
TEST_F(SceneCopy, CopiesAreIndependentAndOnlyAStillSceneIsCopied) {
    auto original = build();
    auto first = original->copy();
    // Both copies are taken before anything changes, so a list or object shared between them would
    // show up in the checks below.
    auto second = original->copy();
    first->find("/A/B")->get_component<CopyProbe>()->other = {};
    first->find("/D")->get_component<Button>()->bindings.clear();
    first->find("/A")->set_local_position({9, 9, 9});
    // The copies were changed in three ways: a reference emptied, a list cleared, an object moved.
    // The second copy is checked for the first two and the original for the third.
    EXPECT_EQ(second->find("/A/B")->get_component<CopyProbe>()->other.get(), second->find("/A/C"));
    EXPECT_EQ(second->find("/D")->get_component<Button>()->bindings.size(), 1u);
    EXPECT_EQ(original->find("/A")->local_position(), (Vec3{1, 2, 3}));

    first->activate();
    // Once activated, a scene refuses to be copied by throwing.
    EXPECT_THROW(first->copy(), std::logic_error);
}

// Through the loader: every load of a kept file is a copy, and what one load's scene went through
// never reaches the next.
TEST_F(SceneCopy, TheLoaderKeepsOneBuildPerFileAndWorld) {
    auto file = test::write_temp("kept.json", kScene);
    BuiltScenes built;
    std::vector<std::string> errors;
    auto first = SceneLoader(world, &built).load(file, "kept", 1, errors);
    ASSERT_TRUE(first && errors.empty());
    const Scene* kept = built.find(file, world);
    ASSERT_NE(kept, nullptr);
    // The kept build is not the scene handed out. The caller gets a copy, so playing it cannot
    // alter what later loads start from.
    EXPECT_NE(kept, first.get());
    // The kept build must never run, since a running scene can no longer be copied.
    EXPECT_FALSE(kept->running());
    first->find("/A/B")->set_name("Renamed");
    // The first load's B has been renamed by now; finding /A/B here shows that the copy came from
    // the untouched build.
    auto second = SceneLoader(world, &built).load(file, "kept", 1, errors);
    EXPECT_NE(second->find("/A/B"), nullptr);
    // The same address as before means the second load reused the build instead of replacing it.
    EXPECT_EQ(built.find(file, world), kept) << "not built again";

    World other{test::quiet_options(), engine::standard_services()};
    // The file alone is not enough to find a build; the same path asked for with another world
    // gives null.
    EXPECT_EQ(built.find(file, other), nullptr) << "a build belongs to its world";
}

} // namespace
