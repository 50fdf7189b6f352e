#include "platform/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/world.h"

namespace engine {

static constexpr int kFirstChannels = 16;

static int mix_volume(double v) {
    return static_cast<int>(std::lround(std::clamp(v, 0.0, 1.0) * MIX_MAX_VOLUME));
}

SdlAudioDevice::SdlAudioDevice(const std::string& driver) {
    if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("no audio driver: ") + SDL_GetError());
    if ((Mix_Init(MIX_INIT_OGG) & MIX_INIT_OGG) == 0) {
        std::string why = Mix_GetError();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("SDL_mixer cannot decode Ogg Vorbis: " + why);
    }
    if (Mix_OpenAudio(44100, AUDIO_S16SYS, 2, 1024) != 0) {
        std::string why = Mix_GetError();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("no sound device: " + why);
    }
    Mix_AllocateChannels(kFirstChannels);
}

SdlAudioDevice::~SdlAudioDevice() {
    Mix_HaltChannel(-1);
    for (auto& [name, c] : chunks_)
        Mix_FreeChunk(c);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

bool SdlAudioDevice::load(const std::string& clip, const std::filesystem::path& file, std::string& error) {
    if (chunks_.count(clip)) return true;
    std::error_code ec;
    if (!std::filesystem::is_regular_file(file, ec)) {
        error = "no file " + file.string();
        return false;
    }
    Mix_Chunk* c = Mix_LoadWAV(file.c_str());
    if (!c) {
        error = "cannot decode " + file.string() + ": " + Mix_GetError();
        return false;
    }
    if (c->alen == 0) {
        Mix_FreeChunk(c);
        error = file.string() + " holds no sound";
        return false;
    }
    chunks_.emplace(clip, c);
    return true;
}

Mix_Chunk* SdlAudioDevice::chunk(const std::string& clip) const {
    auto it = chunks_.find(clip);
    return it == chunks_.end() ? nullptr : it->second;
}

int SdlAudioDevice::free_channel() {
    int n = Mix_AllocateChannels(-1);
    for (int i = 0; i < n; ++i) {
        if (Mix_Playing(i)) continue;
        bool held = false;
        for (auto& [id, ch] : loops_)
            held = held || ch == i;
        if (!held) return i;
    }
    Mix_AllocateChannels(n * 2);
    return n;
}

void SdlAudioDevice::play_one_shot(const std::string& clip, double volume) {
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int ch = free_channel();
    // The volume goes on before the sound starts, so no sample plays at the channel's last one.
    Mix_Volume(ch, mix_volume(volume));
    Mix_PlayChannel(ch, c, 0);
}

void SdlAudioDevice::start_loop(LoopId loop, const std::string& clip, double volume) {
    stop_loop(loop);
    Mix_Chunk* c = chunk(clip);
    if (!c) return;
    int ch = free_channel();
    Mix_Volume(ch, mix_volume(volume));
    if (Mix_PlayChannel(ch, c, -1) == ch) loops_[loop] = ch;
}

void SdlAudioDevice::set_loop_volume(LoopId loop, double volume) {
    if (auto it = loops_.find(loop); it != loops_.end()) Mix_Volume(it->second, mix_volume(volume));
}

void SdlAudioDevice::stop_loop(LoopId loop) {
    auto it = loops_.find(loop);
    if (it == loops_.end()) return;
    Mix_HaltChannel(it->second);
    loops_.erase(it);
}

void SdlAudioDevice::set_master_volume(double volume) {
    Mix_MasterVolume(mix_volume(volume));
}

int SdlAudioDevice::channels() const {
    return Mix_AllocateChannels(-1);
}

int SdlAudioDevice::sounding() const {
    return Mix_Playing(-1);
}

bool attach_sdl_audio(World& world, const std::string& driver, bool preload) {
    std::unique_ptr<SdlAudioDevice> device;
    try {
        device = std::make_unique<SdlAudioDevice>(driver);
    } catch (const std::exception& e) {
        world.log().error(std::string("playing without sound: ") + e.what());
        return false;
    }
    auto& audio = world.system<AudioSystem>();
    audio.set_device(std::move(device));
    if (preload) audio.preload();
    return true;
}

} // namespace engine
