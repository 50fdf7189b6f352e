/*
 * Checks which drawing steps a shadow map needs from one frame to the next. The tests turn a sun
 * view and a list of casters into a CasterSnapshot, give it to a ShadowCache together with the
 * area where figures may cast and whether a second map can be kept, and compare the planned
 * ShadowSteps. The cache remembers what earlier calls planned, so the frames within a test only
 * make sense in their order.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "platform/draw/shadow_cache.h"

namespace {

using engine::CasterSnapshot;
using engine::Mat4;
using engine::ShadowCache;
using engine::ShadowSteps;

// The transform is 3 by 4, row by row, so the place sits in entries 3, 7 and 11: here x 4, y 0, z
// 9. Tests move a caster along x by writing rows[3].
struct Caster {
    std::size_t mesh = 1;
    float rows[12] = {1, 0, 0, 4, 0, 1, 0, 0, 0, 0, 1, 9};
};

CasterSnapshot snapshot(const Mat4& sun, const std::vector<Caster>& casters) {
    CasterSnapshot s;
    s.start(sun);
    for (const Caster& c : casters) {
        s.add_mesh(c.mesh);
        s.add_transform(c.rows);
    }
    return s;
}

using engine::MapArea;

constexpr MapArea kNone{};
constexpr MapArea kMap{0, 0, 100, 100};
constexpr MapArea kA{10, 10, 20, 20}, kB{12, 10, 22, 20}, kC{30, 30, 40, 40};
// kEdge reaches past the 100 by 100 map on both axes; cut to the map it is kEdgeInside, which is
// the area expected back a frame later. kOff lies wholly outside and must count as no figures.
constexpr MapArea kOff{-50, -50, -40, -40}, kEdge{90, 95, 120, 130}, kEdgeInside{90, 95, 100, 100};

constexpr ShadowSteps kNothing{};
constexpr ShadowSteps kWhole{false, kNone, true, false};
constexpr ShadowSteps kWholeAndFigures{false, kNone, true, true};
// The still casters go into the kept map, all of it is copied to the map in use, and the figures
// are drawn on top. Later frames can then restore small areas only.
constexpr ShadowSteps kKeep{true, kMap, false, true};
// `a` is where the figures were in the frame before, not where they are now: their old shadows are
// wiped there before the new ones are drawn.
constexpr ShadowSteps copy(MapArea a, bool figures) {
    return {false, a, false, figures};
}

std::string str(const MapArea& a) {
    return "[" + std::to_string(a.x0) + "," + std::to_string(a.y0) + " " + std::to_string(a.x1) + "," +
           std::to_string(a.y1) + ")";
}
std::string str(const ShadowSteps& s) {
    return std::string("{still into kept ") + (s.still_into_kept ? "1" : "0") + ", copy " + str(s.copy) +
           ", still " + (s.still ? "1" : "0") + ", moving " + (s.moving ? "1" : "0") + "}";
}

// Frame by frame: what changed, where the figures are, and what the frame must draw. A map kept
// or copied back wrongly shows shadows where things no longer stand; one redrawn or copied
// needlessly costs the frame.
TEST(ShadowCache, DrawsOnlyWhatChanged) {
    struct Frame {
        const char* what;
        float x;         // the caster's place along x
        float sun_x;     // the sun's view's translation
        MapArea figures; // where the figures may cast
        bool can_keep;
        std::size_t mesh;
        ShadowSteps expected;
    };
    // NaN equals nothing, itself included, so a repeated broken frame must still be redrawn.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Frame frames[] = {
        {"first frame", 4, 0, kNone, true, 1, kWhole},
        {"nothing changed", 4, 0, kNone, true, 1, kNothing},
        {"a tremble under the tolerance", 4.00005f, 0, kNone, true, 1, kNothing},
        {"the caster moved", 4.01f, 0, kNone, true, 1, kWhole},
        {"moved again", 4.02f, 0, kNone, true, 1, kWhole},
        {"figures start moving, casters just settled", 4.02f, 0, kA, true, 1, kKeep},
        {"figures moving: back where they were", 4.02f, 0, kB, true, 1, copy(kA, true)},
        {"figures moving", 4.02f, 0, kA, true, 1, copy(kB, true)},
        {"figures stop", 4.02f, 0, kNone, true, 1, copy(kA, false)},
        {"all still", 4.02f, 0, kNone, true, 1, kNothing},
        {"figures again: the map is the kept one", 4.02f, 0, kC, true, 1, copy(kNone, true)},
        {"figures at the map's edge", 4.02f, 0, kEdge, true, 1, copy(kC, true)},
        {"figures off the map are none", 4.02f, 0, kOff, true, 1, copy(kEdgeInside, false)},
        {"all still", 4.02f, 0, kOff, true, 1, kNothing},
        {"the sun's view moves by a hair", 4.02f, 1e-6f, kNone, true, 1, kWhole},
        {"another mesh in the same place", 4.02f, 1e-6f, kNone, true, 2, kWhole},
        {"figures and a moving caster", 4.5f, 1e-6f, kA, true, 2, kWholeAndFigures},
        {"figures with the casters settled", 4.5f, 1e-6f, kA, true, 2, kKeep},
        {"a caster moves under moving figures", 4.6f, 1e-6f, kB, true, 2, kWholeAndFigures},
        {"settled again: copied whole", 4.6f, 1e-6f, kB, true, 2, kKeep},
        {"figures, no second map", 4.7f, 1e-6f, kA, false, 2, kWholeAndFigures},
        {"figures, no second map", 4.7f, 1e-6f, kA, false, 2, kWholeAndFigures},
        {"a broken transform", nan, 1e-6f, kNone, true, 2, kWhole},
        {"still broken: never the same", nan, 1e-6f, kNone, true, 2, kWhole},
    };
    // The size matches kMap, so a whole copy is expected as exactly that area.
    ShadowCache cache(100);
    for (const Frame& f : frames) {
        Mat4 sun;
        sun.at(0, 3) = f.sun_x;
        Caster c;
        c.mesh = f.mesh;
        c.rows[3] = f.x;
        CasterSnapshot now = snapshot(sun, {c, Caster{}});
        ShadowSteps got = cache.plan(now, f.figures, f.can_keep);
        EXPECT_EQ(got, f.expected) << f.what << ": got " << str(got) << ", expected " << str(f.expected);
    }
}

// A slow creep, each frame within the tolerance of the last, is redrawn once it adds up.
TEST(ShadowCache, ComparesWithWhatTheMapWasDrawnFrom) {
    ShadowCache cache;
    int redrawn = 0;
    for (int i = 0; i < 100; ++i) {
        Caster c;
        c.rows[3] = 4 + float(i) * 2e-5f;
        CasterSnapshot now = snapshot(Mat4{}, {c});
        if (cache.plan(now, kNone, true).still) ++redrawn;
    }
    // The first frame, then each time the drift since the last drawing passes 1e-4: every sixth.
    EXPECT_GE(redrawn, 15);
    // Every sixth frame gives 17 drawings in 100; float rounding near 4 may make it every fifth,
    // which gives 20. Comparing with the previous frame instead would give just 1.
    EXPECT_LE(redrawn, 25);
}

// A caster more or less is a different map, whatever the values.
TEST(ShadowCache, CountsCasters) {
    ShadowCache cache;
    CasterSnapshot one = snapshot(Mat4{}, {Caster{}});
    EXPECT_TRUE(cache.plan(one, kNone, true).still);
    CasterSnapshot two = snapshot(Mat4{}, {Caster{}, Caster{}});
    EXPECT_TRUE(cache.plan(two, kNone, true).still);
    // Losing the last caster still needs a drawing, or the two old shadows would stay in the map.
    CasterSnapshot none = snapshot(Mat4{}, {});
    EXPECT_TRUE(cache.plan(none, kNone, true).still);
    CasterSnapshot none_again = snapshot(Mat4{}, {});
    EXPECT_EQ(cache.plan(none_again, kNone, true), kNothing);
}

} // namespace
