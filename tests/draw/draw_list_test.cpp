/*
 * Checks how a scene becomes what the renderer draws: batches of shapes by kind and pattern, the
 * chosen camera, lamps, sky and night glow. The later tests take single steps of that work, namely
 * culling, the horizon row, a sphere's screen rectangle, lamps per screen tile and the sun's
 * shadow map. Scene tests load JSON, run a frame and build a draw list; the geometric ones feed
 * matrices or hand-made lists straight in. Several compare the result with a plain calculation
 * written out in the test, so both sides must keep the same axes: +z ahead in the world, -z ahead
 * in view space.
 */
#include "platform/draw/draw_list.h"

#include <gtest/gtest.h>

#include <cmath>

#include "../platform/harness.h"
#include "platform/components/lights_camera.h"
#include "platform/core/value.h"
#include "platform/services/standard_services.h"

using namespace engine;

namespace {

// A camera at the origin looking along +z (far clip 100); in front of it a box of a scene
// material, a box of a material no library has, one whose renderer overrides its material, one
// with its renderer switched off, one behind the camera and one past the far clip; a street
// lamp, a headlight and a lamp switched off.
const char* kStreet = R"({
  "ambient_intensity": 0.4,
  "sky": "dusk",
  "materials": {
    "dusk": {"color": [0.2, 0.1, 0.3], "pattern_color": [1, 0.6, 0.2]},
    "brick": {"color": [0.6, 0.3, 0.2], "pattern": "bricks", "scale": 0.5},
    "glass": {"color": [0.3, 0.4, 0.5], "alpha": 0.5}
  },
  "objects": [
    {"name": "Camera", "components": [{"type": "Camera", "far_clip_plane": 100, "field_of_view": 60}]},
    {"name": "Wall", "position": [0, 0, 10], "components": [{"type": "Shape", "kind": "box", "material": "brick"}]},
    {"name": "Odd", "position": [1, 0, 10], "components": [{"type": "Shape", "kind": "sphere", "material": "nowhere"}]},
    {"name": "Odd2", "position": [-1, 0, 10], "components": [{"type": "Shape", "kind": "sphere", "material": "nowhere"}]},
    {"name": "Pane", "position": [0, 1, 10], "components": [
      {"type": "Shape", "kind": "plane", "material": "brick"},
      {"type": "Renderer", "materials": [{"material": "glass", "offsets": {"_MainTex": [0.25, 0]}}]}]},
    {"name": "Hidden", "position": [0, 2, 10], "components": [
      {"type": "Shape", "kind": "box", "material": "brick"}, {"type": "Renderer", "enabled": false, "materials": ["brick"]}]},
    {"name": "Behind", "position": [0, 0, -10], "components": [{"type": "Shape", "kind": "box", "material": "brick"}]},
    {"name": "Far", "position": [0, 0, 150], "components": [{"type": "Shape", "kind": "box", "material": "brick"}]},
    {"name": "Lamp", "position": [3, 4, 20], "components": [{"type": "Light", "range": 12, "intensity": 2}]},
    {"name": "Head", "position": [0, 1, 5], "components": [{"type": "Light", "range": 30, "spot_angle": 60}]},
    {"name": "Off", "position": [0, 1, 6], "components": [{"type": "Light", "enabled": false}]}
  ]})";

// Holds the street scene and the set of materials already warned about. The set outlives a single
// build, which is what lets a second build of the same scene stay quiet.
struct DrawLists : ::testing::Test {
    World world{test::quiet_options(), standard_services()};
    std::set<std::string> warned;
    void SetUp() override {
        world.load_scene_file(test::write_temp("street.json", kStreet));
        world.frame();
        ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    }
    DrawList build() { return build_draw_list(world, 16.0 / 9.0, warned); }
    // Batches are indexed by shape kind first and pattern number second; pattern 0 is where shapes
    // without a known pattern land.
    static std::size_t count(const DrawList::Batches& b, Shape::Kind k, int pattern) {
        return b[std::size_t(k)][std::size_t(pattern)].size();
    }
};

