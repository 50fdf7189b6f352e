#pragma once
// What one frame of the 3D view draws, read from the world after the frame: the view of the
// active camera, each visible shape as an instance of its kind's mesh with its material, the
// lamps, the sky and the light level. Built without GL so it can be checked headless.
#include <array>
#include <set>
#include <string>
#include <vector>

#include "platform/components/render.h"
#include "platform/draw/view.h"

namespace engine {

class World;

inline constexpr int kShapeKinds = 6;
inline constexpr int kPatterns = 9; // none, then the eight named ones
inline constexpr int kMaxShadedLamps = 8;
// Drawn for a material name that is in no library.
inline constexpr Vec3 kMissingColor{1, 0, 1};

// One shape, laid out as the instance attributes of the mesh shader.
struct DrawInstance {
    float model[12];  // the rows of the affine model matrix (unit mesh to world)
    float color[4];   // rgb, alpha
    float pattern[4]; // pattern colour, pattern number (0 none)
    float params[4];  // pattern scale in metres, emissive, texture offset x, y
    float size[4];    // the shape's extent in metres along its own axes, for the pattern
};
static_assert(sizeof(DrawInstance) == 28 * sizeof(float));

struct Lamp {
    Vec3 position, color; // colour times intensity
    double range = 10;
    Vec3 direction;         // spot lamps: along the object's forward
    double cos_cutoff = -2; // cosine of half the cone; -2 for a point lamp
};

struct DrawList {
    bool has_camera = false;
    Mat4 view, projection;
    Vec3 eye;
    double near_clip = 0.3, far_clip = 1000;
    // By shape kind and pattern: each pair is one instanced draw.
    using Batches = std::array<std::array<std::vector<DrawInstance>, kPatterns>, kShapeKinds>;
    Batches opaque, transparent;
    std::vector<Lamp> shaded_lamps;  // the nearest visible ones, at most kMaxShadedLamps
    std::vector<Lamp> visible_lamps; // every lamp in view, for their glow
    Vec3 sky_top{0.36, 0.58, 0.9}, sky_horizon{0.75, 0.85, 0.95};
    double ambient = 1;
    int drawn = 0, culled = 0;
};

// Material names that were missing are logged once each through `warned`.
DrawList build_draw_list(World& world, double aspect, std::set<std::string>& warned);

// 0 for no pattern; 1.. in the order the shader knows them.
int pattern_number(const std::string& pattern);

} // namespace engine
