#pragma once
// The sound card, through SDL2_mixer: the window build's AudioDevice. Headless runs and tests
// never link it.
//
// SDL_mixer decodes the clips (once, on first use, kept as mono samples at the output rate);
// our own Mixer mixes them on SDL's audio thread, fed through SDL_mixer's music hook, so every
// sound has its own pan and pitch and the sum goes through one limiter. Any number of sounds
// play at once: nothing already sounding is cut. Everything here runs on the main thread and
// takes the mixer's lock for each change; the audio thread takes it for each buffer.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/audio/mixer.h"
#include "platform/components/audio.h"

namespace engine {

class World;

class SdlAudioDevice : public AudioDevice {
public:
    // Opens the default output (SDL's driver choice, or `driver`: "dummy" and "disk" need no
    // sound card). Throws std::runtime_error with SDL's reason when there is no output.
    explicit SdlAudioDevice(const std::string& driver = {});
    ~SdlAudioDevice() override;
    SdlAudioDevice(const SdlAudioDevice&) = delete;
    SdlAudioDevice& operator=(const SdlAudioDevice&) = delete;

    bool load(const std::string& clip, const std::filesystem::path& file, std::string& error) override;
    void play_one_shot(const std::string& clip, const SoundParams& p) override;
    void start_loop(LoopId loop, const std::string& clip, const SoundParams& p, bool repeat) override;
    void set_loop(LoopId loop, const SoundParams& p) override;
    void stop_loop(LoopId loop) override;
    void set_master_volume(double volume) override;

    // How many sounds play now.
    int sounding() const;
    int rate() const { return rate_; }

private:
    static void fill(void* self, unsigned char* stream, int len);
    MonoClip clip(const std::string& name) const;

    int rate_ = 44100;
    mutable std::mutex lock_;
    Mixer mixer_;
    std::vector<float> buffer_; // the audio thread's: one buffer of stereo floats
    std::map<std::string, MonoClip, std::less<>> clips_;
    std::map<LoopId, Mixer::Id> loops_;
};

// Opens the sound card and makes it the world's audio device, with every clip of the assets
// decoded up front (a third of a second for the game's clips) unless `preload` is off. Without a
// sound card the world stays silent, with one log line saying why. Returns whether sound is on.
bool attach_sdl_audio(World& world, const std::string& driver = {}, bool preload = true);

} // namespace engine
