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

constexpr ShadowSteps kNothing{};
constexpr ShadowSteps kWhole{false, false, true, false};
constexpr ShadowSteps kWholeAndFigures{false, false, true, true};
constexpr ShadowSteps kKeep{true, true, false, true};
constexpr ShadowSteps kCopyAndFigures{false, true, false, true};
constexpr ShadowSteps kCopy{false, true, false, false};

std::string str(const ShadowSteps& s) {
    return std::string("{still into kept ") + (s.still_into_kept ? "1" : "0") + ", copy " +
           (s.copy_kept ? "1" : "0") + ", still " + (s.still ? "1" : "0") + ", moving " +
           (s.moving ? "1" : "0") + "}";
}

// Frame by frame: what changed, whether figures move, and what the frame must draw. A map kept
// wrongly shows shadows where things no longer stand; one redrawn needlessly costs the frame.
TEST(ShadowCache, DrawsOnlyWhatChanged) {
    struct Frame {
        const char* what;
        float x;     // the caster's place along x
        float sun_x; // the sun's view's translation
        bool moving; // figures in the map
        bool can_keep;
        std::size_t mesh;
        ShadowSteps expected;
    };
    const Frame frames[] = {
        {"first frame", 4, 0, false, true, 1, kWhole},
        {"nothing changed", 4, 0, false, true, 1, kNothing},
        {"a tremble under the tolerance", 4.00005f, 0, false, true, 1, kNothing},
        {"the caster moved", 4.01f, 0, false, true, 1, kWhole},
        {"moved again", 4.02f, 0, false, true, 1, kWhole},
        {"figures start moving, casters just settled", 4.02f, 0, true, true, 1, kKeep},
        {"figures moving", 4.02f, 0, true, true, 1, kCopyAndFigures},
        {"figures moving", 4.02f, 0, true, true, 1, kCopyAndFigures},
        {"figures stop", 4.02f, 0, false, true, 1, kCopy},
        {"all still", 4.02f, 0, false, true, 1, kNothing},
        {"the sun's view moves by a hair", 4.02f, 1e-6f, false, true, 1, kWhole},
        {"another mesh in the same place", 4.02f, 1e-6f, false, true, 2, kWhole},
        {"figures and a moving caster", 4.5f, 1e-6f, true, true, 2, kWholeAndFigures},
        {"figures, no second map", 4.5f, 1e-6f, true, false, 2, kWholeAndFigures},
        {"figures, no second map", 4.5f, 1e-6f, true, false, 2, kWholeAndFigures},
        {"a broken transform", std::numeric_limits<float>::quiet_NaN(), 1e-6f, false, true, 2, kWhole},
        {"still broken: never the same", std::numeric_limits<float>::quiet_NaN(), 1e-6f, false, true, 2,
         kWhole},
    };
    ShadowCache cache;
    for (const Frame& f : frames) {
        Mat4 sun;
        sun.at(0, 3) = f.sun_x;
        Caster c;
        c.mesh = f.mesh;
        c.rows[3] = f.x;
        CasterSnapshot now = snapshot(sun, {c, Caster{}});
        ShadowSteps got = cache.plan(now, f.moving, f.can_keep);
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
        if (cache.plan(now, false, true).still) ++redrawn;
    }
    // The first frame, then each time the drift since the last drawing passes 1e-4: every sixth.
    EXPECT_GE(redrawn, 15);
    EXPECT_LE(redrawn, 25);
}

// A caster more or less is a different map, whatever the values.
TEST(ShadowCache, CountsCasters) {
    ShadowCache cache;
    CasterSnapshot one = snapshot(Mat4{}, {Caster{}});
    EXPECT_TRUE(cache.plan(one, false, true).still);
    CasterSnapshot two = snapshot(Mat4{}, {Caster{}, Caster{}});
    EXPECT_TRUE(cache.plan(two, false, true).still);
    CasterSnapshot none = snapshot(Mat4{}, {});
    EXPECT_TRUE(cache.plan(none, false, true).still);
    CasterSnapshot none_again = snapshot(Mat4{}, {});
    EXPECT_EQ(cache.plan(none_again, false, true), kNothing);
}

} // namespace
