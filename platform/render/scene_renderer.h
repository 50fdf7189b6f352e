#pragma once
// Draws a frame's draw list with GL: the sun's shadow map, the sky, the shapes (one instanced
// draw per shape kind, pattern and light), the models (one instanced draw per primitive, a draw
// per skinned figure), lamps' glow, then the edges smoothed on the way to the window. Meshes and
// textures are made once, when the renderer is; models when first drawn.
#include <array>
#include <map>
#include <string>
#include <string_view>

#include "platform/draw/draw_list.h"
#include "platform/draw/shadow_cache.h"
#include "platform/render/gl.h"

namespace engine {

class SceneRenderer {
public:
    // `glsl_version`: the first line of every shader. Throws when a shader does not build.
    explicit SceneRenderer(const char* glsl_version);
    ~SceneRenderer();
    SceneRenderer(const SceneRenderer&) = delete;
    SceneRenderer& operator=(const SceneRenderer&) = delete;

    // Into the window's framebuffer, `width` x `height` pixels. `time`: seconds for moving water.
    // A `scale` below 1 draws the view at that fraction of the size and stretches it over the
    // window: fewer pixels to shade on a slow renderer.
    void draw(const DrawList& list, int width, int height, double time, double scale = 1);
    // Edge smoothing (off unless asked): the view is drawn off screen and its high-contrast edges
    // blended across on the way to the window. Multisampling costs a software renderer twice the
    // frame; this pass a third more.
    void set_smoothing(bool on) { smooth_ = on; }
    // A software rasterizer starts on the commands it holds only when they are flushed: handed
    // each finished pass, its threads draw while the next pass is being set up.
    void set_software(bool on) { software_ = on; }
    // The texture of mirror `name`'s picture as last drawn (0 for none), for the UI to show.
    GLuint mirror_texture(std::string_view name) const;

private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei count = 0;
    };
    struct Uniforms {
        GLint view_projection, sun_direction, sun_color, sky_color, ground_color, shadow_matrix, fog_color,
            fog_range, time, shadow_texel, texture_scale, joints, night;
    };
    // What every program of a frame is told: the view, the light, the lamps.
    struct Frame {
        Mat4 view_projection, shadow_lookup;
        Vec3 sun_direction, sun_color, sky_color, ground_color, fog_color;
        float fog_near = 0, fog_far = 1, time = 0, shadow_texel = 0, night = 0;
        bool shadows = false, lamps = false;
    };
    GLuint build(const std::string& defines, const char* vertex, const char* fragment,
                 const std::string& name, Uniforms& u);
    void set_uniforms(const Uniforms& u, const Frame& f);
    void draw_view(const DrawList& list, int width, int height, double time);
    // Variants: pattern + kPatterns * (lamps + 2 * shadows + 4 * textured).
    GLuint shape_program(std::size_t variant);
    // Variants: skinned + 2 * lamps + 4 * shadows + 8 * textured.
    GLuint model_program(std::size_t variant);
    void draw_sky(const DrawList& list);
    void draw_glow(const DrawList& list);
    MapArea figures_area(const Mat4& sun) const;
    void draw_shadow_map(const DrawList& list, const Mat4& sun_view_projection);
    void still_casters(const Mat4& sun, CasterSnapshot& out) const;
    void draw_casters(const DrawList& list, const Mat4& sun, GLuint framebuffer, bool still, bool moving);
    void upload_tiles(const DrawList& list, int width, int height, Frame& f);