TEST_F(DrawLists, WhatTheCameraSeesIsDrawnWithItsMaterial) {
    DrawList d = build();
    ASSERT_TRUE(d.has_camera);
    // The scene has seven shapes: four drawn, two culled, and the one with its renderer off, which
    // counts as neither.
    EXPECT_EQ(d.drawn, 4) << "wall, two odd spheres, pane";
    EXPECT_EQ(d.culled, 2) << "behind the camera and past the far clip";
    ASSERT_EQ(count(d.opaque, Shape::Kind::Box, pattern_number("bricks")), 1u);
    const DrawInstance& wall = d.opaque[0][std::size_t(pattern_number("bricks"))][0];
    // The brick's red of 0.6 is squared on its way in: 0.6 * 0.6 = 0.36. The sky colour checked
    // further down keeps the 0.2 written in the scene.
    EXPECT_NEAR(wall.color[0], 0.36, 1e-6) << "linear: light adds up in linear terms";
    EXPECT_FLOAT_EQ(wall.params[0], 0.5f) << "the pattern's repeat";
    // The matrix is stored row by row, so the place sits at the end of each row: x at 3, z at 11.
    EXPECT_FLOAT_EQ(wall.model[3], 0) << "x of the wall's place";
    EXPECT_FLOAT_EQ(wall.model[11], 10) << "z of the wall's place";
    // The renderer's material wins over the shape's, with its texture offset; see-through.
    ASSERT_EQ(count(d.transparent, Shape::Kind::Plane, 0), 1u);
    // An alpha of 0.5 moves the pane from the opaque batches to the transparent ones. Its alpha is
    // the fourth colour component and its texture offset begins at params[2].
    const DrawInstance& pane = d.transparent[std::size_t(Shape::Kind::Plane)][0][0];
    EXPECT_FLOAT_EQ(pane.color[3], 0.5f);
    EXPECT_FLOAT_EQ(pane.params[2], 0.25f);
    EXPECT_DOUBLE_EQ(d.ambient, 0.4);
    EXPECT_DOUBLE_EQ(d.sky_top.x, 0.2);
    EXPECT_DOUBLE_EQ(d.far_clip, 100);
}

TEST_F(DrawLists, AMissingMaterialIsLoudAndLoggedOnce) {
    // Two builds with two objects each ask for the missing material four times, yet the trace may
    // name it once.
    build();
    DrawList d = build();
    ASSERT_EQ(count(d.opaque, Shape::Kind::Sphere, 0), 2u);
    for (auto& s : d.opaque[std::size_t(Shape::Kind::Sphere)][0]) {
        EXPECT_FLOAT_EQ(s.color[0], float(kMissingColor.x));
        EXPECT_FLOAT_EQ(s.color[1], float(kMissingColor.y));
        EXPECT_GT(s.params[1], 0) << "glows, so it shows at night too";
    }
    int lines = 0;
    for (auto& e : world.trace().events())
        if (to_json(e.data).find("nowhere") != std::string::npos) ++lines;
    EXPECT_EQ(lines, 1);
}

TEST_F(DrawLists, LampsInViewAreShadedNearestFirst) {
    DrawList d = build();
    ASSERT_EQ(d.visible_lamps.size(), 2u) << "the switched-off lamp gives no light";
    ASSERT_EQ(d.shaded_lamps.size(), 2u);
    // The headlight is about 5.1 units from the camera and the street lamp about 20.6, so the
    // scene's order, lamp first, has to be reversed.
    const Lamp& head = d.shaded_lamps[0];
    EXPECT_DOUBLE_EQ(head.position.z, 5);
    // The spot angle is the full width of the cone, so the cutoff is the cosine of half of it: 60
    // degrees gives cos 30.
    EXPECT_NEAR(head.cos_cutoff, std::cos(deg2rad(30)), 1e-9);
    EXPECT_NEAR(head.direction.z, 1, 1e-9);
    const Lamp& lamp = d.shaded_lamps[1];
    // No cosine is as low as -2, so a cutoff test against it can exclude no direction.
    EXPECT_EQ(lamp.cos_cutoff, -2) << "a point lamp";
    EXPECT_DOUBLE_EQ(lamp.color.x, 2) << "colour times intensity";
}

