#pragma once
// Scene components the game switches and reads: animators, audio, lights, cameras, joints and
// renderers. Each is settable from scene files and observable through the driver's "get".
#include <map>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/system.h"

namespace engine {

// Integer and boolean parameters. A parameter kind the animator does not declare is never set:
// setting "door" as a boolean on an animator that declares it as an integer changes nothing.
class Animator : public Component {
public:
    enum class Kind { Int, Bool };
    void declare(const std::string& name, Kind kind);
    bool declares(const std::string& name, Kind kind) const;
    void set_integer(const std::string& name, int value);
    void set_bool(const std::string& name, bool value);
    int get_integer(const std::string& name) const;
    bool get_bool(const std::string& name) const;

    static void describe(Schema<Animator>& s);

private:
    struct Param {
        Kind kind;
        int value = 0;
    };
    std::map<std::string, Param> params_;
};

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

class Light : public Component {
public:
    double intensity = 1;
    double range = 10;
    Vec3 color{1, 1, 1};
    static void describe(Schema<Light>& s);
};

class Camera : public Component {
public:
    double far_clip_plane = 1000;
    double near_clip_plane = 0.3;
    double field_of_view = 60;
    static void describe(Schema<Camera>& s);
};

class ConfigurableJoint : public Component {
public:
    Quat target_rotation;
    static void describe(Schema<ConfigurableJoint>& s) {
        s.field("target_rotation", &ConfigurableJoint::target_rotation);
    }
};

// A renderer with its own copies of its materials, each with a texture offset per texture
// property ("_MainTex").
class Renderer : public Component {
public:
    struct MaterialSlot {
        Material material;
        std::map<std::string, Vec2> offsets;
    };
    std::vector<MaterialSlot> materials;

    // A missing reference when the renderer has no material `index`.
    void set_texture_offset(std::size_t index, const std::string& property, Vec2 offset);
    Vec2 texture_offset(std::size_t index, const std::string& property) const;

    static void describe(Schema<Renderer>& s);
};

} // namespace engine
