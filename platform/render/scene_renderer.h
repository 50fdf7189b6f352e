#pragma once
// Draws a frame's draw list with GL: the sky, the shapes (one instanced draw per shape kind),
// lamps' glow. Meshes are made once, when the renderer is.
#include <array>
#include <string>

#include "platform/draw/draw_list.h"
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

private:
    struct Mesh {
        GLuint vao = 0, vertices = 0, indices = 0;
        GLsizei count = 0;
    };
    struct Uniforms {
        GLint view_projection, eye, sun_direction, sun_color, sky_color, ground_color, fog_color, fog_range,
            time, lamp_count, lamp_position, lamp_color, lamp_spot;
    };
    void set_uniforms(const Uniforms& u, const DrawList& list, double time);
    void draw_view(const DrawList& list, int width, int height, double time);
    GLuint shape_program(std::size_t variant); // throws when it does not build
    void draw_sky(const DrawList& list);
    void draw_glow(const DrawList& list);

    // One program per pattern, without and with lamps.
    std::array<GLuint, 2 * kPatterns> shapes_{};
    std::array<Uniforms, 2 * kPatterns> uniforms_{};
    std::string version_;
    GLuint sky_ = 0, glow_ = 0;
    GLuint sky_vao_ = 0, glow_vao_ = 0, glow_buffer_ = 0;
    // Every instance of a frame in one buffer, written once: a renderer that bins a whole
    // frame (as Mesa's software one does) would stall on a buffer rewritten between draws.
    GLuint instances_ = 0;
    GLsizeiptr capacity_ = 0;
    std::vector<DrawInstance> staged_;
    std::array<Mesh, kShapeKinds> meshes_;
    GLuint target_ = 0, target_colour_ = 0, target_depth_ = 0; // the smaller view, when scaled
    int target_w_ = 0, target_h_ = 0;
};

} // namespace engine
