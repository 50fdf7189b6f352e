#include "platform/components/audio.h"

#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(AudioSource);

void AudioSystem::set_listener_volume(double v) {
    listener_volume_ = v;
    if (world_.trace().on()) world_.trace().record("listener_volume", Value::object().set("volume", v));
}

void AudioSystem::play(const AudioClip& clip, double volume, const Object& source, bool loop) {
    if (!world_.trace().on()) return;
    Value d = Value::object();
    d.set("clip", clip.name);
    d.set("volume", volume * listener_volume_);
    d.set("source", source.path());
    if (loop) d.set("loop", true);
    world_.trace().record("sound", std::move(d));
}

double listener_volume(World& w) {
    return w.system<AudioSystem>().listener_volume();
}
void set_listener_volume(World& w, double v) {
    w.system<AudioSystem>().set_listener_volume(v);
}

void AudioSource::play_one_shot(const AudioClip& c, double volume_scale) {
    if (!c || !live()) return;
    world().system<AudioSystem>().play(c, volume * volume_scale, object(), false);
}

void AudioSource::play() {
    if (!clip || !live()) return;
    playing_ = true;
    world().system<AudioSystem>().play(clip, volume, object(), loop);
}

void AudioSource::stop() {
    playing_ = false;
}

void AudioSource::on_live_changed(bool live) {
    if (live && play_on_enable)
        play();
    else if (!live)
        playing_ = false;
}

void AudioSource::describe(Schema<AudioSource>& s) {
    s.field("clip", &AudioSource::clip);
    s.field("volume", &AudioSource::volume);
    s.field("loop", &AudioSource::loop);
    s.field("play_on_enable", &AudioSource::play_on_enable);
    s.state("playing", &AudioSource::playing_);
}

} // namespace engine