TEST_F(DrawLists, TheCameraWithTheHighestPriorityIsTheView) {
    Scene& s = *world.scene();
    Object& story = s.create_object("Story");
    story.set_local_position({0, 0, 200});
    story.set_local_rotation(Quat::euler(0, 180, 0)); // looking back along -z
    // The driving camera stays active, so priority alone decides between the two.
    story.add_component<Camera>().priority = 10;
    DrawList d = build();
    EXPECT_DOUBLE_EQ(d.eye.z, 200);
    // The farthest shape, at z = -10, is 210 units away, beyond the driving camera's clip of 100.
    // Six are drawn because the one with its renderer off still stays out.
    EXPECT_EQ(d.drawn, 6) << "looking back, every shape is in front of it and within its 1000 m";
    // No frame runs before the next build, so the choice of camera must follow the change at once.
    story.set_active(false);
    EXPECT_DOUBLE_EQ(build().eye.z, 0) << "the driving camera again";
}

TEST_F(DrawLists, NoCameraNoView) {
    world.scene()->find("/Camera")->set_active(false);
    DrawList d = build();
    EXPECT_FALSE(d.has_camera);
    EXPECT_EQ(d.drawn, 0);
}

// A night glow adds to a material's own glow as the light fades: nothing by day, all of it
// once the night is dark, the day/night ramp between.
TEST(NightGlow, GrowsAsTheLightFades) {
    World world{test::quiet_options(), standard_services()};
    world.load_scene_file(test::write_temp("poster.json", R"({
      "ambient_intensity": 1,
      "materials": {"poster": {"color": [1, 0, 0], "pattern": "stripes", "emissive": 0.5, "night_glow": 2}},
      "objects": [
        {"name": "Camera", "components": [{"type": "Camera"}]},
        {"name": "Board", "position": [0, 0, 10], "components": [{"type": "Shape", "kind": "box", "material": "poster"}]}
      ]})"));
    world.frame();
    ASSERT_TRUE(world.last_load_errors().empty()) << world.last_load_errors().front();
    std::set<std::string> warned;
    // Night runs from 0 at an ambient of 0.9 to 1 at 0.4 and is held at those ends: 0.65 gives
    // (0.9 - 0.65) / 0.5 = 0.5. The glow is then 0.5 + 2 * 0.5 = 1.5, and in full dark 0.5 + 2 =
    // 2.5.
    const struct {
        double ambient, night, emissive;
    } cases[] = {{1.2, 0, 0.5}, {0.9, 0, 0.5}, {0.65, 0.5, 1.5}, {0.4, 1, 2.5}, {0.05, 1, 2.5}};
    for (const auto& c : cases) {
        world.scene()->render_settings().ambient_intensity = c.ambient;
        DrawList d = build_draw_list(world, 16.0 / 9.0, warned);
        EXPECT_NEAR(d.night, c.night, 1e-9) << "ambient " << c.ambient;
        const auto& boards = d.opaque[std::size_t(Shape::Kind::Box)][std::size_t(pattern_number("stripes"))];
        ASSERT_EQ(boards.size(), 1u);
        EXPECT_NEAR(boards[0].params[1], c.emissive, 1e-6) << "ambient " << c.ambient;
    }
}

TEST(CameraChoice, PriorityFirstThenTheLatestLive) {
    World world{test::quiet_options(), standard_services()};
    Scene& s = world.create_scene("cams");
    auto& a = s.create_object("A").add_component<Camera>();
    auto& b = s.create_object("B").add_component<Camera>();
    world.frame();
    EXPECT_EQ(active_camera({&a, &b}), &b) << "equal priority: the one live last";
    // Switching A off and on makes it the one that went live last. The list passed in keeps its
    // order, so the change of winner cannot come from position.
    a.object().set_active(false);
    a.object().set_active(true);
    EXPECT_EQ(active_camera({&a, &b}), &a);
    b.priority = 1;
    EXPECT_EQ(active_camera({&a, &b}), &b);
    // With no cameras the answer is null, which the caller has to handle.
    EXPECT_EQ(active_camera({}), nullptr);
}

