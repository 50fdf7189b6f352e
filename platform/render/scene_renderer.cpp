#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/draw/meshes.h"
#include "platform/render/shaders.h"

namespace engine {

namespace {

// The shapes' shaders. PATTERN (0 none, 1.. the named patterns) and LAMPS are defined in front;
// each variant passes the pixels only what it uses, since a software renderer pays for every
// value interpolated.
const char* kShapeVertex = R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_row0;
layout(location = 3) in vec4 i_row1;
layout(location = 4) in vec4 i_row2;
layout(location = 5) in vec4 i_color;
layout(location = 6) in vec4 i_pattern;
layout(location = 7) in vec4 i_params;
layout(location = 8) in vec4 i_size;
uniform mat4 u_view_projection;
uniform vec3 u_eye;
uniform vec3 u_sun_direction;
uniform vec3 u_sun_color;
uniform vec3 u_sky_color;
uniform vec3 u_ground_color;
out vec3 v_light;    // sun, sky and glow on this vertex: the faces are flat or gently curved
out vec3 v_from_eye; // exact when interpolated, unlike a distance: faces can be hundreds of metres long
flat out vec4 v_color;
#if PATTERN
out vec2 v_metres;              // the face's two axes, in metres
out vec2 v_uv;                  // the same in pattern repeats, scrolled by the texture offset
flat out vec3 v_pattern_color;
flat out vec4 v_face;           // top face?, road along x?, half the road's width, repeat in metres
#endif
#if LAMPS
out vec3 v_world;
out vec3 v_normal;
#endif
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    vec4 world = model * vec4(a_position, 1.0);
    vec3 n = normalize(transpose(inverse(mat3(model))) * a_normal);
    v_light = mix(u_ground_color, u_sky_color, 0.5 + 0.5 * n.y) + u_sun_color * max(dot(n, u_sun_direction), 0.0) +
              vec3(i_params.y);
    v_from_eye = world.xyz - u_eye;
    v_color = i_color;
#if PATTERN
    vec3 local = a_position * i_size.xyz;
    vec3 an = abs(a_normal);
    bool top = an.y > 0.5;
    v_metres = top ? local.xz : (an.x > 0.5 ? local.zy : local.xy);
    v_uv = v_metres / i_params.x + i_params.zw;
    v_pattern_color = i_pattern.rgb;
    bool along_x = i_size.x > i_size.z;
    v_face = vec4(top ? 1.0 : 0.0, along_x ? 1.0 : 0.0, 0.5 * (along_x ? i_size.z : i_size.x), i_params.x);
#endif
#if LAMPS
    v_world = world.xyz;
    v_normal = n;
#endif
    gl_Position = u_view_projection * world;
}
)";

const char* kShapeFragment = R"(
in vec3 v_light;
in vec3 v_from_eye;
flat in vec4 v_color;
#if PATTERN
in vec2 v_metres;
in vec2 v_uv;
flat in vec3 v_pattern_color;
flat in vec4 v_face;
#endif
#if LAMPS
in vec3 v_world;
in vec3 v_normal;
#endif
uniform vec3 u_fog_color;
uniform vec2 u_fog_range;
uniform float u_time;
uniform int u_lamp_count;
uniform vec4 u_lamp_position[8];
uniform vec4 u_lamp_color[8];
uniform vec4 u_lamp_spot[8];
out vec4 frag;

float hash(vec2 p) { return fract(sin(dot(p, vec2(127.1, 311.7))) * 43758.5453); }
float band(float x, float width) { return step(abs(x), width); }

