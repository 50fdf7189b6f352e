#pragma once
// The game's own mixer: every sound that plays, each at its volume, pan and pitch, summed in
// floating point and brought under a ceiling by a limiter, so that the output never clips however
// many sounds meet (a door scene's hiss, clunk and voice at once). Pure computation: the SDL
// device feeds it clips and asks it for output on the audio thread; tests feed it buffers.
//
// Not thread-safe by itself: the device holds one lock around every call.
#include <cstdint>
#include <memory>
#include <vector>

namespace engine {

// A clip decoded to mono samples at the output rate.
using MonoClip = std::shared_ptr<const std::vector<std::int16_t>>;

class Mixer {
public:
    using Id = std::uint64_t;
    struct Params {
        double volume = 1; // 0..1
        double pan = 0;    // -1 left .. 1 right: the far side fades, the near side stays whole
        double pitch = 1;  // playback rate: 2 an octave up, 0.5 an octave down
    };
    // The limiter keeps every output sample within this (-1 dBFS) and lets go over `release`.
    static constexpr double kCeiling = 0.891;

    explicit Mixer(int rate, double release_seconds = 0.25);

    // Starts a clip; a one-shot ends by itself at its end, a loop runs until stop().
    Id play(MonoClip clip, const Params& p, bool loop);
    // Changes a sounding clip: volume and pan glide there over the next buffer, pitch at once.
    void set(Id id, const Params& p);
    void stop(Id id);
    void set_master(double volume);
    // Interleaved stereo frames (left, right), each within ±kCeiling.
    void mix(float* out, int frames);

    int sounding() const { return static_cast<int>(voices_.size()); }
    // The limiter's gain now (1: not limiting).
    double limiter_gain() const { return limiter_; }

private:
    struct Voice {
        Id id;
        MonoClip clip;
        bool loop;
        double pos = 0;       // in samples of the clip
        Params target;        // what set() asked for
        double left, right;   // the gains of the last frame mixed
        bool started = false; // its first buffer starts at its gains, without a glide
    };
    static void gains(const Params& p, double& left, double& right);

    double release_; // per-sample step of the limiter's recovery
    double limiter_ = 1;
    double master_ = 1, master_now_ = 1;
    Id next_ = 1;
    std::vector<Voice> voices_;
};

} // namespace engine
