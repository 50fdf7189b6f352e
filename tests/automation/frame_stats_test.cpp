#include "platform/automation/frame_stats.h"

#include <gtest/gtest.h>

namespace {

TEST(FrameStats, MedianPercentileAndRateOfAKnownRun) {
    // 100 frames: 90 of 10 ms, 10 of 40 ms; the slow ones sit above the 90th percentile.
    std::vector<double> ms(90, 10.0);
    ms.insert(ms.end(), 10, 40.0);
    auto s = engine::frame_stats(ms);
    EXPECT_EQ(s.frames, 100);
    EXPECT_DOUBLE_EQ(s.median_ms, 10.0);
    EXPECT_DOUBLE_EQ(s.p95_ms, 40.0);
    EXPECT_NEAR(s.fps, 100.0 / 1.3, 1e-9);
}

TEST(FrameStats, NoFramesGiveZeroes) {
    auto s = engine::frame_stats({});
    EXPECT_EQ(s.frames, 0);
    EXPECT_EQ(s.fps, 0);
}

} // namespace
