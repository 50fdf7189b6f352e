// The mirrors without a GPU: where a mirror's camera stands and what its picture shows where,
// which mirrors a frame draws, and what the draw list asks of the renderer for them.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "../platform/harness.h"
#include "glb_builder.h"
#include "platform/draw/draw_list.h"
#include "platform/draw/mirrors.h"
#include "platform/draw/model_library.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// Where `p` shows in a mirror: x and y in -1..1 across the picture as its glass and its panel
// show it (left and right swapped from what its camera sees), and whether it shows at all.
struct Seen {
    double x = 0, y = 0;
    bool shows = false;
};
Seen in_picture(const MirrorPose& pose, Vec3 p) {
    Mat4 vp = mirror_projection(0.05, kMirrorFar) * view_matrix(pose.eye, pose.rotation);
    double w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
    if (w <= 0) return {};
    Seen s;
    s.x = -(vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3)) / w;
    s.y = (vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3)) / w;
    s.shows = std::abs(s.x) <= 1 && std::abs(s.y) <= 1;
    return s;
}

// The city bus's mirrors (the model's glass middles), the bus standing at `at` turned by `yaw`.
struct Mirror {
    const char* name;
    double side; // -1 left (the driver's), +1 right (the kerb's)
};
const Mirror kMirrors[] = {{"left", -1}, {"right", 1}};

Vec3 on_bus(Vec3 local, double yaw, Vec3 at) {
    return Quat::euler(0, yaw, 0) * local + at;
}

TEST(MirrorPose, AtTheGlassLookingBackTurnedAwayFromTheSideAndDown) {
    for (double yaw : {0.0, 90.0, 200.0})
        for (const Mirror& m : kMirrors) {
            SCOPED_TRACE(testing::Message() << m.name << " mirror, bus turned " << yaw);
            Vec3 at{30, 0, -12};
            Quat turn = Quat::euler(0, yaw, 0);
            Vec3 glass = on_bus({m.side * 1.36, 2.37, 5.875}, yaw, at);
            MirrorPose pose =
                mirror_pose(glass, turn * Vec3{0, 0, -1}, on_bus({0, 1.6, 0}, yaw, at), {0, 1, 0});
            // In the bus's frame: just behind the glass, looking back, out and a little down.
            Vec3 eye = turn.conjugate() * (pose.eye - at);
            EXPECT_NEAR((eye - Vec3{m.side * 1.36, 2.37, 5.825}).length(), 0, 1e-6);
            Vec3 look = turn.conjugate() * (pose.rotation * Vec3{0, 0, 1});
            EXPECT_LT(look.z, -0.95);
            EXPECT_GT(look.x * m.side, 0.15) << "away from the bus's side";
            EXPECT_LT(look.y, -0.03) << "down towards the road";
            EXPECT_GT((pose.rotation * Vec3{0, 1, 0}).y, 0.99) << "upright";
        }
}

// What a driver checks in a mirror: the bus's own side along the inner edge, the lane beside it
// and the road behind, the side further out further out in the picture (as the glass's u runs),
// and nothing ahead of the bus.
TEST(MirrorPicture, ShowsTheSideAndTheRoadBehindAsAMirrorDoes) {
    for (const Mirror& m : kMirrors) {
        SCOPED_TRACE(m.name);
        MirrorPose pose = mirror_pose({m.side * 1.36, 2.37, 5.875}, {0, 0, -1}, {0, 1.6, 0}, {0, 1, 0});
        Seen side = in_picture(pose, {m.side * 1.25, 1.5, -4});
        Seen lane = in_picture(pose, {m.side * 3.5, 0.5, -25});
        Seen beyond = in_picture(pose, {m.side * 6.0, 0.5, -25});
        ASSERT_TRUE(side.shows && lane.shows && beyond.shows);
        EXPECT_LT(side.x * m.side, -0.4) << "the bus's side on the inner part of the picture";
        // Things on the bus's right show on the picture's right, as in a mirror.
        EXPECT_GT((beyond.x - lane.x) * m.side, 0.1);
        EXPECT_FALSE(in_picture(pose, {0, 1, 30}).shows) << "ahead of the bus";
        // A glass a quarter of the picture wide still has the side along its inner edge.
        double share = 0.286, u_side = 0.5 + 0.5 * side.x * -m.side; // in the glass's u towards the bus
        double middle = 0.5 + mirror_glass_shift(share);
        EXPECT_GT(u_side, middle) << "inside the window's inner half";
        EXPECT_LT(u_side, middle + share / 2);
    }
    EXPECT_DOUBLE_EQ(mirror_glass_shift(1), 0) << "a glass as wide as the picture shows all of it";
    for (double share : {0.05, 0.3, 0.7})
        EXPECT_LE(0.5 + mirror_glass_shift(share) + share / 2, 1 + 1e-12) << "inside the picture";
}