#if PATTERN
// The pattern's weight at this point: 0 the base colour, 1 the pattern colour.
float pattern() {
    bool top = v_face.x > 0.5, along_x = v_face.y > 0.5;
    vec2 uv = v_uv;
#if PATTERN == 1 // road: edge lines and a dashed centre line along the longer side
    if (!top) return 0.0;
    float across = along_x ? v_metres.y : v_metres.x;
    float along = along_x ? uv.x : uv.y;
    float edge = band(abs(across) - (v_face.z - 0.45), 0.08);
    float dash = band(across, 0.08) * step(0.5, fract(along));
    return max(edge, dash);
#elif PATTERN == 2 // stripes
    return step(0.5, fract(uv.x));
#elif PATTERN == 3 // checker
    return mod(floor(uv.x) + floor(uv.y), 2.0);
#elif PATTERN == 4 // windows on the walls, a plain roof
    if (top) return 0.0;
    vec2 cell = fract(uv);
    float lit = step(0.35, hash(floor(uv)));
    return band(cell.x - 0.5, 0.28) * band(cell.y - 0.55, 0.25) * (0.55 + 0.45 * lit);
#elif PATTERN == 5 // grass: patches of two greens
    return (hash(floor(v_metres * 1.7)) * 0.6 + hash(floor(v_metres * 0.45)) * 0.4) * 0.55;
#elif PATTERN == 6 // water: moving ripples
    float w = sin(v_metres.x * 1.3 + u_time * 1.7) * sin(v_metres.y * 1.1 - u_time * 1.3);
    return smoothstep(0.55, 1.0, w);
#elif PATTERN == 7 // bricks: rows half a brick apart, mortar in the pattern colour
    vec2 b = vec2(uv.x, uv.y * 2.0);
    b.x += 0.5 * mod(floor(b.y), 2.0);
    vec2 f = fract(b);
    return 1.0 - step(0.05, f.x) * step(0.1, f.y);
#elif PATTERN == 8 // zebra crossing: bars across the road
    if (!top) return 0.0;
    return step(0.5, fract((along_x ? v_metres.x : v_metres.y) / v_face.w + 0.25));
#else
    return 0.0;
#endif
}
#endif

void main() {
#if PATTERN
    vec3 albedo = mix(v_color.rgb, v_pattern_color, pattern());
#else
    vec3 albedo = v_color.rgb;
#endif
    vec3 light = v_light;
#if LAMPS
    vec3 n = normalize(v_normal);
    for (int i = 0; i < 8; ++i) {
        if (i >= u_lamp_count) break;
        vec3 d = u_lamp_position[i].xyz - v_world;
        float dist = length(d);
        float fall = clamp(1.0 - dist / u_lamp_position[i].w, 0.0, 1.0);
        vec3 l = d / max(dist, 0.001);
        float cone = 1.0;
        if (u_lamp_spot[i].w > -1.5) cone = smoothstep(u_lamp_spot[i].w, u_lamp_spot[i].w + 0.08, dot(-l, u_lamp_spot[i].xyz));
        light += u_lamp_color[i].rgb * (fall * fall * cone * (0.25 + 0.75 * max(dot(n, l), 0.0)));
    }
#endif
    float fog = clamp((length(v_from_eye) - u_fog_range.x) / (u_fog_range.y - u_fog_range.x), 0.0, 1.0);
    frag = vec4(mix(albedo * light, u_fog_color, fog), v_color.a);
}
)";

// The sky: a strip of bands down the screen, coloured at its corners by how far up they look.
const char* kSkyVertex = R"(
uniform vec3 u_top;
uniform vec3 u_horizon;
uniform mat4 u_view_projection;
uniform float u_bands;
out vec3 v_colour;
void main() {
    vec2 p = vec2(float(gl_VertexID % 2), float(gl_VertexID / 2) / u_bands) * 2.0 - 1.0;
    mat4 to_world = inverse(u_view_projection);
    vec4 far = to_world * vec4(p, 1.0, 1.0);
    vec4 near = to_world * vec4(p, -1.0, 1.0);
    float up = normalize(far.xyz / far.w - near.xyz / near.w).y;
    v_colour = mix(u_horizon, u_top, clamp(up * 2.5, 0.0, 1.0));
    gl_Position = vec4(p, 1.0, 1.0);
}
)";

const char* kSkyFragment = R"(
in vec3 v_colour;
out vec4 frag;
void main() {
    frag = vec4(v_colour, 1.0);
}
)";

const char* kGlowVertex = R"(
layout(location = 0) in vec3 a_center;
layout(location = 1) in vec4 a_color; // rgb, size in metres
layout(location = 2) in vec2 a_corner;
uniform mat4 u_view;
uniform mat4 u_projection;
out vec2 v_corner;
out vec3 v_color;
void main() {
    vec4 c = u_view * vec4(a_center, 1.0);
    c.xy += a_corner * a_color.w;
    v_corner = a_corner;
    v_color = a_color.rgb;
    gl_Position = u_projection * c;
}
)";