TEST(Frustum, SeesWhatIsInFrontWithinTheClips) {
    Mat4 vp = perspective(60, 1, 0.3, 100) * view_matrix({0, 0, 0}, Quat{});
    Frustum f(vp);
    EXPECT_TRUE(f.sees({0, 0, 10}, 0.5));
    EXPECT_FALSE(f.sees({0, 0, -10}, 0.5));
    EXPECT_FALSE(f.sees({0, 0, 120}, 0.5));
    // Both spheres at 120 have their centres past the far clip of 100; a radius of 30 reaches back
    // to 90, while 0.5 only reaches 119.5.
    EXPECT_TRUE(f.sees({0, 0, 120}, 30)) << "a big thing reaching into view";
    // At 10 units ahead the view is about 5.8 wide to each side, so 50 is well out.
    EXPECT_FALSE(f.sees({50, 0, 10}, 1)) << "far off to the side";
    // +x is to the right on screen looking along +z.
    Vec3 right = view_matrix({0, 0, 0}, Quat{}).transform_point({1, 0, 5});
    EXPECT_GT(right.x, 0);
    EXPECT_LT(right.z, 0) << "GL's view looks down -z";
}

// Where the sky starts, against the rays built from the camera's own axes: below the floor every
// ray of the row points down, just above it one at the row's ends points up.
TEST(HorizonFloor, IsWhereTheRowsStartLookingUp) {
    struct Case {
        const char* what;
        Vec3 euler; // pitch, yaw, roll
    };
    const Case cases[] = {{"level", {0, 0, 0}},
                          {"pitched 10", {10, 0, 0}},
                          {"pitched -20", {-20, 0, 0}},
                          {"rolled", {0, 0, 15}},
                          {"all three", {12, 140, -8}},
                          {"horizon above the view", {-70, 0, 0}},
                          {"horizon below the view", {70, 30, 0}}};
    const double fov = 60, aspect = 16.0 / 9.0, t = std::tan(30 * 3.14159265358979 / 180);
    Mat4 projection = perspective(fov, aspect, 0.3, 500);
    for (const Case& c : cases) {
        Quat q = Quat::euler(c.euler);
        double floor = horizon_floor(view_matrix({3, 2, 1}, q), projection);
        Vec3 right = q * Vec3{1, 0, 0}, up = q * Vec3{0, 1, 0}, forward = q * Vec3{0, 0, 1};
        // Vertical part of the ray through screen point (x, y): forward, plus the camera's right
        // and up axes scaled by the half-width and half-height of the view at distance 1.
        auto height = [&](double x, double y) {
            return (forward + right * (x * t * aspect) + up * (y * t)).y;
        };
        // Height changes linearly along a row, so its largest value is at one of the two ends and
        // the points between need no check.
        auto row_up = [&](double y) { return std::max(height(-1, y), height(1, y)); };
        ASSERT_GE(floor, -1) << c.what;
        ASSERT_LE(floor, 1) << c.what;
        // At an end of the range there is no row beyond to test, so the outermost row itself is
        // checked instead.
        if (floor > -1) {
            EXPECT_LT(row_up(floor - 1e-3), 0) << c.what;
        } else {
            EXPECT_GE(row_up(-1), 0) << c.what << ": the bottom row looks up";
        }
        if (floor < 1) {
            EXPECT_GT(row_up(floor + 1e-3), 0) << c.what;
        } else {
            EXPECT_LE(row_up(1), 0) << c.what << ": the top row looks down";
        }
    }
    // Looking straight down, all rays have the same height and no row separates ground from sky.
    // The result is then -1, the floor that rules out no row.
    EXPECT_EQ(horizon_floor(view_matrix({0, 0, 0}, Quat::euler(90, 0, 0)), projection), -1)
        << "straight down";
    EXPECT_EQ(horizon_floor(view_matrix({0, 0, 0}, Quat::euler(0, 0, 180)), projection), -1) << "upside down";
}

} // namespace

