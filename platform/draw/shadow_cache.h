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

// A part of the map in texels: [x0, x1) across, [y0, y1) up.
struct MapArea {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool empty() const { return x0 >= x1 || y0 >= y1; }
    friend bool operator==(const MapArea&, const MapArea&) = default;
};

// A frame's work on the map, in this order: the still casters into the kept map, the part `copy`
// of the kept map copied into the frame's, then into the frame's map the still casters (after
// clearing it) and the moving ones. All false and `copy` empty: the map is as the frame would draw
// it.
struct ShadowSteps {
    bool still_into_kept = false;
    MapArea copy;
    bool still = false, moving = false;
    friend bool operator==(const ShadowSteps&, const ShadowSteps&) = default;
};

class ShadowCache {
public:
    explicit ShadowCache(int size = 0) : whole_{0, 0, size, size} {}
    // `now`: this frame's still casters (taken over when they changed); `figures`: the part of the
    // map the casters that move on their own (figures: a new pose every frame) may darken, empty
    // when there are none; `can_keep`: whether the GL has a second map to keep the still casters in.
    ShadowSteps plan(CasterSnapshot& now, MapArea figures, bool can_keep);

private:
    MapArea whole_;
    CasterSnapshot kept_;
    bool kept_drawn_ = false;    // the kept map holds kept_
    bool map_is_still_ = false;  // the frame's map holds kept_ and nothing else
    bool map_from_kept_ = false; // the frame's map is the kept one but for the figures in `dirty_`
    MapArea dirty_;
};

} // namespace engine
