// The mixer on synthetic clips: the limiter's ceiling, pan, pitch and glides.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/audio/mixer.h"

using namespace engine;

namespace {

// Feeds synthetic 16-bit clips to a Mixer and checks the interleaved left/right floats it gives
// back. The clip builders make tones or flat levels, run pulls the output in blocks, and peak
// reduces a buffer to its loudest sample. A Mixer carries its voices, glides and limiter gain from
// one run to the next, so within a test the order of play, set, stop and run decides what is
// measured.
constexpr int kRate = 44100;

MonoClip sine(double hz, double seconds, double amplitude = 1.0) {
    auto v = std::make_shared<std::vector<std::int16_t>>(static_cast<std::size_t>(seconds * kRate));
    for (std::size_t i = 0; i < v->size(); ++i)
        (*v)[i] = static_cast<std::int16_t>(std::lround(
            32767 * amplitude * std::sin(2 * std::numbers::pi * hz * static_cast<double>(i) / kRate)));
    return v;
}

MonoClip constant(double value, std::size_t samples) {
    return std::make_shared<std::vector<std::int16_t>>(samples,
                                                       static_cast<std::int16_t>(std::lround(32767 * value)));
}

std::vector<float> run(Mixer& m, int frames) {
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    // Blocks hold at most 1024 frames and the last one is shorter: 2205 frames go out as 1024,
    // 1024 and 157. The offset is doubled because a frame is two floats.
    for (int done = 0; done < frames; done += 1024)
        m.mix(out.data() + 2 * done, std::min(1024, frames - done));
    return out;
}

double peak(const std::vector<float>& v) {
    double p = 0;
    for (float s : v)
        p = std::max(p, static_cast<double>(std::abs(s)));
    return p;
}

TEST(Mixer, HoweverManySoundsMeetTheOutputStaysUnderTheCeiling) {
    struct Case {
        int sounds;
        double amplitude;
    };
    for (Case c : {Case{1, 1.0}, Case{3, 1.0}, Case{8, 1.0}, Case{20, 0.7}}) {
        Mixer m(kRate);
        for (int i = 0; i < c.sounds; ++i)
            m.play(sine(110 * (i + 1), 1.0, c.amplitude), {1, 0.3 * (i % 3 - 1), 1}, false);
        auto out = run(m, kRate / 2);
        EXPECT_LE(peak(out), Mixer::kCeiling + 1e-6) << c.sounds << " sounds";
        EXPECT_GT(peak(out), 0.8 * Mixer::kCeiling) << "limited, not silenced: " << c.sounds << " sounds";
    }
}

TEST(Mixer, AQuietMixPassesUntouchedAndTheLimiterLetsGoAfterABurst) {
    Mixer m(kRate, 0.1);
    // Two seconds outlast the 0.65 s mixed below, so the gain recovers while this tone still
    // sounds.
    auto quiet = sine(440, 2.0, 0.25);
    m.play(quiet, {1}, false);
    auto first = run(m, 4410);
    for (int i = 0; i < 4410; ++i)
        ASSERT_NEAR(first[2 * i], (*quiet)[i] / 32768.0, 1e-6) << "sample " << i;
    EXPECT_EQ(m.limiter_gain(), 1.0);

    auto burst = m.play(constant(1.0, kRate), {1}, true);
    run(m, 2205);
    EXPECT_LT(m.limiter_gain(), 0.75) << "full scale and the quiet tone over it (1.25) pull it down to 0.71";
    m.stop(burst);
    run(m, kRate / 2); // five release times
    EXPECT_GT(m.limiter_gain(), 0.99);
}

TEST(Mixer, PanFadesTheFarSideAndKeepsTheNearOneWhole) {
    struct Case {
        double pan, left, right;
    };
    for (Case c : {Case{-1, 1, 0}, Case{0, 1, 1}, Case{1, 0, 1}, Case{0.5, 0.5, 1}}) {
        Mixer m(kRate);
        m.play(constant(0.5, 2048), {0.8, c.pan, 1}, false);
        // Samples 1000 and 1001 are the left and right of frame 500. At pan 0.5 the left is 0.5 *
        // 0.8 * 0.5 = 0.2 and the right stays at 0.4.
        auto out = run(m, 1024);
        EXPECT_NEAR(out[1000], 0.5 * 0.8 * c.left, 1e-3) << "pan " << c.pan;
        EXPECT_NEAR(out[1001], 0.5 * 0.8 * c.right, 1e-3) << "pan " << c.pan;
    }
}

TEST(Mixer, PitchSetsThePlaybackRateOneShotsEndLoopsWrap) {
    struct Case {
        double pitch;
        int frames_until_done; // of a 4410-sample one-shot
    };
    for (Case c : {Case{1, 4410}, Case{2, 2205}, Case{0.5, 8820}}) {
        Mixer m(kRate);
        m.play(constant(0.5, 4410), {1, 0, c.pitch}, false);
        // The length is 4410 / pitch. Stopping 8 frames short must find the voice alive, and the
        // next 1024 frames carry it past its end.
        run(m, c.frames_until_done - 8);
        EXPECT_EQ(m.sounding(), 1) << "pitch " << c.pitch;
        run(m, 1024);
        EXPECT_EQ(m.sounding(), 0) << "pitch " << c.pitch;
    }
    // A 100 Hz loop played an octave up crosses zero 400 times a second.
    Mixer m(kRate);
    // 0.05 s of 100 Hz is five whole cycles, so the wrap adds no crossing of its own.
    m.play(sine(100, 0.05), {1, 0, 2}, true);
    auto out = run(m, kRate);
    int crossings = 0;
    for (int i = 1; i < kRate; ++i)
        crossings += (out[2 * i - 2] < 0) != (out[2 * i] < 0);
    EXPECT_NEAR(crossings, 400, 4);
    EXPECT_EQ(m.sounding(), 1) << "a loop runs on";
}

TEST(Mixer, VolumeAndMasterChangesGlideInsteadOfJumping) {
    Mixer m(kRate);
    auto id = m.play(constant(0.8, 10 * kRate), {1}, true);
    run(m, 1024);
    m.set(id, {0.1});
    m.set_master(0.5);
    // The level goes from 0.8 to 0.8 * 0.1 * 0.5 = 0.04. A jump would be a step of 0.76; spread
    // evenly over 1024 frames it is under 0.001.
    auto out = run(m, 1024);
    double step = 0;
    for (int i = 1; i < 1024; ++i)
        step = std::max(step, static_cast<double>(std::abs(out[2 * i] - out[2 * i - 2])));
    EXPECT_LT(step, 0.01) << "no click";
    EXPECT_NEAR(out[2 * 1023], 0.8 * 0.1 * 0.5, 1e-3) << "there by the buffer's end";
    m.stop(id);
    EXPECT_EQ(peak(run(m, 1024)), 0.0);
}

} // namespace
