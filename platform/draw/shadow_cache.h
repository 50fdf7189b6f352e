#pragma once
// Whether the sun's shadow map can be kept from an earlier frame, and which parts of it a frame
// draws. Drawing the map costs a software renderer about a sixth of the frame, and while the bus
// stands nothing in it changes but the figures. No GL here.
#include <cstddef>
#include <vector>

#include "platform/draw/view.h"

namespace engine {

// What the still casters draw into the map: which meshes (compared exactly) and where (the sun's
// view exactly, each caster's transform within a tolerance far below a texel of the map).
class CasterSnapshot {
public:
    void start(const Mat4& sun_view_projection);
    void add_mesh(std::size_t id);
    void add_transform(const float* rows); // the 12 floats of an affine transform's rows
    bool same_as(const CasterSnapshot& other) const;

private:
    std::vector<std::size_t> meshes_;
    std::vector<float> values_; // the sun's 16 first
};

// A frame's work on the map, in this order: the still casters into the kept map, the kept map
// copied into the frame's, then into the frame's map the still casters (after clearing it) and the
// moving ones. All false: the map is as the frame would draw it.
struct ShadowSteps {
    bool still_into_kept = false, copy_kept = false, still = false, moving = false;
    friend bool operator==(const ShadowSteps&, const ShadowSteps&) = default;
};

class ShadowCache {
public:
    // `now`: this frame's still casters (taken over when they changed); `moving`: whether any
    // caster moves on its own (a figure: a new pose every frame); `can_keep`: whether the GL has
    // a second map to keep the still casters in.
    ShadowSteps plan(CasterSnapshot& now, bool moving, bool can_keep);

private:
    CasterSnapshot kept_;
    bool kept_drawn_ = false;   // the kept map holds kept_
    bool map_is_still_ = false; // the frame's map holds kept_ and nothing else
};

} // namespace engine
