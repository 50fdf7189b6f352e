#pragma once
// The audio output and the sources that play on it.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

class AudioSource;

// How one sound plays: how loud, where between the speakers, how fast.
struct SoundParams {
    double volume = 1; // 0..1
    double pan = 0;    // -1 left .. 1 right
    double pitch = 1;  // playback rate (1 as recorded)
    friend bool operator==(const SoundParams&, const SoundParams&) = default;
};

// What actually makes the sound: the sound card in the window build, nothing headless. Every
// call comes from the main thread. Volumes are 0..1; the master volume scales everything.
class AudioDevice {
public:
    using LoopId = std::uint32_t;
    virtual ~AudioDevice() = default;
    // Decodes a clip file and keeps it; false, with the reason in `error`, when it cannot be
    // played. Asked once per clip name.
    virtual bool load(const std::string& clip, const std::filesystem::path& file, std::string& error) = 0;
    // Plays a loaded clip once; nothing already playing is cut.
    virtual void play_one_shot(const std::string& clip, const SoundParams& p) = 0;
    // A sound its source holds: repeats until stop_loop with `repeat`, else plays once unless
    // stop_loop cuts it short.
    virtual void start_loop(LoopId loop, const std::string& clip, const SoundParams& p, bool repeat) = 0;
    virtual void set_loop(LoopId loop, const SoundParams& p) = 0;
    virtual void stop_loop(LoopId loop) = 0;
    virtual void set_master_volume(double volume) = 0;
    // Whether it plays nothing at all: held sounds are then not followed from frame to frame.
    virtual bool silent() const { return false; }
};

// Headless: plays nothing and reads no file.
class NullAudioDevice : public AudioDevice {
public:
    bool load(const std::string&, const std::filesystem::path&, std::string&) override { return true; }
    void play_one_shot(const std::string&, const SoundParams&) override {}
    void start_loop(LoopId, const std::string&, const SoundParams&, bool) override {}
    void set_loop(LoopId, const SoundParams&) override {}
    void stop_loop(LoopId) override {}
    void set_master_volume(double) override {}
    bool silent() const override { return true; }
};

class Camera;

// The shared audio output: the global listener volume (the device's master volume, so muting
// the listener silences everything at once), every one-shot and every looping source. Each
// sound is a "sound" trace event with the clip's name and its effective volume, whatever the
// device. A clip is the file audio/<name>.ogg under the assets folder; one that cannot be
// played is skipped with one log line, the first time it is asked for.
//
// Spatial sources are heard from the listener: the live camera that has the view (the highest
// priority, the last to go live among equals). They fade with distance and pan to the side they
// are on; held sounds follow their source and the listener every frame.
class AudioSystem : public System {
public:
    explicit AudioSystem(World& world);
    ~AudioSystem() override;

    // Replaces the device (null: the silent one). Loops already sounding move to the new one.
    void set_device(std::unique_ptr<AudioDevice> device);
    AudioDevice& device() { return *device_; }
    // Loads every clip file of the assets' audio folder now, so that no first play waits for
    // its decoding.
    void preload();

    double listener_volume() const { return listener_volume_; }
    void set_listener_volume(double v);

    // A one-shot at `volume` (times the listener volume), placed where the source is.
    void play(const AudioClip& clip, double volume, const AudioSource& source);
    // A source's own clip, held: sounds until stop_loop (once, or repeating with `repeat`), at
    // the source's volume and pitch and from its place as they change.
    AudioDevice::LoopId start_loop(AudioSource& source, bool repeat = true);
    void stop_loop(AudioDevice::LoopId loop);

    // How a source sounds from the listener now, at `volume`.
    SoundParams params(const AudioSource& source, double volume) const;
    // The camera heard from (none: every source is heard as if beside it).
    void camera_live(Camera& camera, bool live);
    const Camera* listener() const;

    // Pushes changed held sounds to the device, once per frame.
    void render() override;

private:
    struct Loop {
        AudioDevice::LoopId id;
        Ref<AudioSource> source;
        std::string clip;
        SoundParams params;
        bool on_device; // false: its clip cannot play
        bool repeat;
    };
    // The same from a listener already found (null for none).
    SoundParams params(const AudioSource& source, double volume, const Camera* listener) const;
    void trace(const AudioClip& clip, double volume, const Object& source, bool loop);
    // Whether the device holds the clip, loading it the first time.
    bool ready(const std::string& clip);

    World& world_;
    std::unique_ptr<AudioDevice> device_;
    double listener_volume_ = 1;
    std::map<std::string, bool, std::less<>> loaded_; // clip name -> playable
    std::vector<Loop> loops_;
    AudioDevice::LoopId next_loop_ = 1;
    std::vector<Ref<Camera>> cameras_;
};

// The listener volume of a world (the audio system is made on first use).
double listener_volume(World& w);
void set_listener_volume(World& w, double v);

// Where a clip's file is: audio/<name>.ogg under an assets folder.
std::filesystem::path clip_file(const std::filesystem::path& assets_dir, const std::string& clip);

class AudioSource : public Component {
public:
    AudioSource() = default;
    // A copy (of a template) keeps the settings, never what the original is playing.
    AudioSource(const AudioSource& o)
        : Component(o), clip(o.clip), volume(o.volume), loop(o.loop), play_on_enable(o.play_on_enable),
          stop_when_hidden(o.stop_when_hidden), pitch(o.pitch), spatial(o.spatial),
          min_distance(o.min_distance), max_distance(o.max_distance) {}

    AudioClip clip;    // played by play() and, with play_on_enable, when it becomes live
    double volume = 1; // the output's own volume; a looping source follows changes
    bool loop = false;
    bool play_on_enable = false;
    // Its own clip played once is cut when the source stops being live (a narration whose scene
    // is skipped); otherwise it plays to its end.
    bool stop_when_hidden = false;
    double pitch = 1; // playback rate of its own clip; a looping source follows changes
    // Heard from the listener: whole within min_distance metres, fading to silence at
    // max_distance, panned to its side. Otherwise heard as if beside the listener.
    bool spatial = false;
    double min_distance = 4, max_distance = 60;

    // Overlapping one-shot: nothing already playing is cut. Does nothing for an unset clip, nor
    // while the source is disabled or its object inactive.
    void play_one_shot(const AudioClip& c, double volume_scale = 1.0);
    // The source's own clip: looping until stop() (or until the source stops being live) when
    // `loop` is set, once otherwise. Playing a loop that plays already restarts it.
    void play();
    void stop();
    bool playing() const { return playing_; }

    static void describe(Schema<AudioSource>& s);

protected:
    void on_live_changed(bool live) override;

private:
    void end_loop();
    bool playing_ = false;
    AudioDevice::LoopId loop_id_ = 0; // the loop on the audio system, 0 when none
};

} // namespace engine
