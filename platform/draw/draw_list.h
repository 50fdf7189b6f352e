#pragma once
// What one frame of the 3D view draws, read from the world after the frame: the view of the
// active camera, each visible shape as an instance of its kind's mesh with its material, the
// lamps, the sky and the light level. Built without GL so it can be checked headless.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "platform/components/render.h"
#include "platform/draw/mirrors.h"
#include "platform/draw/view.h"

namespace engine {

class World;

inline constexpr int kShapeKinds = 6;
inline constexpr int kPatterns = 9;        // none, then the eight named ones
inline constexpr int kMaxShadedLamps = 32; // nearest lamps in view; each screen tile takes a few of them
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

// One batch of a model at one place: its transform to the world (the node's, or the model's
// for batches baked in its frame and skinned ones), the paint that replaces one material's
// colour, how much its glow shows and its alpha.
struct ModelInstance {
    float model[12]; // rows of the affine matrix
    float paint[4];  // rgb, and the index of the material it recolours (-1: none)
    float shade[4];  // glow (0 dark .. 1 lit), alpha, unused, unused
};
static_assert(sizeof(ModelInstance) == 20 * sizeof(float));

struct LoadedModel;
struct ModelDraw {
    const LoadedModel* model = nullptr;
    int batch = 0;   // of LoadedModel::batches
    int joints = -1; // skinned: its joint matrices start here in DrawList::joints
    ModelInstance instance;
};

class ModelLibrary;
class FigureMotion;
// What drawing models needs beyond the world: where they come from, the figures' clip state,
// the game time since the last frame and a frame count; and for the mirrors, which ones the UI
// shows and which of those in use are drawn (none without a schedule).
struct ModelContext {
    ModelLibrary& library;
    FigureMotion& motion;
    double dt = 0;
    std::uint64_t frame = 0;
    std::vector<std::string> mirrors_shown{};
    MirrorSchedule* mirrors = nullptr;
    // A mirror's picture: every model whole at rest in one draw, without its see-through parts
    // or figures (what a small picture would not show costs a software renderer as much as
    // what it would).
    bool at_rest = false;
};

struct Lamp {
    Vec3 position, color; // colour times intensity
    double range = 10;
    Vec3 direction;         // spot lamps: along the object's forward
    double cos_cutoff = -2; // cosine of half the cone; -2 for a point lamp
};

struct MirrorPicture;
// A mirror's glass seen near enough to show its picture (`picture`, of DrawList::mirrors): the
// share of the picture across and up that its shape shows, and how far its window's middle
// sits from the picture's along the glass's u.
struct MirrorFace {
    ModelDraw draw;
    int picture = -1;
    float crop[3] = {1, 1, 0};
};

struct DrawList {
    bool has_camera = false;
    bool shadows = true;
    Mat4 view, projection;
    Vec3 eye;
    double near_clip = 0.3, far_clip = 1000;
    double fog_start = 0.55; // the share of the far clip where the fog begins
    // By shape kind and pattern: each pair is one instanced draw.
    using Batches = std::array<std::array<std::vector<DrawInstance>, kPatterns>, kShapeKinds>;
    Batches opaque, transparent;
    // Opaque ones grouped by primitive, so that each group is one instanced draw; see-through
    // ones far to near.
    std::vector<ModelDraw> model_opaque, model_transparent;
    std::vector<Mat4> joints;
    std::vector<Lamp> shaded_lamps;  // the nearest visible ones, at most kMaxShadedLamps
    std::vector<Lamp> visible_lamps; // every lamp in view, for their glow
    Vec3 sky_top{0.36, 0.58, 0.9}, sky_horizon{0.75, 0.85, 0.95};
    double ambient = 1;
    double night = 0; // 0 by day .. 1 at night, by the light level: lamps and night glows show
    int drawn = 0, culled = 0;
    // The mirrors of the models that have them (by name, the first of each), and the glasses
    // that show them.
    std::vector<MirrorPicture> mirrors;
    std::vector<MirrorFace> mirror_faces;
};

struct MirrorPicture {
    std::string name;
    MirrorPose pose;
    bool wanted = false; // seen on its glass or shown by the UI
    bool fresh = false;  // drawn this frame: `view` is what it shows
    DrawList view;
};

// Material names that were missing are logged once each through `warned`.
// Models are drawn only with a `models` context.
DrawList build_draw_list(World& world, double aspect, std::set<std::string>& warned,
                         ModelContext* models = nullptr);

struct Sphere {
    Vec3 center;
    double radius = 0;
};
// What a lamp can light: a sphere round its range, or round a narrow cone's part of it.
Sphere lamp_reach(const Lamp& lamp);

// A sphere's extent on the screen, in normalised device coordinates (-1..1 each way): exact for
// the perspective view, the part in front of the near plane only.
struct ScreenBounds {
    double x0 = -1, y0 = -1, x1 = 1, y1 = 1;
    // False when none of it is on the screen.
    bool of_sphere(const Mat4& view, const Mat4& projection, double near_clip, Sphere s);
};

// Which lamps light each screen tile of `tile` pixels: at most `per_tile` of them, the ones that
// matter most there, so a pixel's cost does not grow with the lamps of the street. `ids` holds
// `per_tile` bytes a tile, row by row from the bottom left as GL counts: an index into
// `shaded_lamps` plus 1, 0 for none (the rest of the tile's bytes are 0 too).
struct LampTiles {
    int columns = 0, rows = 0;
    std::vector<std::uint8_t> ids;
    int lit_tiles = 0;
    // The first `shaded` lamps of each tile as a shader reads them, RGBA floats in the same
    // order, three texels a lamp: position and 1 / range; colour in linear light times
    // `strength`, and 1; spot direction and the cosine of half its cone. The first slot with
    // no lamp, and all after it, are zeros: a reader stops there.
    std::vector<float> texels(const std::vector<Lamp>& lamps, int per_tile, int shaded,
                              double strength) const;
};
LampTiles assign_lamp_tiles(const DrawList& list, int width, int height, int tile, int per_tile);

// The sun's shadow map over the near part of the view: an orthographic box round the view's
// first `distance` metres (a sphere, so it does not swim as the view turns), its centre
// snapped to whole texels of a `size`-texel map so edges do not crawl as the view moves,
// reaching `reach` metres further towards the sun for the casters.
struct SunShadow {
    Mat4 view_projection; // world to the map's clip space
    Mat4 lookup;          // world to 0..1 map coordinates and depth
    double texel = 0;     // one texel in 0..1 map coordinates
    Vec3 center, to_sun;  // the sphere the map covers, and the way to the sun
    double radius = 0;
    // Whether something at `p` reaching `extent` metres can shadow the covered sphere.
    bool may_shade(Vec3 p, double extent) const {
        Vec3 d = p - center;
        Vec3 across = d - to_sun * dot(d, to_sun);
        return across.length() < radius + extent && dot(d, to_sun) > -radius - extent;
    }
    // Whether the map reaches anything at `p` within `extent` metres: its square across the
    // sun's rays (inside the circle round it), not past its far end.
    bool receives(Vec3 p, double extent) const {
        Vec3 d = p - center;
        Vec3 across = d - to_sun * dot(d, to_sun);
        return across.length() < radius * 1.42 + extent && dot(d, to_sun) > -radius - extent;
    }
};
SunShadow fit_sun_shadow(const DrawList& list, Vec3 to_sun, double distance, double reach, int size);

// 0 for no pattern; 1.. in the order the shader knows them.
int pattern_number(const std::string& pattern);

} // namespace engine