namespace {

// The screen rect of a sphere against a brute-force one: points of its surface and of its
// disc on the near plane, those in front of the near plane projected.
TEST(ScreenBounds, AreTheSpheresVisiblePartOnTheScreen) {
    const double near_clip = 0.3;
    Mat4 projection = perspective(60, 16.0 / 9.0, near_clip, 500);
    Mat4 view = view_matrix({0, 0, 0}, Quat{});
    Mat4 vp = projection * view;
    struct Case {
        Vec3 center;
        double radius;
        const char* what;
    };
    const Case cases[] = {
        {{0, 0, 20}, 2, "ahead"},
        {{8, 3, 15}, 4, "ahead, off to the side"},
        {{-3, 5, 1}, 6, "crossing the near plane beside the eye"},
        {{3, 0, 1}, 2, "one tangent behind the near plane, on the right"},
        {{-3, 0.5, 1}, 2, "one tangent behind the near plane, on the left"},
        {{2, 6, -3}, 5, "mostly behind, reaching past the eye"},
        {{0.5, 0.2, 0.5}, 3, "round the eye"},
        {{-30, 0, 10}, 4, "off the screen to the left"},
        {{0, 0, -10}, 3, "behind"},
    };
    for (const Case& c : cases) {
        // Starts as an inside-out range, so if no point is added x0 stays above x1 and the sphere
        // counts as unseen.
        double x0 = 2, y0 = 2, x1 = -2, y1 = -2;
        auto add = [&](Vec3 p) {
            Vec3 v = view.transform_point(p);
            // Points nearer than the near plane, or behind the eye, are left out: dividing by
            // their small or negative w would throw them far off or mirror them to the other side.
            if (v.z > -near_clip) return;
            double w = vp.at(3, 0) * p.x + vp.at(3, 1) * p.y + vp.at(3, 2) * p.z + vp.at(3, 3);
            double x = (vp.at(0, 0) * p.x + vp.at(0, 1) * p.y + vp.at(0, 2) * p.z + vp.at(0, 3)) / w;
            double y = (vp.at(1, 0) * p.x + vp.at(1, 1) * p.y + vp.at(1, 2) * p.z + vp.at(1, 3)) / w;
            // Each bound is clamped on one side only. A sphere wholly off to the left keeps x1
            // below -1 and one off to the right keeps x0 above 1, which is how the visibility
            // check below tells them from spheres that touch the screen.
            x0 = std::min(x0, std::max(-1.0, x)), x1 = std::max(x1, std::min(1.0, x));
            y0 = std::min(y0, std::max(-1.0, y)), y1 = std::max(y1, std::min(1.0, y));
        };
        const int n = 400;
        for (int i = 0; i < n; ++i)
            for (int j = 0; j <= n / 2; ++j) {
                double a = 2 * kPi * i / n, b = kPi * j / (n / 2);
                add(c.center +
                    Vec3{std::sin(b) * std::cos(a), std::cos(b), std::sin(b) * std::sin(a)} * c.radius);
                // The disc where the near plane cuts it (the view looks along +z here).
                double dz = near_clip + 1e-6 - c.center.z;
                if (std::abs(dz) < c.radius) {
                    // The cut through the sphere is a circle of radius sqrt(r * r - dz * dz), and
                    // j scales it from the centre to the rim. For the sphere of radius 3 round the
                    // eye, dz is about -0.2 and the rim lies at about 2.99.
                    double k = std::sqrt(c.radius * c.radius - dz * dz) * j / (n / 2);
                    add({c.center.x + k * std::cos(a), c.center.y + k * std::sin(a), near_clip + 1e-6});
                }
            }
        ScreenBounds s;
        bool seen = s.of_sphere(view, projection, near_clip, {c.center, c.radius});
        bool brute = x0 <= x1 && y0 <= y1 && x1 > -1 && x0 < 1 && y1 > -1 && y0 < 1;
        ASSERT_EQ(seen, brute) << c.what;
        // The rectangle is compared only when both ways agree that something is visible.
        if (!seen) continue;
        // The brute-force edge comes from sampled points, so it can fall a little short of the
        // true one.
        EXPECT_NEAR(s.x0, x0, 0.02) << c.what;
        EXPECT_NEAR(s.x1, x1, 0.02) << c.what;
        EXPECT_NEAR(s.y0, y0, 0.02) << c.what;
        EXPECT_NEAR(s.y1, y1, 0.02) << c.what;
    }
}

// A street lamp that reaches past the camera lights the tiles it can reach, not the whole screen.
TEST(LampTiles, ALampBesideTheCameraLightsOnlyItsSide) {
    DrawList list;
    list.has_camera = true;
    list.near_clip = 0.3;
    list.view = view_matrix({0, 0, 0}, Quat{});
    list.projection = perspective(60, 16.0 / 9.0, list.near_clip, 500);
    Lamp lamp;
    // With a range of 8 around z = 6 the lamp's sphere runs from z = -2 to 14, crossing the
    // camera's plane.
    lamp.position = {10, 4, 6}; // its range reaches behind the camera
    lamp.range = 8;
    lamp.color = {1, 1, 1};
    list.shaded_lamps = {lamp};
    LampTiles t = assign_lamp_tiles(list, 1280, 720, 64, 4);
    // 1280 / 64 is 20 columns; 720 / 64 is 11.25, rounded up so that the partial row still has
    // tiles.
    ASSERT_EQ(t.columns, 20);
    ASSERT_EQ(t.rows, 12);
    EXPECT_GT(t.lit_tiles, 0);
    EXPECT_LT(t.lit_tiles, t.columns * t.rows / 2) << "the lamp is off to the right";
    // Each tile owns four consecutive slots, filled from the first, and an id of 0 marks an empty
    // one. Row 0 is the bottom of the screen.
    auto lit = [&](int col, int row) { return t.ids[std::size_t((row * t.columns + col) * 4)] != 0; };
    EXPECT_TRUE(lit(t.columns - 1, t.rows - 1)) << "top right";
    EXPECT_FALSE(lit(0, 0)) << "bottom left";
    // Turned round, the camera still has the lamp's sphere reaching 2 units in front of it, but
    // too far to the side to enter the view, so no tile may be lit.
    list.view = view_matrix({0, 0, 0}, Quat::euler(0, 180, 0)); // looking away
    EXPECT_EQ(assign_lamp_tiles(list, 1280, 720, 64, 4).lit_tiles, 0);
}

// What the shader reads of each tile: the lamps in order, three texels each, and zeros from the
// first empty slot on, so it stops there (a tile's list never resumes after a gap).
TEST(LampTiles, TexelsHoldEachTilesLampsAndEndAtTheFirstEmptySlot) {
    Lamp a, b;
    a.position = {1, 2, 3}, a.range = 4, a.color = {0.5, 1, 0}, a.direction = {0, 0, 1}, a.cos_cutoff = -2;
    b.position = {-5, 6, 7}, b.range = 0.5, b.color = {1, 1, 1}, b.direction = {0, -1, 0}, b.cos_cutoff = 0.7;
    LampTiles t;
    t.columns = 3, t.rows = 1;
    // Ids count from 1, so 1 is lamp a and 2 is lamp b. The first tile holds more lamps than are
    // read, the second has a gap before its lamp, and the third has a single lamp.
    t.ids = {2, 1, 1, 0, /* */ 0, 2, 0, 0, /* */ 1, 0, 0, 0};
    // Four slots are stored per tile and two are read, giving 3 * 2 entries of 12 floats, 72 in
    // all.
    std::vector<float> x = t.texels({a, b}, 4, 2, 2.0);
    ASSERT_EQ(x.size(), 3u * 2 * 12);
    // Cuts out the 12 floats of one lamp slot; tile 2, slot 0 starts at (2 * 2 + 0) * 12 = 48.
    auto lamp = [&](int tile, int k) {
        return std::vector<float>(x.begin() + (tile * 2 + k) * 12, x.begin() + (tile * 2 + k + 1) * 12);
    };
    // A lamp's fourth float is one over its range, 1 / 0.5 = 2 here. Colours are squared and then
    // multiplied by the 2.0 passed in: for lamp a, 0.5 becomes 0.25 * 2 = 0.5 and 1 becomes 2.
    const std::vector<float> first_b = {-5, 6, 7, 2, 2, 2, 2, 1, 0, -1, 0, 0.7f};
    const std::vector<float> then_a = {1, 2, 3, 0.25f, 0.5f, 2, 0, 1, 0, 0, 1, -2};
    const std::vector<float> none(12, 0.0f);
    EXPECT_EQ(lamp(0, 0), first_b);
    EXPECT_EQ(lamp(0, 1), then_a) << "only the first two of a tile's four are read";
    EXPECT_EQ(lamp(1, 0), none) << "an empty first slot ends the tile";
    EXPECT_EQ(lamp(1, 1), none) << "nothing is read past it, lamp or not";
    EXPECT_EQ(lamp(2, 0), then_a);
    EXPECT_EQ(lamp(2, 1), none);
}

} // namespace

