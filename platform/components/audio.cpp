/*
 * Plays clips for audio sources through a replaceable device and works out how loud and how far to
 * the side each is heard. An AudioSource asks the AudioSystem either for a one-shot, which is not
 * followed afterwards, or for a held loop, known by an id until the source stops it. render()
 * recomputes the held loops and sends the device only what changed. Loops are listed even if the
 * device could not load their clip, so that another device can take them over.
 */
#include "platform/components/audio.h"

#include <algorithm>
#include <cmath>

#include "platform/components/lights_camera.h"
#include "platform/core/world.h"

namespace engine {

ENGINE_REGISTER(AudioSource);

static double unit(double v) {
    return std::clamp(v, 0.0, 1.0);
}

// Applied only to what goes to the device. The stored params stay as computed, so render()
// compares like with like.
static SoundParams clamped(SoundParams p) {
    p.volume = unit(p.volume);
    return p;
}

AudioSystem::AudioSystem(World& world) : world_(world), device_(std::make_unique<NullAudioDevice>()) {}

AudioSystem::~AudioSystem() {
    for (auto& l : loops_)
        if (l.on_device) device_->stop_loop(l.id);
}

// The order matters: loops are stopped on the old device before it is replaced, and the load
// results are forgotten because they were the old device's. Loops then start again under their old
// ids, which the sources still hold. Passing null selects the silent device.
void AudioSystem::set_device(std::unique_ptr<AudioDevice> device) {
    for (auto& l : loops_)
        if (l.on_device) device_->stop_loop(l.id);
    device_ = device ? std::move(device) : std::make_unique<NullAudioDevice>();
    loaded_.clear();
    device_->set_master_volume(unit(listener_volume_));
    for (auto& l : loops_) {
        // A silent device's loops were not followed: they start from where their sources are now.
        if (const AudioSource* s = l.source.get()) l.params = params(*s, s->volume);
        if ((l.on_device = ready(l.clip))) device_->start_loop(l.id, l.clip, clamped(l.params), l.repeat);
    }
}

// With the error code, a folder that cannot be opened gives no clips instead of throwing.
void AudioSystem::preload() {
    std::error_code ec;
    std::vector<std::string> clips;
    for (auto& e : std::filesystem::directory_iterator(world_.options().assets_dir / "audio", ec))
        if (e.path().extension() == ".ogg") clips.push_back(e.path().stem().string());
    std::sort(clips.begin(), clips.end()); // the same log order on every machine
    for (auto& c : clips)
        ready(c);
}

void AudioSystem::set_listener_volume(double v) {
    // Kept and traced as given; only the device's copy is limited, so 1.5 is remembered as 1.5 and
    // sent as 1.
    listener_volume_ = v;
    device_->set_master_volume(unit(v));
    if (world_.trace().on()) world_.trace().record("listener_volume", Value::object().set("volume", v));
}

// Records the source's volume times the listener volume, 0.5 and 0.5 giving 0.25, with no account
// of distance.
void AudioSystem::trace(const AudioClip& clip, double volume, const Object& source, bool loop) {
    if (!world_.trace().on()) return;
    Value d = Value::object();
    d.set("clip", clip.name);
    d.set("volume", volume * listener_volume_);
    d.set("source", source.path());
    if (loop) d.set("loop", true);
    world_.trace().record("sound", std::move(d));
}

// Remembers failures as well as successes, so a clip that will not load is tried and logged once
// per device and not at every play.
bool AudioSystem::ready(const std::string& clip) {
    if (auto it = loaded_.find(clip); it != loaded_.end()) return it->second;
    std::string error;
    bool ok = device_->load(clip, clip_file(world_.options().assets_dir, clip), error);
    loaded_.emplace(clip, ok);
    if (!ok) world_.log().error("sound \"" + clip + "\" not played: " + error);
    return ok;
}

void AudioSystem::play(const AudioClip& clip, double volume, const AudioSource& source) {
    // Traced before the clip is loaded, so the event is there whether or not the device can play
    // it.
    trace(clip, volume, source.object(), false);
    if (ready(clip.name)) device_->play_one_shot(clip.name, clamped(params(source, volume)));
}

// Also used for sounds that play once but must be stoppable; repeat tells the two apart.
AudioDevice::LoopId AudioSystem::start_loop(AudioSource& source, bool repeat) {
    trace(source.clip, source.volume, source.object(), repeat);
    Loop l{next_loop_++, Ref<AudioSource>(source), source.clip.name, params(source, source.volume), false,
           repeat};
    if ((l.on_device = ready(l.clip))) device_->start_loop(l.id, l.clip, clamped(l.params), repeat);
    loops_.push_back(std::move(l));
    return loops_.back().id;
}

void AudioSystem::camera_live(Camera& camera, bool live) {
    // Removed before it is added, so a camera is listed at most once; cameras that no longer exist
    // go in the same pass.
    std::erase_if(cameras_, [&](const Ref<Camera>& c) { return !c || c.get() == &camera; });
    if (live) cameras_.emplace_back(camera);
}

// The highest priority wins, and between equals the one with the higher live_order().
const Camera* AudioSystem::listener() const {
    const Camera* best = nullptr;
    for (auto& ref : cameras_) {
        const Camera* c = ref.get();
        if (c && (!best || c->priority > best->priority ||
                  (c->priority == best->priority && c->live_order() > best->live_order())))
            best = c;
    }
    return best;
}

SoundParams AudioSystem::params(const AudioSource& source, double volume) const {
    return params(source, volume, source.spatial ? listener() : nullptr);
}

SoundParams AudioSystem::params(const AudioSource& source, double volume, const Camera* listener) const {
    SoundParams p{volume, 0, source.pitch};
    const Camera* cam = source.spatial ? listener : nullptr;
    // A source that is not spatial, or a scene with no live camera, gets its plain volume in the
    // centre.
    if (!cam) return p;
    const Object& ear = cam->object();
    Vec3 to = source.object().position() - ear.position();
    double d = to.length();
    // far is kept above near, and so above 0, whatever the fields hold, because the fade divides
    // by it.
    double near = std::max(0.0, source.min_distance), far = std::max(near + 1e-3, source.max_distance);
    // Inverse distance beyond `near` (what a point source does), brought down to nothing at `far`
    // so that a far stop costs no mixing.
    double fade = std::clamp((far - d) / (0.25 * far), 0.0, 1.0);
    // With distances 5 and 100, a source at 20 gets 5 / 20 = 0.25 of its volume and no fade. At 90
    // the fade is (100 - 90) / 25 = 0.4, which leaves about 0.022.
    p.volume *= (d <= near ? 1.0 : near / d) * fade;
    // A source at the ear has no direction; the test also avoids dividing by zero.
    if (d > 1e-6) {
        // Ahead or behind is not heard, only the side: how far round to the right the source is.
        Vec3 right = ear.rotation() * Vec3{1, 0, 0};
        // Scaled so that a source directly to one side reaches 0.8 and not the full 1.
        p.pan = std::clamp(dot(to, right) / d, -1.0, 1.0) * 0.8;
    }
    return p;
}

void AudioSystem::stop_loop(AudioDevice::LoopId loop) {
    auto it = std::find_if(loops_.begin(), loops_.end(), [&](const Loop& l) { return l.id == loop; });
    // An id that is not listed is ignored, so stopping the same loop twice does no harm.
    if (it == loops_.end()) return;
    if (it->on_device) device_->stop_loop(loop);
    loops_.erase(it);
}

void AudioSystem::render() {
    if (device_->silent()) return;
    // Nothing moves while the held sounds are pushed: one listener for all of them.
    const Camera* ear = nullptr;
    // Kept apart from the pointer because listener() may return null; testing the pointer alone
    // would search again for each source.
    bool ear_found = false;
    for (auto& l : loops_) {
        // A source always ends its loop before it goes, so a missing one is never seen here.
        const AudioSource* s = l.source.get();
        if (!s) continue;
        if (s->spatial && !ear_found) {
            ear = listener();
            ear_found = true;
        }
        SoundParams p = params(*s, s->volume, ear);
        if (p == l.params) continue;
        l.params = p;
        if (l.on_device) device_->set_loop(l.id, clamped(p));
    }
}

double listener_volume(World& w) {
    return w.system<AudioSystem>().listener_volume();
}
void set_listener_volume(World& w, double v) {
    w.system<AudioSystem>().set_listener_volume(v);
}

std::filesystem::path clip_file(const std::filesystem::path& assets_dir, const std::string& clip) {
    return assets_dir / "audio" / (clip + ".ogg");
}

void AudioSource::play_one_shot(const AudioClip& c, double volume_scale) {
    if (!c || !live()) return;
    world().system<AudioSystem>().play(c, volume * volume_scale, *this);
}

// playing_ stays true after a one-shot has sounded, until stop(). Only a repeating sound, or one
// that must end when hidden, takes a loop; a plain one-shot plays out even if the source is
// stopped.
void AudioSource::play() {
    if (!clip || !live()) return;
    playing_ = true;
    if (!loop && !stop_when_hidden) {
        world().system<AudioSystem>().play(clip, volume, *this);
        return;
    }
    // A source holds one loop at most: without this the earlier one would lose its id and could
    // not be stopped.
    end_loop();
    loop_id_ = world().system<AudioSystem>().start_loop(*this, loop);
}

void AudioSource::stop() {
    playing_ = false;
    end_loop();
}

void AudioSource::end_loop() {
    // An id of 0 means that no loop is held, which makes this harmless to call at any time.
    if (loop_id_ == 0) return;
    world().system<AudioSystem>().stop_loop(loop_id_);
    loop_id_ = 0;
}

// Going out of the live state stops the sound whatever play_on_enable says, which also ends a held
// loop before its source goes.
void AudioSource::on_live_changed(bool live) {
    if (live && play_on_enable)
        play();
    else if (!live)
        stop();
}

void AudioSource::describe(Schema<AudioSource>& s) {
    s.field("clip", &AudioSource::clip);
    s.field("volume", &AudioSource::volume);
    s.field("loop", &AudioSource::loop);
    s.field("play_on_enable", &AudioSource::play_on_enable);
    s.field("stop_when_hidden", &AudioSource::stop_when_hidden);
    s.field("pitch", &AudioSource::pitch);
    s.field("spatial", &AudioSource::spatial);
    s.field("min_distance", &AudioSource::min_distance);
    s.field("max_distance", &AudioSource::max_distance);
    s.state("playing", &AudioSource::playing_);
    // For scene bindings: a menu button's click, a sound a cue starts.
    s.op("Play", &AudioSource::play);
    s.op("Stop", &AudioSource::stop);
}

} // namespace engine