    // What a draw's pixels pay for: a software renderer runs every line of a shader for every
    // pixel, branches or not, so a thing no lamp reaches is drawn without the lamps, and one the
    // shadow map does not cover without the shadow lookup.
    struct Lighting {
        bool lamps = false, shadows = false;
        int index() const { return (lamps ? 1 : 0) + (shadows ? 2 : 0); }
    };
    struct Draw {
        std::size_t kind, pattern, first, count;
        bool transparent, textured;
        Lighting light;
    };
    // A run of one model primitive's instances: one draw (skinned ones one each).
    struct ModelRun {
        const ModelDraw* draw;
        std::size_t first, count;
        Lighting light;
    };
    Lighting light_for(Vec3 center, double radius, const SunShadow* sun) const;
    void stage(const DrawList& list, const SunShadow* sun);
    void stage_models(const DrawList& list, const SunShadow* sun);
    void draw_shapes(const Frame& f, bool transparent);
    void draw_instances(const Draw& d);
    void draw_models(const DrawList& list, const Frame& f, const std::vector<ModelRun>& runs,
                     bool depth_only);

    struct GpuPrimitive {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei count = 0;
    };
    struct GpuModel {
        std::vector<GpuPrimitive> batches;
    };
    // Uploaded on first draw; the library keeps every model for the run, so the key stays valid.
    GpuModel& upload(const LoadedModel& model);

    // The mirrors' pictures, each drawn into a texture of its own (mirror_pass.cpp).
    struct MirrorTarget {
        GLuint framebuffer = 0, colour = 0, depth = 0;
        bool drawn = false;
    };
    void draw_mirrors(const DrawList& list, double time);
    void draw_mirror_faces(const DrawList& list, const Frame& f);
    std::map<std::string, MirrorTarget, std::less<>> mirror_targets_;
    GLuint mirror_program_ = 0, mirror_instances_ = 0;
    Uniforms mirror_uniforms_{};
    GLint mirror_crop_ = -1;

    std::string version_;
    std::array<GLuint, 8 * kPatterns> shapes_{};
    std::array<Uniforms, 8 * kPatterns> shape_uniforms_{};
    std::array<GLuint, 16> models_{};
    std::array<Uniforms, 16> model_uniforms_{};
    GLuint shape_depth_ = 0;
    std::array<GLuint, 2> model_depth_{};
    Uniforms shape_depth_uniforms_{};
    std::array<Uniforms, 2> model_depth_uniforms_{};
    GLuint sky_ = 0, glow_ = 0;
    GLuint sky_vao_ = 0, glow_vao_ = 0, glow_buffer_ = 0;
    // Every instance of a frame in one buffer, written once: a renderer that bins a whole
    // frame (as Mesa's software one does) would stall on a buffer rewritten between draws.
    GLuint instances_ = 0, model_instances_ = 0;
    GLsizeiptr capacity_ = 0, model_capacity_ = 0;
    std::vector<DrawInstance> staged_;
    std::vector<ModelInstance> model_staged_;
    std::vector<ModelRun> model_opaque_, model_transparent_, model_casters_;
    std::vector<ModelRun> moving_casters_; // the skinned ones: a new pose every frame
    std::vector<Draw> draws_, casters_;
    std::vector<Sphere> lamp_reach_; // this frame's shaded lamps, empty by day
    std::array<Mesh, kShapeKinds> meshes_;
    std::map<const LoadedModel*, GpuModel> gpu_models_;
    std::array<float, 8> texture_scale_{};
    GLuint textures_ = 0, tiles_ = 0;
    GLuint shadow_fbo_ = 0, shadow_map_ = 0;
    int shadow_size_ = 0;
    // The still casters' depth kept for the frames in which only figures move.
    GLuint still_fbo_ = 0, still_map_ = 0;
    ShadowCache shadow_cache_;
    CasterSnapshot casters_now_;
    // The view drawn off screen (to be smoothed, or smaller and stretched), then onto the window.
    bool make_target(int w, int h);
    void present(int width, int height);
    GLuint target_ = 0, target_colour_ = 0, target_depth_ = 0, fxaa_ = 0;
    int target_w_ = 0, target_h_ = 0;
    bool smooth_ = false, window_multisampled_ = false, software_ = false;
    void hand_over() const;
};

} // namespace engine