const char* kGlowFragment = R"(
in vec2 v_corner;
in vec3 v_color;
out vec4 frag;
void main() {
    float d = 1.0 - length(v_corner);
    if (d <= 0.0) discard;
    frag = vec4(v_color * d * d, 1.0);
}
)";

// How much the lamps show: nothing in daylight, fully at night.
double lamp_strength(const DrawList& list) {
    return std::clamp((0.9 - list.ambient) / 0.5, 0.0, 1.0);
}

void set3(GLint at, Vec3 v) {
    glUniform3f(at, float(v.x), float(v.y), float(v.z));
}

} // namespace

SceneRenderer::SceneRenderer(const char* version) {
    version_ = version;
    shape_program(0); // the plain one now, so a shader that does not build stops the start
    sky_ = gl::program(version, kSkyVertex, kSkyFragment, "sky");
    glow_ = gl::program(version, kGlowVertex, kGlowFragment, "glow");

    glGenBuffers(1, &instances_);
    for (int k = 0; k < kShapeKinds; ++k) {
        MeshData data = build_mesh(static_cast<Shape::Kind>(k));
        Mesh& m = meshes_[static_cast<std::size_t>(k)];
        glGenVertexArrays(1, &m.vao);
        glBindVertexArray(m.vao);
        glGenBuffers(1, &m.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, m.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(data.vertices.size() * sizeof(MeshData::Vertex)),
                     data.vertices.data(), GL_STATIC_DRAW);
        glEnableVertexAttribArray(0);
        glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex), nullptr);
        glEnableVertexAttribArray(1);
        glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(MeshData::Vertex),
                              reinterpret_cast<const void*>(offsetof(MeshData::Vertex, normal)));
        glGenBuffers(1, &m.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(data.indices.size() * sizeof(std::uint16_t)),
                     data.indices.data(), GL_STATIC_DRAW);
        m.count = GLsizei(data.indices.size());
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(2 + a);
            glVertexAttribDivisor(2 + a, 1);
        }
    }
    glGenVertexArrays(1, &sky_vao_);
    glGenVertexArrays(1, &glow_vao_);
    glBindVertexArray(glow_vao_);
    glGenBuffers(1, &glow_buffer_);
    glBindBuffer(GL_ARRAY_BUFFER, glow_buffer_);
    const GLsizei stride = 9 * sizeof(float);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
    glEnableVertexAttribArray(1);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(3 * sizeof(float)));
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<const void*>(7 * sizeof(float)));
    glBindVertexArray(0);
}

SceneRenderer::~SceneRenderer() {
    if (target_) {
        glDeleteFramebuffers(1, &target_);
        glDeleteRenderbuffers(1, &target_colour_);
        glDeleteRenderbuffers(1, &target_depth_);
    }
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteVertexArrays(1, &m.vao);
    }
    glDeleteBuffers(1, &instances_);
    glDeleteBuffers(1, &glow_buffer_);
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteVertexArrays(1, &glow_vao_);
    for (GLuint p : shapes_)
        if (p) glDeleteProgram(p);
    glDeleteProgram(sky_);
    glDeleteProgram(glow_);
}

void SceneRenderer::draw_sky(const DrawList& list) {
    glUseProgram(sky_);
    set3(glGetUniformLocation(sky_, "u_top"), list.sky_top);
    set3(glGetUniformLocation(sky_, "u_horizon"), list.sky_horizon);
    Mat4 view_projection = list.projection * list.view;
    glUniformMatrix4fv(glGetUniformLocation(sky_, "u_view_projection"), 1, GL_FALSE,
                       view_projection.m.data());
    glDisable(GL_DEPTH_TEST);
    glDepthMask(GL_FALSE);
    constexpr int bands = 24;
    glUniform1f(glGetUniformLocation(sky_, "u_bands"), float(bands));
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 2 * (bands + 1));
    glDepthMask(GL_TRUE);
}

