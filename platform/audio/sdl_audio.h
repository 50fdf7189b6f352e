#pragma once
// The sound card, through SDL2_mixer: the window build's AudioDevice. Headless runs and tests
// never link it.
//
// One-shots each take a free mixing channel, and the pool grows when every channel is busy, so
// nothing already sounding is cut. A loop keeps its channel until it is stopped. Clips are
// decoded once, on first use, and kept. SDL_mixer mixes on SDL's audio thread from its channel
// list; everything here runs on the main thread and takes SDL's audio lock for each change.
#include <map>
#include <string>

#include "platform/components/audio.h"

struct Mix_Chunk;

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
    void play_one_shot(const std::string& clip, double volume) override;
    void start_loop(LoopId loop, const std::string& clip, double volume) override;
    void set_loop_volume(LoopId loop, double volume) override;
    void stop_loop(LoopId loop) override;
    void set_master_volume(double volume) override;

    // The mixing channels there are now, and how many of them sound.
    int channels() const;
    int sounding() const;

private:
    // A channel that is silent and not held by a loop, made when there is none.
    int free_channel();
    Mix_Chunk* chunk(const std::string& clip) const;

    std::map<std::string, Mix_Chunk*, std::less<>> chunks_;
    std::map<LoopId, int> loops_; // loop -> its channel
};

// Opens the sound card and makes it the world's audio device, with every clip of the assets
// decoded up front (a third of a second for the game's clips) unless `preload` is off. Without a
// sound card the world stays silent, with one log line saying why. Returns whether sound is on.
bool attach_sdl_audio(World& world, const std::string& driver = {}, bool preload = true);

} // namespace engine
