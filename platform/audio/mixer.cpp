#include "platform/audio/mixer.h"

#include <algorithm>
#include <cmath>

namespace engine {

Mixer::Mixer(int rate, double release_seconds)
    : release_(1 - std::exp(-1.0 / (std::max(1e-3, release_seconds) * rate))) {}

void Mixer::gains(const Params& p, double& left, double& right) {
    double v = std::clamp(p.volume, 0.0, 1.0);
    double pan = std::clamp(p.pan, -1.0, 1.0);
    left = v * std::min(1.0, 1 - pan);
    right = v * std::min(1.0, 1 + pan);
}

Mixer::Id Mixer::play(MonoClip clip, const Params& p, bool loop) {
    if (!clip || clip->empty()) return 0;
    Voice v{next_++, std::move(clip), loop, 0, p, 0, 0, false};
    gains(p, v.left, v.right);
    voices_.push_back(std::move(v));
    return voices_.back().id;
}

void Mixer::set(Id id, const Params& p) {
    for (auto& v : voices_)
        if (v.id == id) v.target = p;
}

void Mixer::stop(Id id) {
    std::erase_if(voices_, [&](const Voice& v) { return v.id == id; });
}

void Mixer::set_master(double volume) {
    master_ = std::clamp(volume, 0.0, 1.0);
    // With nothing sounding there is nothing to click: the next sound starts at the new level.
    if (voices_.empty()) master_now_ = master_;
}

void Mixer::mix(float* out, int frames) {
    if (frames <= 0) return;
    std::fill(out, out + 2 * static_cast<std::size_t>(frames), 0.0f);
    const double n = frames;
    for (auto& v : voices_) {
        double tl, tr;
        gains(v.target, tl, tr);
        if (!v.started) v.left = tl, v.right = tr, v.started = true;
        // Gains glide across the buffer: a volume that jumps would click.
        double dl = (tl - v.left) / n, dr = (tr - v.right) / n;
        double step = std::clamp(v.target.pitch, 0.05, 8.0);
        const auto& s = *v.clip;
        const double len = static_cast<double>(s.size());
        if (tl == 0 && tr == 0 && v.left == 0 && v.right == 0) {
            // Out of hearing (a crowd at a far stop): it keeps its place and costs nothing.
            v.pos += step * n;
            if (v.loop) v.pos = std::fmod(v.pos, len);
            continue;
        }
        for (int i = 0; i < frames; ++i) {
            if (v.pos >= len) {
                if (!v.loop) break;
                v.pos = std::fmod(v.pos, len);
            }
            auto k = static_cast<std::size_t>(v.pos);
            double frac = v.pos - static_cast<double>(k);
            std::size_t k1 = k + 1 < s.size() ? k + 1 : (v.loop ? 0 : k);
            double x = (s[k] + (s[k1] - s[k]) * frac) / 32768.0;
            double gl = v.left + dl * (i + 1), gr = v.right + dr * (i + 1);
            out[2 * i] += static_cast<float>(x * gl);
            out[2 * i + 1] += static_cast<float>(x * gr);
            v.pos += step;
        }
        v.left = tl, v.right = tr;
    }
    std::erase_if(voices_,
                  [](const Voice& v) { return !v.loop && v.pos >= static_cast<double>(v.clip->size()); });

    // The master volume glides too; then the limiter: it drops at once to what the loudest
    // sample needs and recovers slowly, so nothing passes the ceiling and nothing pumps.
    double dm = (master_ - master_now_) / n;
    for (int i = 0; i < frames; ++i) {
        double m = master_now_ + dm * (i + 1);
        double l = out[2 * i] * m, r = out[2 * i + 1] * m;
        double peak = std::max(std::abs(l), std::abs(r));
        double need = peak > kCeiling ? kCeiling / peak : 1.0;
        limiter_ = std::min(need, limiter_ + (1 - limiter_) * release_);
        out[2 * i] = static_cast<float>(std::clamp(l * limiter_, -kCeiling, kCeiling));
        out[2 * i + 1] = static_cast<float>(std::clamp(r * limiter_, -kCeiling, kCeiling));
    }
    master_now_ = master_;
}

} // namespace engine
