#include <gtest/gtest.h>

#include "../platform/harness.h"
#include "glb_builder.h"
#include "platform/components/render.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/model_library.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// A camera at the origin looking along +z; two posts (one model, two places) and a figure in
// front of it, a post behind it, and a model that has no file.
const char* kYard = R"({
  "materials": {"red": {"color": [1, 0, 0]}},
  "objects": [
    {"name": "Camera", "components": [{"type": "Camera", "far_clip_plane": 100}]},
    {"name": "PostA", "position": [0, 0, 10], "components": [{"type": "Model", "model": "post"}]},
    {"name": "PostB", "position": [2, 0, 10], "components": [{"type": "Model", "model": "post", "paint": "red"}]},
    {"name": "Behind", "position": [0, 0, -10], "components": [{"type": "Model", "model": "post"}]},
    {"name": "Figure", "position": [-2, 0, 8], "components": [{"type": "Model", "model": "figure"}]},
    {"name": "Ghost", "position": [0, 0, 12], "components": [{"type": "Model", "model": "nowhere"}]}
  ]})";

struct ModelDraws : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    std::set<std::string> warned;
    std::filesystem::path dir = test::write_temp("models/.keep", "").parent_path();
    ModelLibrary library{dir};
    FigureMotion motion;
    std::uint64_t frame = 0;

    void SetUp() override {
        test::save(test::plain_arm(), dir / "post.glb");
        test::Glb figure = test::skinned_arm();
        figure.doc["animations"][0]["name"] = "walk";
        figure.doc["animations"].push_back(figure.doc["animations"][0]);
        figure.doc["animations"][1]["name"] = "idle";
        figure.doc["animations"].push_back(figure.doc["animations"][0]);
        figure.doc["animations"][2]["name"] = "sit";
        test::save(figure, dir / "figure.glb");
        world.load_scene_file(test::write_temp("yard.json", kYard));
        world.frame();
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    DrawList build(double dt = 1.0 / 60) {
        ModelContext ctx{library, motion, dt, ++frame};
        return build_draw_list(world, 16.0 / 9.0, warned, &ctx);
    }
    Object& object(const char* path) { return *world.scene()->find(path); }
};

TEST_F(ModelDraws, EachPrimitiveAtItsPlaceWithItsMaterialAndOneRunPerPrimitive) {
    DrawList d = build();
    ASSERT_EQ(d.model_opaque.size(), 3u) << "two posts and the figure; not the one behind, not the ghost";
    // The posts share a primitive, so they are one run, near to far.
    std::size_t first_post = d.model_opaque[0].joints < 0 ? 0 : 1;
    const ModelDraw &a = d.model_opaque[first_post], &b = d.model_opaque[first_post + 1];
    EXPECT_EQ(a.model, b.model);
    EXPECT_EQ(a.joints, -1);
    EXPECT_FLOAT_EQ(a.instance.model[3], 0.0f);   // x of PostA
    EXPECT_FLOAT_EQ(b.instance.model[3], 2.0f);   // x of PostB
    EXPECT_FLOAT_EQ(a.instance.model[11], 10.0f); // z
    // The file's (linear) colour is in the vertices; `paint` recolours the material called
    // "paint" (material 0), from the library's colour (display terms) made linear.
    const ModelBatch& batch = a.model->batches[std::size_t(a.batch)];
    EXPECT_EQ(a.batch, a.model->whole) << "nothing moves the posts: all of each in one batch";
    EXPECT_FLOAT_EQ(batch.vertices[16], 0.5f);
    EXPECT_FLOAT_EQ(batch.vertices[19], 0.0f) << "material 0";
    EXPECT_FLOAT_EQ(a.instance.paint[3], -1.0f) << "not painted";
    EXPECT_FLOAT_EQ(b.instance.paint[0], 1.0f) << "painted red";
    EXPECT_FLOAT_EQ(b.instance.paint[1], 0.0f);
    EXPECT_FLOAT_EQ(b.instance.paint[3], 0.0f);
    // The file's glow, lit.
    EXPECT_GT(batch.vertices[20], 0.0f);
    EXPECT_FLOAT_EQ(a.instance.shade[0], 1.0f);
    // The figure is skinned: its two joint matrices are in the list.
    const ModelDraw& f = d.model_opaque[first_post == 0 ? 2 : 0];
    ASSERT_GE(f.joints, 0);
    EXPECT_EQ(d.joints.size(), 2u);
    EXPECT_EQ(test::count(world.trace(), "log"), 1) << "the ghost's missing file, once";
    build();
    EXPECT_EQ(test::count(world.trace(), "log"), 1);
}