void SceneRenderer::draw_glow(const DrawList& list) {
    // A soft halo round every lamp in view, stronger the darker the scene.
    double strength = std::clamp(1.1 - list.ambient, 0.15, 1.0);
    std::vector<float> v;
    const float corners[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
    for (const Lamp& l : list.visible_lamps) {
        double size = std::clamp(l.range * 0.06, 0.25, 1.5);
        Vec3 c = l.color * (0.6 * strength);
        for (auto& k : corners)
            v.insert(v.end(), {float(l.position.x), float(l.position.y), float(l.position.z), float(c.x),
                               float(c.y), float(c.z), float(size), k[0], k[1]});
    }
    if (v.empty()) return;
    glUseProgram(glow_);
    glUniformMatrix4fv(glGetUniformLocation(glow_, "u_view"), 1, GL_FALSE, list.view.m.data());
    glUniformMatrix4fv(glGetUniformLocation(glow_, "u_projection"), 1, GL_FALSE, list.projection.m.data());
    glBindVertexArray(glow_vao_);
    glBindBuffer(GL_ARRAY_BUFFER, glow_buffer_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(v.size() * sizeof(float)), v.data(), GL_STREAM_DRAW);
    glEnable(GL_BLEND);
    glBlendFunc(GL_ONE, GL_ONE);
    glDepthMask(GL_FALSE);
    glDrawArrays(GL_TRIANGLES, 0, GLsizei(v.size() / 9));
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
}

void SceneRenderer::set_uniforms(const Uniforms& u, const DrawList& list, double time) {
    Mat4 vp = list.projection * list.view;
    glUniformMatrix4fv(u.view_projection, 1, GL_FALSE, vp.m.data());
    set3(u.eye, list.eye);
    double day = std::clamp(list.ambient, 0.0, 1.5);
    set3(u.sun_direction, Vec3{0.35, 0.8, -0.45}.normalized());
    set3(u.sun_color, Vec3{1.0, 0.95, 0.85} * (0.6 * day));
    set3(u.sky_color, Vec3{0.55, 0.6, 0.7} * day + Vec3{0.04, 0.05, 0.08});
    set3(u.ground_color, Vec3{0.35, 0.33, 0.3} * day + Vec3{0.03, 0.03, 0.04});
    set3(u.fog_color, list.sky_horizon);
    glUniform1f(u.time, float(time));
    // Fog over the far part of the view, so the far clip fades instead of cutting.
    glUniform2f(u.fog_range, float(list.far_clip * 0.55), float(list.far_clip));
    double dark = lamp_strength(list);
    int n = dark > 0 ? int(std::min<std::size_t>(list.shaded_lamps.size(), kMaxShadedLamps)) : 0;
    float pos[32] = {}, col[32] = {}, spot[32] = {};
    for (int i = 0; i < n; ++i) {
        const Lamp& l = list.shaded_lamps[std::size_t(i)];
        float* p = pos + 4 * i;
        float* c = col + 4 * i;
        float* s = spot + 4 * i;
        p[0] = float(l.position.x), p[1] = float(l.position.y), p[2] = float(l.position.z),
        p[3] = float(l.range);
        c[0] = float(l.color.x * dark), c[1] = float(l.color.y * dark), c[2] = float(l.color.z * dark);
        s[0] = float(l.direction.x), s[1] = float(l.direction.y), s[2] = float(l.direction.z);
        s[3] = float(l.cos_cutoff);
    }
    glUniform1i(u.lamp_count, n);
    glUniform4fv(u.lamp_position, 8, pos);
    glUniform4fv(u.lamp_color, 8, col);
    glUniform4fv(u.lamp_spot, 8, spot);
}

GLuint SceneRenderer::shape_program(std::size_t v) {
    if (shapes_[v]) return shapes_[v];
    // Made on first use: each program a software renderer compiles costs memory.
    int p = int(v % kPatterns), lamps = int(v / kPatterns);
    std::string defines =
        "#define PATTERN " + std::to_string(p) + "\n#define LAMPS " + std::to_string(lamps) + "\n";
    std::string vertex = defines + kShapeVertex, fragment = defines + kShapeFragment;
    std::string name = "shapes, pattern " + std::to_string(p) + (lamps ? ", lamps" : "");
    GLuint prog = gl::program(version_.c_str(), vertex.c_str(), fragment.c_str(), name.c_str());
    shapes_[v] = prog;
    auto at = [&](const char* n) { return glGetUniformLocation(prog, n); };
    uniforms_[v] = {at("u_view_projection"), at("u_eye"),           at("u_sun_direction"),
                    at("u_sun_color"),       at("u_sky_color"),     at("u_ground_color"),
                    at("u_fog_color"),       at("u_fog_range"),     at("u_time"),
                    at("u_lamp_count"),      at("u_lamp_position"), at("u_lamp_color"),
                    at("u_lamp_spot")};
    return prog;
}

void SceneRenderer::draw(const DrawList& list, int width, int height, double time, double scale) {
    int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
    if (scale >= 1 || !list.has_camera) return draw_view(list, width, height, time);
    if (w != target_w_ || h != target_h_) {
        if (!target_) {
            glGenFramebuffers(1, &target_);
            glGenRenderbuffers(1, &target_colour_);
            glGenRenderbuffers(1, &target_depth_);
        }
        glBindRenderbuffer(GL_RENDERBUFFER, target_colour_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, w, h);
        glBindRenderbuffer(GL_RENDERBUFFER, target_depth_);
        glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
        glBindFramebuffer(GL_FRAMEBUFFER, target_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, target_colour_);
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth_);
        target_w_ = w, target_h_ = h;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return draw_view(list, width, height, time); // full size after all
    }
    draw_view(list, w, h, time);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
    glBlitFramebuffer(0, 0, w, h, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
}

void SceneRenderer::draw_view(const DrawList& list, int width, int height, double time) {
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    glClearColor(float(list.sky_top.x), float(list.sky_top.y), float(list.sky_top.z), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!list.has_camera) return;
    draw_sky(list);

    // All of the frame's instances into one buffer, in the order of the draws below.
    staged_.clear();
    struct Draw {
        std::size_t kind, pattern, first, count;
        bool transparent;
    };
    std::vector<Draw> draws;
    // Solids before planes (the last kind: the ground is mostly hidden behind the solids),
    // see-through ones last.
    for (bool transparent : {false, true})
        for (std::size_t k = 0; k < kShapeKinds; ++k)
            for (std::size_t p = 0; p < kPatterns; ++p) {
                auto& batch = (transparent ? list.transparent : list.opaque)[k][p];
                if (batch.empty()) continue;
                draws.push_back({k, p, staged_.size(), batch.size(), transparent});
                staged_.insert(staged_.end(), batch.begin(), batch.end());
            }
    if (staged_.empty()) return draw_glow(list);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    auto bytes = GLsizeiptr(staged_.size() * sizeof(DrawInstance));
    if (bytes > capacity_) capacity_ = std::max<GLsizeiptr>(bytes, capacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW); // a fresh buffer each frame
    glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, staged_.data());

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The view flips handedness (the world's +x is to the right looking along +z), so the
    // meshes' outside faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    // Lamps only once the day dims: in full daylight they would not show, and every lamp
    // costs every pixel.
    bool lamps = lamp_strength(list) > 0 && !list.shaded_lamps.empty();
    std::size_t program = shapes_.size();
    bool blending = false;
    for (const Draw& d : draws) {
        if (d.pattern + (lamps ? kPatterns : 0) != program) {
            program = d.pattern + (lamps ? kPatterns : 0);
            glUseProgram(shape_program(program));
            set_uniforms(uniforms_[program], list, time);
        }
        if (d.transparent != blending) {
            blending = d.transparent;
            if (blending) {
                glEnable(GL_BLEND);
                glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
                glDepthMask(GL_FALSE);
            }
        }
        // Planes are seen from both sides; closed shapes only from outside.
        if (static_cast<Shape::Kind>(d.kind) == Shape::Kind::Plane)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        Mesh& mesh = meshes_[d.kind];
        glBindVertexArray(mesh.vao);
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        for (GLuint a = 0; a < 7; ++a)
            glVertexAttribPointer(
                2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
                reinterpret_cast<const void*>(d.first * sizeof(DrawInstance) + a * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr, GLsizei(d.count));
    }
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    draw_glow(list);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace engine