TEST(MirrorSchedule, DrawsAPictureEveryOtherFrameTakingTheMirrorsInTurn) {
    MirrorSchedule s;
    const std::vector<std::string> both{"l", "r"}, left{"l"};
    EXPECT_EQ(s.pick(both, 1), (std::vector<bool>{true, true})) << "both at once, the first time";
    std::vector<int> l, r; // frames each is drawn on
    for (std::uint64_t f = 2; f < 22; ++f) {
        auto d = s.pick(both, f);
        if (d[0]) l.push_back(int(f));
        if (d[1]) r.push_back(int(f));
        EXPECT_FALSE(d[0] && d[1]) << "frame " << f;
    }
    EXPECT_EQ(l.size() + r.size(), 10u) << "one picture every other frame";
    EXPECT_EQ(l.size(), r.size()) << "in turn";
    for (const auto* drawn : {&l, &r})
        for (std::size_t i = 1; i < drawn->size(); ++i)
            EXPECT_LE((*drawn)[i] - (*drawn)[i - 1], int(MirrorSchedule::kLate));
    // Alone, it has every other frame to itself; a mirror coming into use is drawn at once.
    std::vector<bool> alone;
    for (std::uint64_t f = 22; f < 28; ++f)
        alone.push_back(s.pick(left, f)[0]);
    EXPECT_EQ(std::count(alone.begin(), alone.end(), true), 3);
    EXPECT_EQ(s.pick({}, 28), std::vector<bool>{});
    EXPECT_EQ(s.pick({"new"}, 29), std::vector<bool>{true});
    EXPECT_EQ(s.pick(both, 60), (std::vector<bool>{true, true})) << "back in use after a while";
}

// A stand with a mirror's glass 2 m up on its left, facing back (-z), over a body; the camera
// behind it looking forward at the glass; a second stand that calls nothing a mirror; a post
// 30 m behind, where the glass faces: the mirror sees it, the camera does not.
const char* kStand = R"({
  "objects": [
    {"name": "Camera", "position": [0, 2, -3], "components": [{"type": "Camera", "far_clip_plane": 200}]},
    {"name": "Stand", "components": [{"type": "Model", "model": "stand", "mirror_nodes": ["glass"]}]},
    {"name": "Plain", "position": [4, 0, 6], "components": [{"type": "Model", "model": "stand"}]},
    {"name": "Post", "position": [0, 0, -30], "components": [{"type": "Shape", "kind": "box", "size": [1, 3, 1]}]}
  ]})";

test::Glb stand() {
    test::Glb g;
    const float w = 0.12f, h = 0.21f;
    int pos = g.accessor<float>({-w, -h, 0, -w, h, 0, w, h, 0, w, -h, 0}, 5126, "VEC3", 4);
    int nrm = g.accessor<float>({0, 0, -1, 0, 0, -1, 0, 0, -1, 0, 0, -1}, 5126, "VEC3", 4);
    int uv = g.accessor<float>({0, 1, 0, 0, 1, 0, 1, 1}, 5126, "VEC2", 4);
    int idx = g.accessor<std::uint16_t>({0, 1, 2, 0, 2, 3}, 5123, "SCALAR", 6);
    int bpos = g.accessor<float>({-1, 0, 0, 1, 0, 0, 0, 1.5f, 0}, 5126, "VEC3", 3);
    int bnrm = g.accessor<float>({0, 0, -1, 0, 0, -1, 0, 0, -1}, 5126, "VEC3", 3);
    int bidx = g.accessor<std::uint16_t>({0, 1, 2}, 5123, "SCALAR", 3);
    g.doc["materials"] = {{{"name", "mirror"}}, {{"name", "paint"}}};
    g.doc["meshes"] = {
        {{"name", "glass"},
         {"primitives",
          {{{"attributes", {{"POSITION", pos}, {"NORMAL", nrm}, {"TEXCOORD_0", uv}}},
            {"indices", idx},
            {"material", 0}}}}},
        {{"name", "body"},
         {"primitives",
          {{{"attributes", {{"POSITION", bpos}, {"NORMAL", bnrm}}}, {"indices", bidx}, {"material", 1}}}}}};
    g.doc["nodes"] = {{{"name", "stand"}, {"children", {1, 2}}},
                      {{"name", "glass"}, {"mesh", 0}, {"translation", {-1, 2, 0}}},
                      {{"name", "body"}, {"mesh", 1}}};
    g.doc["scenes"] = {{{"nodes", {0}}}};
    g.doc["scene"] = 0;
    return g;
}