TEST_F(ModelDraws, FiguresWalkWhileTheyMoveAndStandWhenTheyStop) {
    Object& fig = object("/Figure");
    const LoadedModel* m = library.get("figure", world.log());
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->walk, 0);
    ASSERT_GE(m->idle, 0);
    const Model* key = &*fig.get_component<Model>();
    std::uint64_t f = 0;
    FigureMotion::State s;
    for (int i = 0; i < 30; ++i) {
        fig.set_position(fig.position() + Vec3{0, 0, 0.05}); // 3 m/s
        s = motion.update(key, *m, fig.position(), 1.0 / 60, ++f);
    }
    EXPECT_EQ(s.clip, m->walk);
    EXPECT_GT(s.speed, 2.0);
    double t = s.time;
    s = motion.update(key, *m, fig.position() + Vec3{0, 0, 0.05}, 1.0 / 60, ++f);
    // At 3 m/s on a clip made for 1.4 m/s the clip runs faster than time.
    EXPECT_NEAR(s.time - t, 1.0 / 60 * s.speed / m->walk_speed, 1e-6);
    for (int i = 0; i < 60; ++i)
        s = motion.update(key, *m, fig.position() + Vec3{0, 0, 0.05}, 1.0 / 60, ++f);
    EXPECT_EQ(s.clip, m->idle);
    // Paused (no game time): the pose holds.
    double held = s.time;
    s = motion.update(key, *m, fig.position() + Vec3{0, 0, 0.05}, 0, ++f);
    EXPECT_EQ(s.time, held);
}

// A rider who sits: stands (not seated) before walking, walks, sits down once at rest and stays
// seated while the bus carries it; one who does not sit stands about as before.
TEST_F(ModelDraws, ARiderWhoSitsSitsDownAfterWalkingAndRidesSeated) {
    const LoadedModel* m = library.get("figure", world.log());
    ASSERT_NE(m, nullptr);
    ASSERT_GE(m->sit, 0);
    for (bool sits : {true, false}) {
        FigureMotion fm;
        int key_object = 0;
        const Model* key = reinterpret_cast<const Model*>(&key_object); // only an identity
        Vec3 p{0, 0, 0};
        std::uint64_t f = 0;
        FigureMotion::State s;
        for (int i = 0; i < 30; ++i)
            s = fm.update(key, *m, p, 1.0 / 60, ++f, sits);
        EXPECT_EQ(s.clip, m->idle) << "waiting, not yet walked: it stands";
        for (int i = 0; i < 60; ++i)
            s = fm.update(key, *m, p = p + Vec3{0, 0, 0.025}, 1.0 / 60, ++f, sits);
        EXPECT_EQ(s.clip, m->walk);
        double d = m->data.animations[std::size_t(m->sit)].duration;
        for (int i = 0; i < 60 + int(d * 60); ++i)
            s = fm.update(key, *m, p, 1.0 / 60, ++f, sits);
        EXPECT_EQ(s.clip, sits ? m->sit : m->idle);
        if (sits) {
            EXPECT_DOUBLE_EQ(s.time, d) << "sat down: the last frame held";
        }
        for (int i = 0; i < 60; ++i) // the bus drives off with it
            s = fm.update(key, *m, p = p + Vec3{0, 0, 0.15}, 1.0 / 60, ++f, sits);
        EXPECT_EQ(s.clip, sits ? m->sit : m->walk);
    }
}

} // namespace
