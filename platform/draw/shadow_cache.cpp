#include "platform/draw/shadow_cache.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace engine {

namespace {

// A tenth of a millimetre in place (the wheels of a standing bus tremble by less); a texel of the
// map is about 6 cm.
constexpr float kTolerance = 1e-4f;
constexpr std::size_t kSunValues = 16;

} // namespace

void CasterSnapshot::start(const Mat4& sun) {
    meshes_.clear();
    values_.assign(sun.m.begin(), sun.m.end());
}

void CasterSnapshot::add_mesh(std::size_t id) {
    meshes_.push_back(id);
}

void CasterSnapshot::add_transform(const float* rows) {
    values_.insert(values_.end(), rows, rows + 12);
}

// Against the snapshot the map was drawn from, not the last frame's: a slow creep is redrawn once
// it adds up.
bool CasterSnapshot::same_as(const CasterSnapshot& o) const {
    if (meshes_ != o.meshes_ || values_.size() != o.values_.size()) return false;
    for (std::size_t i = 0; i < values_.size(); ++i)
        if (i < kSunValues ? values_[i] != o.values_[i]
                           : !(std::abs(values_[i] - o.values_[i]) <= kTolerance))
            return false;
    return true;
}

ShadowSteps ShadowCache::plan(CasterSnapshot& now, MapArea figures, bool can_keep) {
    figures = {std::max(figures.x0, whole_.x0), std::max(figures.y0, whole_.y0),
               std::min(figures.x1, whole_.x1), std::min(figures.y1, whole_.y1)};
    bool moving = !figures.empty();
    if (!moving) figures = {};
    bool same = now.same_as(kept_);
    ShadowSteps s;
    if (same && map_is_still_ && !moving) return s;
    if (same && can_keep && (kept_drawn_ || moving)) {
        // Still for a second frame with figures moving: worth keeping. Copied back is only where
        // the figures were drawn the last time, when that is all that differs.
        s.still_into_kept = !kept_drawn_;
        s.copy = map_from_kept_ ? dirty_ : whole_;
        s.moving = moving;
        kept_drawn_ = true;
        map_from_kept_ = true;
        dirty_ = figures;
    } else {
        s.still = true;
        s.moving = moving;
        map_from_kept_ = false;
        if (!same) {
            kept_drawn_ = false;
            std::swap(kept_, now);
        }
    }
    map_is_still_ = !moving;
    return s;
}

} // namespace engine