struct MirrorDraws : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    std::set<std::string> warned;
    std::filesystem::path dir = test::write_temp("mirror_models/.keep", "").parent_path();
    ModelLibrary library{dir};
    FigureMotion motion;
    MirrorSchedule schedule;
    std::uint64_t frame = 0;

    void SetUp() override {
        test::save(stand(), dir / "stand.glb");
        world.load_scene_file(test::write_temp("stand.json", kStand));
        world.frame();
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    DrawList build(std::vector<std::string> shown = {}) {
        ModelContext ctx{library, motion, 1.0 / 60, ++frame, std::move(shown), &schedule};
        return build_draw_list(world, 16.0 / 9.0, warned, &ctx);
    }
    void camera_at(Vec3 p, Quat r = {}) {
        Object& c = *world.scene()->find("/Camera");
        c.set_position(p);
        c.set_rotation(r);
    }
    // The plain draws of a glass node, among the opaque models.
    int plain_glasses(const DrawList& d) {
        return int(std::count_if(d.model_opaque.begin(), d.model_opaque.end(), [](const ModelDraw& m) {
            const ModelBatch& b = m.model->batches[std::size_t(m.batch)];
            return b.node >= 0 && m.model->data.nodes[std::size_t(b.node)].name == "glass";
        }));
    }
};

TEST_F(MirrorDraws, AGlassSeenNearShowsItsPictureDrawnFromItsPoseWithoutShadows) {
    DrawList d = build();
    ASSERT_EQ(d.mirrors.size(), 1u) << "only the model that calls it a mirror";
    const MirrorPicture& p = d.mirrors[0];
    EXPECT_EQ(p.name, "glass");
    EXPECT_TRUE(p.wanted && p.fresh);
    EXPECT_NEAR((p.pose.eye - Vec3{-1, 2, -0.05}).length(), 0, 1e-6);
    ASSERT_EQ(d.mirror_faces.size(), 1u);
    EXPECT_EQ(d.mirror_faces[0].picture, 0);
    EXPECT_EQ(plain_glasses(d), 1) << "the other stand's glass is plain";
    // Its glass is narrower than the picture: the middle share across, all of it up, its window
    // moved towards the stand's middle (+u, the stand's +x, from a glass on its left).
    EXPECT_NEAR(d.mirror_faces[0].crop[0], (0.24 / 0.42) / 2.0, 1e-5);
    EXPECT_FLOAT_EQ(d.mirror_faces[0].crop[1], 1);
    EXPECT_GT(d.mirror_faces[0].crop[2], 0);
    // The picture: unshadowed, from the pose; it sees the post behind the stand.
    const DrawList& v = p.view;
    EXPECT_TRUE(v.has_camera && !v.shadows);
    EXPECT_TRUE(v.mirrors.empty() && v.mirror_faces.empty()) << "no mirrors inside a mirror";
    EXPECT_EQ(v.eye, p.pose.eye);
    std::size_t boxes = 0;
    for (const auto& batch : v.opaque[std::size_t(Shape::Kind::Box)])
        boxes += batch.size();
    EXPECT_EQ(boxes, 1u) << "the post behind";
    std::size_t seen_boxes = 0;
    for (const auto& batch : d.opaque[std::size_t(Shape::Kind::Box)])
        seen_boxes += batch.size();
    EXPECT_EQ(seen_boxes, 0u) << "behind the main camera";
}

TEST_F(MirrorDraws, AGlassFarOrSeenFromBehindIsPlainAndItsPictureIsDrawnOnlyForTheUi) {
    struct Case {
        const char* name;
        Vec3 eye;
        Quat rotation;
    };
    const Case cases[] = {{"far", {0, 2, -60}, {}}, {"from in front", {-1, 2, 12}, Quat::euler(0, 180, 0)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        camera_at(c.eye, c.rotation);
        DrawList d = build();
        ASSERT_EQ(d.mirrors.size(), 1u);
        EXPECT_FALSE(d.mirrors[0].wanted || d.mirrors[0].fresh);
        EXPECT_TRUE(d.mirror_faces.empty());
        EXPECT_EQ(plain_glasses(d), 2);
        DrawList shown = build({"glass"});
        EXPECT_TRUE(shown.mirrors[0].wanted);
        EXPECT_TRUE(shown.mirrors[0].fresh) << "the UI's panel has it drawn";
        EXPECT_TRUE(shown.mirror_faces.empty());
    }
    // The camera looking away: the stand is out of view, yet the UI's picture is still drawn.
    camera_at({0, 2, -3}, Quat::euler(0, 180, 0));
    DrawList away = build({"glass"}), next = build({"glass"});
    ASSERT_EQ(away.mirrors.size(), 1u);
    EXPECT_TRUE(away.mirrors[0].wanted && next.mirrors[0].wanted);
    EXPECT_NE(away.mirrors[0].fresh, next.mirrors[0].fresh) << "drawn every other frame";
}

TEST_F(MirrorDraws, WithoutASchedulePlainGlassesAndNoPictures) {
    ModelContext ctx{library, motion, 1.0 / 60, ++frame};
    DrawList d = build_draw_list(world, 16.0 / 9.0, warned, &ctx);
    EXPECT_TRUE(d.mirrors.empty() && d.mirror_faces.empty());
    EXPECT_EQ(plain_glasses(d), 2);
}

} // namespace
