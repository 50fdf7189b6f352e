/*
 * Connects the game's sound calls to the sound card. Clips are decoded into a table by name;
 * playing one hands its shared samples to the mixer, and SDL's audio thread pulls the mixed result
 * out through fill(). The mixer and the table of loops are changed under one lock, while the clip
 * table is used without it and so must stay on the main thread. A clip has to be loaded before it
 * is played, as an unknown name is silently skipped.
 */
#include "platform/audio/sdl_audio.h"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "platform/core/world.h"

namespace engine {

static Mixer::Params mixer_params(const SoundParams& p) {
    return {p.volume, p.pan, p.pitch};
}

SdlAudioDevice::SdlAudioDevice(const std::string& driver) : mixer_(44100) {
    // Must come before the subsystem starts, which is when SDL picks its driver; the override
    // priority also beats the environment variable.
    if (!driver.empty()) SDL_SetHintWithPriority(SDL_HINT_AUDIODRIVER, driver.c_str(), SDL_HINT_OVERRIDE);
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        throw std::runtime_error(std::string("no audio driver: ") + SDL_GetError());
    // The destructor does not run when a constructor throws, so from here each failure undoes the
    // earlier steps itself, copying the error text before the clean-up can change it.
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
    Uint16 format = 0;
    int channels = 0;
    // The device may open at another rate than asked; the format is checked because fill() and
    // load() both count four bytes per frame.
    Mix_QuerySpec(&rate_, &format, &channels);
    if (format != AUDIO_S16SYS || channels != 2) {
        Mix_CloseAudio();
        Mix_Quit();
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        throw std::runtime_error("the sound device is not 16-bit stereo");
    }
    // The limiter's recovery step depends on the rate, so the mixer is rebuilt with the real one,
    // and before the hook lets the audio thread in.
    mixer_ = Mixer(rate_);
    Mix_HookMusic(&SdlAudioDevice::fill, this);
}

SdlAudioDevice::~SdlAudioDevice() {
    // Unhooked first, so that the audio thread no longer calls fill() while the members it uses
    // are destroyed.
    Mix_HookMusic(nullptr, nullptr);
    Mix_CloseAudio();
    Mix_Quit();
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void SdlAudioDevice::fill(void* self, unsigned char* stream, int len) {
    auto& d = *static_cast<SdlAudioDevice*>(self);
    // Two channels of two bytes each: 4096 bytes are 1024 frames, or 2048 floats in the buffer.
    int frames = len / 4;
    auto* out = reinterpret_cast<Sint16*>(stream);
    std::lock_guard g(d.lock_);
    d.buffer_.resize(2 * static_cast<std::size_t>(frames));
    d.mixer_.mix(d.buffer_.data(), frames);
    for (std::size_t i = 0; i < d.buffer_.size(); ++i)
        out[i] = static_cast<Sint16>(std::lround(d.buffer_[i] * 32767.0f));
}

bool SdlAudioDevice::load(const std::string& clip, const std::filesystem::path& file, std::string& error) {
    // The first file loaded under a name stays; a later path for it is not looked at.
    if (clips_.count(clip)) return true;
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
    // Decoded to the device's 16-bit stereo; the clips are mono, so the two sides are one.
    auto* s = reinterpret_cast<const Sint16*>(c->abuf);
    std::size_t frames = c->alen / 4;
    auto mono = std::make_shared<std::vector<std::int16_t>>(frames);
    // The sum is made in int, so two samples of 30000 give 60000 and then 30000 without overflow.
    for (std::size_t i = 0; i < frames; ++i)
        (*mono)[i] = static_cast<std::int16_t>((s[2 * i] + s[2 * i + 1]) / 2);
    Mix_FreeChunk(c);
    if (frames == 0) {
        error = file.string() + " holds no sound";
        return false;
    }
    clips_.emplace(clip, std::move(mono));
    return true;
}

MonoClip SdlAudioDevice::clip(const std::string& name) const {
    auto it = clips_.find(name);
    return it == clips_.end() ? nullptr : it->second;
}

void SdlAudioDevice::play_one_shot(const std::string& name, const SoundParams& p) {
    MonoClip c = clip(name);
    if (!c) return;
    std::lock_guard g(lock_);
    mixer_.play(std::move(c), mixer_params(p), false);
}

void SdlAudioDevice::start_loop(LoopId loop, const std::string& name, const SoundParams& p, bool repeat) {
    // Called before the lock is taken, since stop_loop() takes the same non-recursive mutex. The
    // old sound ends even when the new clip is unknown.
    stop_loop(loop);
    MonoClip c = clip(name);
    if (!c) return;
    std::lock_guard g(lock_);
    // Without repeat the voice ends by itself but its entry stays until stopped or replaced; the
    // mixer does not reuse ids, so a stale one matches nothing.
    loops_[loop] = mixer_.play(std::move(c), mixer_params(p), repeat);
}

void SdlAudioDevice::set_loop(LoopId loop, const SoundParams& p) {
    std::lock_guard g(lock_);
    if (auto it = loops_.find(loop); it != loops_.end()) mixer_.set(it->second, mixer_params(p));
}

void SdlAudioDevice::stop_loop(LoopId loop) {
    std::lock_guard g(lock_);
    auto it = loops_.find(loop);
    if (it == loops_.end()) return;
    mixer_.stop(it->second);
    loops_.erase(it);
}

void SdlAudioDevice::set_master_volume(double volume) {
    std::lock_guard g(lock_);
    mixer_.set_master(volume);
}

int SdlAudioDevice::sounding() const {
    std::lock_guard g(lock_);
    return mixer_.sounding();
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