namespace {

// What the sun's map covers decides which draws look their shadows up: anything the map's square
// reaches (its corners too), nothing past its far end or off to the side.
TEST(SunShadowMap, ReceiversAreWhatItsSquareCovers) {
    DrawList list;
    list.has_camera = true;
    list.eye = {0, 2, 0};
    list.view = view_matrix(list.eye, Quat{});
    list.projection = perspective(60, 16.0 / 9.0, 0.3, 500);
    Vec3 to_sun = Vec3{0.35, 0.8, -0.45}.normalized();
    SunShadow s = fit_sun_shadow(list, to_sun, 45, 60, 768);
    Mat4 m = s.lookup;
    // The lookup matrix takes a world point to map coordinates, where the square covers 0 to 1
    // both ways and a depth of 1 is the far end.
    auto in_map = [&](Vec3 p) {
        Vec3 q = m.transform_point(p);
        return q.x > 0 && q.x < 1 && q.y > 0 && q.y < 1 && q.z < 1;
    };
    // Points of the map's own square (seen from the sun), and a little past it.
    Vec3 lx = cross(Vec3{0, 1, 0}, to_sun).normalized(), ly = cross(to_sun, lx);
    for (double u : {-1.05, -0.99, 0.0, 0.99, 1.05})
        for (double v : {-1.05, -0.99, 0.0, 0.99, 1.05}) {
            Vec3 p = s.center + (lx * u + ly * v) * s.radius;
            // Tested one way only: a point inside the map must be accepted, while accepting one
            // just outside it is allowed.
            if (in_map(p)) {
                EXPECT_TRUE(s.receives(p, 0.1)) << u << ", " << v;
            }
        }
    // The corner is about 1.4 radii from the centre, so a test by plain distance against the
    // radius would wrongly leave it out.
    EXPECT_TRUE(s.receives(s.center + (lx + ly) * (s.radius * 0.99), 0)) << "a corner of the square";
    EXPECT_FALSE(s.receives(s.center + lx * (s.radius * 1.5), 0.5)) << "off to the side";
    EXPECT_FALSE(s.receives(s.center - to_sun * (s.radius * 1.2), 1)) << "past the far end";
    // Same place as the refused one above, but a thing this large spans from half a radius to two
    // and a half, so part of it lies in the square.
    EXPECT_TRUE(s.receives(s.center + lx * (s.radius * 1.5), s.radius)) << "big enough to reach in";
}

} // namespace
