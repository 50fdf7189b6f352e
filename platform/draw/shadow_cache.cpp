#include "platform/draw/shadow_cache.h"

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

ShadowSteps ShadowCache::plan(CasterSnapshot& now, bool moving, bool can_keep) {
    bool same = now.same_as(kept_);
    ShadowSteps s;
    if (same && map_is_still_ && !moving) return s;
    if (same && can_keep && (kept_drawn_ || moving)) {
        // Still for a second frame with figures moving: worth keeping.
        s.still_into_kept = !kept_drawn_;
        s.copy_kept = true;
        s.moving = moving;
        kept_drawn_ = true;
    } else {
        s.still = true;
        s.moving = moving;
        if (!same) {
            kept_drawn_ = false;
            std::swap(kept_, now);
        }
    }
    map_is_still_ = !moving;
    return s;
}

} // namespace engine
