#pragma once
// Game and real time as integer nanoseconds, so that equal waits compare equal and every
// headless run with a fixed frame time is exactly repeatable.
#include <cmath>
#include <cstdint>

namespace engine {

using Nanos = std::int64_t;

// Every duration the engine takes (a wait, a delay, a frame time, one advance of the driver) lies
// within +-kMaxSeconds, about 116 days; a longer one is held at that. With the time scale at most
// kMaxTimeScale, no frame's scaled time and no due time can overflow the nanosecond count.
inline constexpr double kMaxSeconds = 1e7;
inline constexpr double kMaxTimeScale = 100;

// NaN reads as 0; values past the range are held at its ends.
inline Nanos to_nanos(double seconds) {
    if (std::isnan(seconds)) return 0;
    if (seconds > kMaxSeconds) seconds = kMaxSeconds;
    if (seconds < -kMaxSeconds) seconds = -kMaxSeconds;
    return static_cast<Nanos>(std::llround(seconds * 1e9));
}
inline bool is_duration(double seconds) {
    return seconds >= 0 && seconds <= kMaxSeconds; // false for NaN
}
inline bool is_time_scale(double scale) {
    return scale >= 0 && scale <= kMaxTimeScale; // false for NaN
}
inline double to_seconds(Nanos n) {
    return static_cast<double>(n) / 1e9;
}

class Clock {
public:
    // Game time: advances by frame time x time scale.
    Nanos game_nanos() const { return game_; }
    double time() const { return to_seconds(game_); }
    // Real time: advances by the unscaled frame time.
    Nanos real_nanos() const { return real_; }
    double real_time() const { return to_seconds(real_); }

    double time_scale() const { return scale_; }
    // Negative scales (and NaN) make no sense for a clock; they read as 0. Scales past
    // kMaxTimeScale are held at it. Callers taking a scale from outside refuse those first.
    void set_time_scale(double s) { scale_ = s > 0 ? (s < kMaxTimeScale ? s : kMaxTimeScale) : 0; }

    // This frame's scaled and unscaled durations.
    double delta_time() const { return to_seconds(delta_); }
    Nanos delta_nanos() const { return delta_; }
    double unscaled_delta_time() const { return to_seconds(real_delta_); }
    Nanos unscaled_delta_nanos() const { return real_delta_; }

    std::uint64_t frame() const { return frame_; }

    // Starts the next frame, real_dt after the previous one (at most kMaxSeconds).
    void advance(Nanos real_dt) {
        ++frame_;
        real_delta_ = real_dt;
        delta_ = static_cast<Nanos>(std::llround(static_cast<double>(real_dt) * scale_));
        real_ += real_dt;
        game_ += delta_;
    }

private:
    Nanos game_ = 0, real_ = 0, delta_ = 0, real_delta_ = 0;
    double scale_ = 1;
    std::uint64_t frame_ = 0;
};

} // namespace engine
