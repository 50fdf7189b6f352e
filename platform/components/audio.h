#pragma once
// The audio output and the sources that play on it.
#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

// The shared audio output: the global listener volume and every one-shot played. Headless, a
// one-shot is a "sound" trace event with the clip's name and its effective volume.
class AudioSystem : public System {
public:
    explicit AudioSystem(World& world) : world_(world) {}
    double listener_volume() const { return listener_volume_; }
    void set_listener_volume(double v);
    void play(const AudioClip& clip, double volume, const Object& source, bool loop);

private:
    World& world_;
    double listener_volume_ = 1;
};

// The listener volume of a world (the audio system is made on first use).
double listener_volume(World& w);
void set_listener_volume(World& w, double v);

class AudioSource : public Component {
public:
    AudioClip clip;    // played by play() and, with play_on_enable, when it becomes live
    double volume = 1; // the output's own volume
    bool loop = false;
    bool play_on_enable = false;

    // Overlapping one-shot: nothing already playing is cut. Does nothing for an unset clip, nor
    // while the source is disabled or its object inactive.
    void play_one_shot(const AudioClip& c, double volume_scale = 1.0);
    void play();
    void stop();
    bool playing() const { return playing_; }

    static void describe(Schema<AudioSource>& s);

protected:
    void on_live_changed(bool live) override;

private:
    bool playing_ = false;
};

} // namespace engine
