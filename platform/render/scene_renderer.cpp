#include "platform/render/scene_renderer.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "platform/draw/meshes.h"
#include "platform/draw/model_library.h"
#include "platform/draw/textures.h"
#include "platform/render/scene_shaders.h"
#include "platform/render/shaders.h"

namespace engine {

namespace {

constexpr int kShadowSize = 768;       // a 1024 map cost llvmpipe a sixth more of the day frame
constexpr double kShadowDistance = 45; // metres of the view that get shadows
constexpr double kShadowReach = 60;    // how far towards the sun casters may stand
const Vec3 kToSun = Vec3{0.35, 0.8, -0.45}.normalized();

void set3(GLint at, Vec3 v) {
    glUniform3f(at, float(v.x), float(v.y), float(v.z));
}

} // namespace

SceneRenderer::SceneRenderer(const char* version) {
    version_ = version;
    shape_program(0); // the plain one now, so a shader that does not build stops the start
    Uniforms none{};
    sky_ = gl::program(version, shaders::kSkyVertex, shaders::kSkyFragment, "sky");
    glow_ = gl::program(version, shaders::kGlowVertex, shaders::kGlowFragment, "glow");
    fxaa_ = gl::program(version, shaders::kSmoothVertex, shaders::kSmoothFragment, "edge smoothing");
    (void)none;
    // A multisampled window takes no blit from a single-sampled view: that one is drawn across.
    GLint samples = 0;
    glGetIntegerv(GL_SAMPLES, &samples);
    window_multisampled_ = samples > 1;

    glGenBuffers(1, &instances_);
    glGenBuffers(1, &model_instances_);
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

    // The surface textures, with their mipmaps: far paving and brick blur instead of shimmering.
    glGenTextures(1, &textures_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);
    const int layers = int(kDetailTextures.size());
    glTexImage3D(GL_TEXTURE_2D_ARRAY, 0, GL_RGBA8, kTextureSize, kTextureSize, layers, 0, GL_RGBA,
                 GL_UNSIGNED_BYTE, nullptr);
    for (int l = 0; l < layers; ++l) {
        DetailTexture t = make_detail_texture(l);
        texture_scale_[std::size_t(l)] = float(t.metres);
        glTexSubImage3D(GL_TEXTURE_2D_ARRAY, 0, 0, 0, l, kTextureSize, kTextureSize, 1, GL_RGBA,
                        GL_UNSIGNED_BYTE, t.rgba.data());
    }
    glGenerateMipmap(GL_TEXTURE_2D_ARRAY);
    // The nearer mip level only: half the texel reads of blending two.
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_NEAREST);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_S, GL_REPEAT);
    glTexParameteri(GL_TEXTURE_2D_ARRAY, GL_TEXTURE_WRAP_T, GL_REPEAT);

    // The lamps of each screen tile, rewritten each frame.
    glGenTextures(1, &tiles_);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, tiles_);
    gl::clamped(GL_NEAREST);
    float empty[4] = {0, 0, 0, 0};
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, 1, 1, 0, GL_RGBA, GL_FLOAT, empty);

    // The sun's shadow map: depth compared in the lookup, so one tap filters four texels; and the
    // still casters' depth kept apart, for the frames in which only figures move.
    auto depth_target = [](GLuint& texture, GLuint& framebuffer) {
        glGenTextures(1, &texture);
        glActiveTexture(GL_TEXTURE1);
        glBindTexture(GL_TEXTURE_2D, texture);
        // 16 bits: millimetres over the sun's depth range, and fewer bytes for each filtered read.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, kShadowSize, kShadowSize, 0, GL_DEPTH_COMPONENT,
                     GL_UNSIGNED_SHORT, nullptr);
        gl::clamped(GL_LINEAR);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
        glGenFramebuffers(1, &framebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, texture, 0);
        GLenum no_colour = GL_NONE;
        glDrawBuffers(1, &no_colour);
        glReadBuffer(GL_NONE);
        return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    };
    // Without a depth target to draw into, the sun simply casts no shadows; without the second,
    // the map is drawn whole whenever anything in it moves.
    shadow_size_ = depth_target(shadow_map_, shadow_fbo_) ? kShadowSize : 0;
    shadow_cache_ = ShadowCache(shadow_size_);
    if (!depth_target(still_map_, still_fbo_)) {
        glDeleteFramebuffers(1, &still_fbo_);
        still_fbo_ = 0;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glActiveTexture(GL_TEXTURE0);
}

SceneRenderer::~SceneRenderer() {
    for (auto& [name, t] : mirror_targets_) {
        glDeleteFramebuffers(1, &t.framebuffer);
        glDeleteTextures(1, &t.colour);
        glDeleteRenderbuffers(1, &t.depth);
    }
    if (mirror_program_) glDeleteProgram(mirror_program_);
    if (mirror_instances_) glDeleteBuffers(1, &mirror_instances_);
    for (GLuint* fb : {&target_, &shadow_fbo_, &still_fbo_})
        if (*fb) glDeleteFramebuffers(1, fb);
    if (target_depth_) glDeleteRenderbuffers(1, &target_depth_);
    if (fxaa_) glDeleteProgram(fxaa_);
    for (GLuint* t : {&textures_, &tiles_, &shadow_map_, &still_map_, &target_colour_})
        if (*t) glDeleteTextures(1, t);
    for (Mesh& m : meshes_) {
        glDeleteBuffers(1, &m.vertices);
        glDeleteBuffers(1, &m.indices);
        glDeleteVertexArrays(1, &m.vao);
    }
    for (auto& [m, g] : gpu_models_)
        for (auto& mesh : g.batches) {
            auto& p = mesh;
            glDeleteBuffers(1, &p.vertices);
            glDeleteBuffers(1, &p.indices);
            glDeleteVertexArrays(1, &p.vao);
        }
    glDeleteBuffers(1, &instances_);
    glDeleteBuffers(1, &model_instances_);
    glDeleteBuffers(1, &glow_buffer_);
    glDeleteVertexArrays(1, &sky_vao_);
    glDeleteVertexArrays(1, &glow_vao_);
    for (GLuint p : shapes_)
        if (p) glDeleteProgram(p);
    for (GLuint p : models_)
        if (p) glDeleteProgram(p);
    for (GLuint p : model_depth_)
        if (p) glDeleteProgram(p);
    if (shape_depth_) glDeleteProgram(shape_depth_);
    glDeleteProgram(sky_);
    glDeleteProgram(glow_);
}

GLuint SceneRenderer::build(const std::string& defines, const char* vertex, const char* fragment,
                            const std::string& name, Uniforms& u) {
    std::string v = defines + vertex, f = defines + fragment;
    GLuint prog = gl::program(version_.c_str(), v.c_str(), f.c_str(), name.c_str());
    auto at = [&](const char* n) { return glGetUniformLocation(prog, n); };
    u = {at("u_view_projection"),
         at("u_sun_direction"),
         at("u_sun_color"),
         at("u_sky_color"),
         at("u_ground_color"),
         at("u_shadow_matrix"),
         at("u_fog_color"),
         at("u_fog_range"),
         at("u_time"),
         at("u_shadow_texel"),
         at("u_texture_scale"),
         at("u_joints"),
         at("u_night")};
    glUseProgram(prog);
    glUniform1i(at("u_textures"), 0);
    glUniform1i(at("u_shadow"), 1);
    glUniform1i(at("u_tiles"), 2);
    return prog;
}

GLuint SceneRenderer::shape_program(std::size_t v) {
    if (shapes_[v]) return shapes_[v];
    // Made on first use: each program a software renderer compiles costs memory.
    int p = int(v % kPatterns), lamps = int(v / kPatterns) % 2, shadows = int(v / kPatterns / 2) % 2,
        textured = int(v / kPatterns / 4);
    std::string defines = "#define PATTERN " + std::to_string(p) + "\n#define LAMPS " +
                          std::to_string(lamps) + "\n#define SHADOWS " + std::to_string(shadows) +
                          "\n#define TEXTURED " + std::to_string(textured) + "\n#define DEPTH_ONLY 0\n";
    std::string name = "shapes, pattern " + std::to_string(p) + (lamps ? ", lamps" : "") +
                       (shadows ? ", shadows" : "") + (textured ? ", textured" : "");
    shapes_[v] =
        build(defines, shaders::kShapeVertex.c_str(), shaders::kSurfaceFragment, name, shape_uniforms_[v]);
    return shapes_[v];
}

GLuint SceneRenderer::model_program(std::size_t v) {
    if (models_[v]) return models_[v];
    int skin = int(v % 2), lamps = int(v / 2) % 2, shadows = int(v / 4) % 2, textured = int(v / 8);
    std::string defines = "#define PATTERN 0\n#define SKIN " + std::to_string(skin) + "\n#define LAMPS " +
                          std::to_string(lamps) + "\n#define SHADOWS " + std::to_string(shadows) +
                          "\n#define TEXTURED " + std::to_string(textured) + "\n#define DEPTH_ONLY 0\n";
    std::string name = std::string("models") + (skin ? ", skinned" : "") + (lamps ? ", lamps" : "") +
                       (shadows ? ", shadows" : "") + (textured ? ", textured" : "");
    models_[v] =
        build(defines, shaders::kModelVertex.c_str(), shaders::kSurfaceFragment, name, model_uniforms_[v]);
    return models_[v];
}

void SceneRenderer::set_uniforms(const Uniforms& u, const Frame& f) {
    glUniformMatrix4fv(u.view_projection, 1, GL_FALSE, f.view_projection.m.data());
    glUniformMatrix4fv(u.shadow_matrix, 1, GL_FALSE, f.shadow_lookup.m.data());
    set3(u.sun_direction, f.sun_direction);
    set3(u.sun_color, f.sun_color);
    set3(u.sky_color, f.sky_color);
    set3(u.ground_color, f.ground_color);
    set3(u.fog_color, f.fog_color);
    float fog_span = std::max(f.fog_far - f.fog_near, 1e-3f);
    glUniform2f(u.fog_range, 1 / fog_span, -f.fog_near / fog_span);
    glUniform1f(u.time, f.time);
    glUniform1f(u.shadow_texel, f.shadow_texel);
    glUniform1f(u.night, f.night);
    glUniform1fv(u.texture_scale, GLsizei(texture_scale_.size()), texture_scale_.data());
}

void SceneRenderer::draw_sky(const DrawList& list) {
    glUseProgram(sky_);
    set3(glGetUniformLocation(sky_, "u_top"), list.sky_top);
    set3(glGetUniformLocation(sky_, "u_horizon"), list.sky_horizon);
    Mat4 view_projection = list.projection * list.view;
    glUniformMatrix4fv(glGetUniformLocation(sky_, "u_view_projection"), 1, GL_FALSE,
                       view_projection.m.data());
    // On the far plane, after the solids: only the pixels they left open are shaded.
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    glDepthMask(GL_FALSE);
    glDisable(GL_CULL_FACE);
    constexpr int bands = 24;
    glUniform1f(glGetUniformLocation(sky_, "u_bands"), float(bands));
    // Only the bands that reach above the horizon: every band edge below it has the horizon's
    // colour, which the view was cleared to.
    double floor = horizon_floor(list.view, list.projection) - 0.02;
    int first = std::clamp(int(std::floor((floor + 1) / 2 * bands)), 0, bands);
    glBindVertexArray(sky_vao_);
    glDrawArrays(GL_TRIANGLE_STRIP, 2 * first, 2 * (bands - first + 1));
    glDepthMask(GL_TRUE);
    glDepthFunc(GL_LESS);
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

SceneRenderer::GpuModel& SceneRenderer::upload(const LoadedModel& model) {
    auto it = gpu_models_.find(&model);
    if (it != gpu_models_.end()) return it->second;
    GpuModel& g = gpu_models_[&model];
    for (const ModelBatch& b : model.batches) {
        GpuPrimitive gp;
        glGenVertexArrays(1, &gp.vao);
        glBindVertexArray(gp.vao);
        glGenBuffers(1, &gp.vertices);
        glBindBuffer(GL_ARRAY_BUFFER, gp.vertices);
        glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(b.vertices.size() * sizeof(float)), b.vertices.data(),
                     GL_STATIC_DRAW);
        const GLsizei stride = ModelBatch::kFloats * sizeof(float);
        const GLint widths[7] = {3, 3, 2, 4, 4, 4, 4};
        const std::size_t offsets[7] = {0, 3, 6, 8, 12, 16, 20};
        for (GLuint a = 0; a < 7; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribPointer(a, widths[a], GL_FLOAT, GL_FALSE, stride,
                                  reinterpret_cast<const void*>(offsets[a] * sizeof(float)));
        }
        glGenBuffers(1, &gp.indices);
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, gp.indices);
        glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(b.indices.size() * sizeof(std::uint32_t)),
                     b.indices.data(), GL_STATIC_DRAW);
        gp.count = GLsizei(b.indices.size());
        for (GLuint a = 7; a < 12; ++a) {
            glEnableVertexAttribArray(a);
            glVertexAttribDivisor(a, 1);
        }
        g.batches.push_back(gp);
    }
    glBindVertexArray(0);
    return g;
}

SceneRenderer::Lighting SceneRenderer::light_for(Vec3 center, double radius, const SunShadow* sun) const {
    Lighting l;
    l.shadows = sun && sun->receives(center, radius);
    for (const Sphere& s : lamp_reach_)
        if ((s.center - center).length() < s.radius + radius) {
            l.lamps = true;
            break;
        }
    return l;
}

void SceneRenderer::stage(const DrawList& list, const SunShadow* sun) {
    // All of the frame's instances into one buffer each, in the order of the draws: the
    // untextured and textured ones of each batch apart (a software renderer samples a texture
    // for every pixel of a program that has one, used or not), and those by the light they
    // take; then the shadow casters again.
    staged_.clear();
    draws_.clear();
    casters_.clear();
    std::vector<int> light;
    // Solids before planes (the last kind: the ground is mostly hidden behind the solids),
    // see-through ones last.
    for (bool transparent : {false, true})
        for (std::size_t k = 0; k < kShapeKinds; ++k)
            for (std::size_t p = 0; p < kPatterns; ++p) {
                auto& batch = (transparent ? list.transparent : list.opaque)[k][p];
                if (batch.empty()) continue;
                light.clear();
                for (const DrawInstance& d : batch) {
                    double r =
                        bounding_radius(static_cast<Shape::Kind>(k), {d.size[0], d.size[1], d.size[2]});
                    light.push_back(light_for({d.model[3], d.model[7], d.model[11]}, r, sun).index());
                }
                for (bool textured : {false, true})
                    for (int l = 0; l < 4; ++l) {
                        std::size_t first = staged_.size();
                        for (std::size_t i = 0; i < batch.size(); ++i)
                            if ((batch[i].size[3] > 0.5f) == textured && light[i] == l)
                                staged_.push_back(batch[i]);
                        if (staged_.size() > first)
                            draws_.push_back({k, p, first, staged_.size() - first, transparent, textured,
                                              Lighting{(l & 1) != 0, (l & 2) != 0}});
                    }
            }
    // Casters: what stands up. The ground, roads and pavements take shadows but casting them
    // would fill the whole map for nothing.
    for (std::size_t k = 0; k + 1 < kShapeKinds; ++k) { // not planes
        std::size_t first = staged_.size();
        for (std::size_t p = 0; p < kPatterns; ++p)
            for (const DrawInstance& d : list.opaque[k][p]) {
                if (!sun || (d.size[1] <= 0.6f && std::max(d.size[0], d.size[2]) >= 3.0f)) continue;
                double extent = std::max({d.size[0], d.size[1], d.size[2]});
                if (sun->may_shade({d.model[3], d.model[7], d.model[11]}, extent)) staged_.push_back(d);
            }
        if (staged_.size() > first)
            casters_.push_back({k, 0, first, staged_.size() - first, false, false, {}});
    }
    if (!staged_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, instances_);
        auto bytes = GLsizeiptr(staged_.size() * sizeof(DrawInstance));
        if (bytes > capacity_) capacity_ = std::max<GLsizeiptr>(bytes, capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, capacity_, nullptr, GL_STREAM_DRAW); // a fresh buffer each frame
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, staged_.data());
    }
    stage_models(list, sun);
}

// A sphere round a model draw's batch, in the world.
static double model_bounds(const ModelDraw& d, Vec3& center) {
    const float* m = d.instance.model;
    const ModelBatch& b = d.model->batches[std::size_t(d.batch)];
    center = {m[0] * b.center.x + m[1] * b.center.y + m[2] * b.center.z + m[3],
              m[4] * b.center.x + m[5] * b.center.y + m[6] * b.center.z + m[7],
              m[8] * b.center.x + m[9] * b.center.y + m[10] * b.center.z + m[11]};
    double grow =
        std::max({std::hypot(m[0], m[4], m[8]), std::hypot(m[1], m[5], m[9]), std::hypot(m[2], m[6], m[10])});
    return b.radius * grow;
}

void SceneRenderer::stage_models(const DrawList& list, const SunShadow* sun) {
    model_staged_.clear();
    model_opaque_.clear();
    model_transparent_.clear();
    model_casters_.clear();
    moving_casters_.clear();
    // Opaque ones come grouped by primitive; each group's instances by the light they take.
    const auto& opaque = list.model_opaque;
    std::vector<int> light;
    for (std::size_t i = 0; i < opaque.size();) {
        const ModelDraw& d = opaque[i];
        std::size_t n = 1;
        if (d.joints < 0)
            while (i + n < opaque.size() && opaque[i + n].model == d.model &&
                   opaque[i + n].batch == d.batch && opaque[i + n].joints < 0)
                ++n;
        light.clear();
        for (std::size_t j = i; j < i + n; ++j) {
            Vec3 c;
            double r = model_bounds(opaque[j], c);
            light.push_back(light_for(c, r, sun).index());
        }
        for (int l = 0; l < 4; ++l) {
            std::size_t first = model_staged_.size();
            const ModelDraw* head = nullptr;
            for (std::size_t j = 0; j < n; ++j)
                if (light[j] == l) {
                    if (!head) head = &opaque[i + j];
                    model_staged_.push_back(opaque[i + j].instance);
                }
            if (head)
                model_opaque_.push_back(
                    {head, first, model_staged_.size() - first, {(l & 1) != 0, (l & 2) != 0}});
        }
        i += n;
    }
    // See-through ones one by one, far to near as they come.
    for (const ModelDraw& d : list.model_transparent) {
        Vec3 c;
        double r = model_bounds(d, c);
        model_transparent_.push_back({&d, model_staged_.size(), 1, light_for(c, r, sun)});
        model_staged_.push_back(d.instance);
    }
    // The casters: the solid ones near enough to shadow what the map covers.
    if (sun)
        for (std::size_t i = 0; i < opaque.size(); ++i) {
            const ModelDraw& d = opaque[i];
            const float* m = d.instance.model;
            double grow = std::max(
                {std::hypot(m[0], m[4], m[8]), std::hypot(m[1], m[5], m[9]), std::hypot(m[2], m[6], m[10])});
            if (!sun->may_shade({m[3], m[7], m[11]}, d.model->radius * grow + 1)) continue;
            auto& runs = d.joints >= 0 ? moving_casters_ : model_casters_;
            if (!runs.empty() && d.joints < 0 && runs.back().draw->joints < 0 &&
                runs.back().draw->model == d.model && runs.back().draw->batch == d.batch &&
                runs.back().first + runs.back().count == model_staged_.size())
                ++runs.back().count;
            else
                runs.push_back({&d, model_staged_.size(), 1, {}});
            model_staged_.push_back(d.instance);
        }
    if (!model_staged_.empty()) {
        glBindBuffer(GL_ARRAY_BUFFER, model_instances_);
        auto bytes = GLsizeiptr(model_staged_.size() * sizeof(ModelInstance));
        if (bytes > model_capacity_) model_capacity_ = std::max<GLsizeiptr>(bytes, model_capacity_ * 2);
        glBufferData(GL_ARRAY_BUFFER, model_capacity_, nullptr, GL_STREAM_DRAW);
        glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, model_staged_.data());
    }
}

// One batch of a shape's instances: its mesh with the batch's rows of the instance buffer.
void SceneRenderer::draw_instances(const Draw& d) {
    Mesh& mesh = meshes_[d.kind];
    glBindVertexArray(mesh.vao);
    glBindBuffer(GL_ARRAY_BUFFER, instances_);
    for (GLuint a = 0; a < 7; ++a)
        glVertexAttribPointer(
            2 + a, 4, GL_FLOAT, GL_FALSE, sizeof(DrawInstance),
            reinterpret_cast<const void*>(d.first * sizeof(DrawInstance) + a * 4 * sizeof(float)));
    glDrawElementsInstanced(GL_TRIANGLES, mesh.count, GL_UNSIGNED_SHORT, nullptr, GLsizei(d.count));
}

void SceneRenderer::draw_shapes(const Frame& f, bool transparent) {
    std::size_t program = shapes_.size();
    for (const Draw& d : draws_) {
        if (d.transparent != transparent) continue;
        std::size_t v =
            d.pattern + kPatterns * ((f.lamps && d.light.lamps ? 1 : 0) +
                                     (f.shadows && d.light.shadows ? 2 : 0) + (d.textured ? 4 : 0));
        if (v != program) {
            program = v;
            glUseProgram(shape_program(v));
            set_uniforms(shape_uniforms_[v], f);
        }
        // Planes are seen from both sides; closed shapes only from outside.
        if (static_cast<Shape::Kind>(d.kind) == Shape::Kind::Plane)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        draw_instances(d);
    }
}

void SceneRenderer::draw_models(const DrawList& list, const Frame& f, const std::vector<ModelRun>& runs,
                                bool depth_only) {
    std::size_t program = models_.size();
    for (const ModelRun& r : runs) {
        const ModelDraw& d = *r.draw;
        std::size_t skin = d.joints >= 0 ? 1 : 0;
        bool textured = d.model->batches[std::size_t(d.batch)].textured;
        std::size_t v = skin + (f.lamps && r.light.lamps ? 2 : 0) + (f.shadows && r.light.shadows ? 4 : 0) +
                        (textured ? 8 : 0);
        const Uniforms* u = nullptr;
        if (depth_only) {
            if (!model_depth_[skin]) {
                std::string defines =
                    "#define PATTERN 0\n#define SKIN " + std::to_string(skin) +
                    "\n#define LAMPS 0\n#define SHADOWS 0\n#define TEXTURED 0\n#define DEPTH_ONLY 1\n";
                model_depth_[skin] = build(defines, shaders::kModelVertex.c_str(), shaders::kDepthFragment,
                                           "models, shadow map", model_depth_uniforms_[skin]);
            }
            u = &model_depth_uniforms_[skin];
            if (program != skin) glUseProgram(model_depth_[skin]);
            if (program != skin) set_uniforms(*u, f);
            program = skin;
        } else {
            u = &model_uniforms_[v];
            if (v != program) {
                program = v;
                glUseProgram(model_program(v));
                set_uniforms(*u, f);
            }
        }
        if (d.joints >= 0) {
            const auto& node = d.model->data.nodes[std::size_t(d.model->batches[std::size_t(d.batch)].node)];
            std::size_t count =
                std::min<std::size_t>(d.model->data.skins[std::size_t(node.skin)].joints.size(), 32);
            glUniformMatrix4fv(u->joints, GLsizei(count), GL_FALSE,
                               list.joints[std::size_t(d.joints)].m.data());
        }
        GpuPrimitive& gp = upload(*d.model).batches[std::size_t(d.batch)];
        if (depth_only)
            glDisable(GL_CULL_FACE);
        else
            glEnable(GL_CULL_FACE);
        glBindVertexArray(gp.vao);
        glBindBuffer(GL_ARRAY_BUFFER, model_instances_);
        for (GLuint a = 0; a < 5; ++a)
            glVertexAttribPointer(
                7 + a, 4, GL_FLOAT, GL_FALSE, sizeof(ModelInstance),
                reinterpret_cast<const void*>(r.first * sizeof(ModelInstance) + a * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, gp.count, GL_UNSIGNED_INT, nullptr, GLsizei(r.count));
    }
}

void SceneRenderer::still_casters(const Mat4& sun, CasterSnapshot& out) const {
    out.start(sun);
    for (const Draw& d : casters_) {
        out.add_mesh(d.kind);
        out.add_mesh(d.count);
        for (std::size_t i = 0; i < d.count; ++i)
            out.add_transform(staged_[d.first + i].model); // colours and patterns cast no shadow
    }
    for (const ModelRun& r : model_casters_) {
        out.add_mesh(reinterpret_cast<std::uintptr_t>(r.draw->model));
        out.add_mesh(std::size_t(r.draw->batch));
        out.add_mesh(r.count);
        for (std::size_t i = 0; i < r.count; ++i)
            out.add_transform(model_staged_[r.first + i].model);
    }
}

// Into `framebuffer`: the still casters (over a cleared map) and/or the moving ones (over what
// it holds).
void SceneRenderer::draw_casters(const DrawList& list, const Mat4& sun, GLuint framebuffer, bool still,
                                 bool moving) {
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glViewport(0, 0, shadow_size_, shadow_size_);
    if (still) glClear(GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    // Both faces, pushed back a little: thin boxes and open models cast as well as closed ones.
    glDisable(GL_CULL_FACE);
    glEnable(GL_POLYGON_OFFSET_FILL);
    glPolygonOffset(1.5f, 3.0f);
    Frame f;
    f.view_projection = sun;
    if (still) {
        if (!shape_depth_)
            shape_depth_ = build("#define PATTERN 0\n#define LAMPS 0\n#define SHADOWS 0\n#define TEXTURED "
                                 "0\n#define DEPTH_ONLY 1\n",
                                 shaders::kShapeVertex.c_str(), shaders::kDepthFragment, "shapes, shadow map",
                                 shape_depth_uniforms_);
        glUseProgram(shape_depth_);
        set_uniforms(shape_depth_uniforms_, f);
        for (const Draw& d : casters_)
            draw_instances(d);
        draw_models(list, f, model_casters_, true);
    }
    if (moving) draw_models(list, f, moving_casters_, true);
    glDisable(GL_POLYGON_OFFSET_FILL);
}

// Where in the map the figures may cast: round each one's sphere as the sun sees it, a quarter
// wider (a pose reaches a little past the bounds it was measured in) and two texels for the filter.
MapArea SceneRenderer::figures_area(const Mat4& sun) const {
    if (moving_casters_.empty()) return {};
    double lo_x = 1e9, lo_y = 1e9, hi_x = -1e9, hi_y = -1e9;
    double half = 0.5 * shadow_size_;
    double per_x = half * std::hypot(sun.at(0, 0), sun.at(0, 1), sun.at(0, 2));
    double per_y = half * std::hypot(sun.at(1, 0), sun.at(1, 1), sun.at(1, 2));
    for (const ModelRun& r : moving_casters_) {
        Vec3 c;
        double radius = 1.25 * model_bounds(*r.draw, c);
        Vec3 p = sun.transform_point(c); // the sun's view is a parallel one: no divide
        double x = (p.x + 1) * half, y = (p.y + 1) * half;
        if (!std::isfinite(x + y + radius)) return {0, 0, shadow_size_, shadow_size_}; // anywhere
        lo_x = std::min(lo_x, x - radius * per_x - 2), hi_x = std::max(hi_x, x + radius * per_x + 2);
        lo_y = std::min(lo_y, y - radius * per_y - 2), hi_y = std::max(hi_y, y + radius * per_y + 2);
    }
    auto texel = [](double v) { return int(std::clamp(v, -1.0, 1e5)); }; // finite by now
    return {texel(std::floor(lo_x)), texel(std::floor(lo_y)), texel(std::ceil(hi_x)), texel(std::ceil(hi_y))};
}

// What the map can keep it keeps (see ShadowCache): a driving view changes it every frame, a
// standing one only where the figures move.
void SceneRenderer::draw_shadow_map(const DrawList& list, const Mat4& sun) {
    GLint previous = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &previous);
    still_casters(sun, casters_now_);
    glDisable(GL_SCISSOR_TEST); // the copy and the clear are the whole of what they name
    ShadowSteps steps = shadow_cache_.plan(casters_now_, figures_area(sun), still_fbo_ != 0);
    if (steps.still_into_kept) draw_casters(list, sun, still_fbo_, true, false);
    if (const MapArea& a = steps.copy; !a.empty()) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, still_fbo_);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, shadow_fbo_);
        glBlitFramebuffer(a.x0, a.y0, a.x1, a.y1, a.x0, a.y0, a.x1, a.y1, GL_DEPTH_BUFFER_BIT, GL_NEAREST);
    }
    if (steps.still || steps.moving) draw_casters(list, sun, shadow_fbo_, steps.still, steps.moving);
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(previous));
}

void SceneRenderer::upload_tiles(const DrawList& list, int width, int height, Frame& f) {
    LampTiles t = assign_lamp_tiles(list, width, height, shaders::kTilePixels, shaders::kLampsPerTile);
    std::vector<float> texels =
        t.texels(list.shaded_lamps, shaders::kLampsPerTile, shaders::kLampsShaded, list.night * 1.6);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, tiles_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32F, t.columns * shaders::kLampsShaded * 3, t.rows, 0, GL_RGBA,
                 GL_FLOAT, texels.data());
    glActiveTexture(GL_TEXTURE0);
    f.lamps = t.lit_tiles > 0;
}

void SceneRenderer::draw(const DrawList& list, int width, int height, double time, double scale) {
    draw_mirrors(list, time);
    int w = std::max(1, int(width * scale)), h = std::max(1, int(height * scale));
    if (scale >= 1) w = width, h = height;
    bool offscreen = list.has_camera && (smooth_ || w != width || h != height);
    if (offscreen && !make_target(w, h)) offscreen = smooth_ = false; // not on this GL: plain from now on
    glBindFramebuffer(GL_FRAMEBUFFER, offscreen ? target_ : 0);
    if (offscreen) {
        draw_view(list, w, h, time);
        present(width, height);
    } else {
        draw_view(list, width, height, time);
    }
    hand_over(); // the view is done: drawn while the UI is laid over it
}

void SceneRenderer::hand_over() const {
    if (software_) glFlush();
}

bool SceneRenderer::make_target(int w, int h) {
    if (target_ && w == target_w_ && h == target_h_) return true;
    if (!target_) {
        glGenFramebuffers(1, &target_);
        glGenTextures(1, &target_colour_);
        glGenRenderbuffers(1, &target_depth_);
    }
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target_colour_);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    gl::clamped(GL_NEAREST);
    glBindRenderbuffer(GL_RENDERBUFFER, target_depth_);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glBindFramebuffer(GL_FRAMEBUFFER, target_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, target_colour_, 0);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, target_depth_);
    bool ok = glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    target_w_ = ok ? w : 0, target_h_ = ok ? h : 0;
    return ok;
}

// The off-screen view onto the window: its edges smoothed (and stretched, when it was drawn
// smaller), or only stretched.
void SceneRenderer::present(int width, int height) {
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glViewport(0, 0, width, height);
    if (!smooth_ && !window_multisampled_) {
        glBindFramebuffer(GL_READ_FRAMEBUFFER, target_);
        glBlitFramebuffer(0, 0, target_w_, target_h_, 0, 0, width, height, GL_COLOR_BUFFER_BIT,
                          target_w_ == width ? GL_NEAREST : GL_LINEAR);
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        return;
    }
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glUseProgram(fxaa_);
    glUniform1i(glGetUniformLocation(fxaa_, "u_view"), 0);
    glUniform2f(glGetUniformLocation(fxaa_, "u_scale"), float(target_w_) / float(width),
                float(target_h_) / float(height));
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, target_colour_);
    glBindVertexArray(sky_vao_); // no attributes: the triangle comes from the vertex number
    glDrawArrays(GL_TRIANGLES, 0, 3);
    glBindVertexArray(0);
}

void SceneRenderer::draw_view(const DrawList& list, int width, int height, double time) {
    Frame f;
    f.view_projection = list.projection * list.view;
    f.time = float(time);
    // The light of the hour, in linear terms: the sun fades out over the dusk ramp, the sky
    // and the ground dim with it down to a moonlit floor.
    double ambient = std::clamp(list.ambient, 0.0, 1.5);
    double sun = std::clamp((ambient - 0.45) / 0.5, 0.0, 1.0);
    f.sun_direction = kToSun;
    f.sun_color = Vec3{1.0, 0.92, 0.8} * (2.1 * sun);
    f.sky_color = Vec3{0.3, 0.36, 0.5} * ambient + Vec3{0.012, 0.016, 0.035};
    f.ground_color = Vec3{0.17, 0.15, 0.12} * ambient + Vec3{0.006, 0.006, 0.01};
    f.fog_color = list.sky_horizon;
    f.night = float(list.night);
    // Fog over the far part of the view by depth, so the far clip fades instead of cutting.
    f.fog_near = float(list.far_clip * list.fog_start), f.fog_far = float(list.far_clip);

    GLint target = 0;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &target);
    if (list.has_camera) {
        f.shadows = list.shadows && shadow_size_ > 0 && sun > 0.02;
        SunShadow s;
        if (f.shadows) s = fit_sun_shadow(list, kToSun, kShadowDistance, kShadowReach, shadow_size_);
        lamp_reach_.clear();
        if (list.night > 0)
            for (std::size_t i = 0; i < list.shaded_lamps.size() && i < shaders::kMaxLamps; ++i)
                lamp_reach_.push_back(lamp_reach(list.shaded_lamps[i]));
        stage(list, f.shadows ? &s : nullptr);
        if (f.shadows) {
            draw_shadow_map(list, s.view_projection);
            hand_over();
            f.shadow_lookup = s.lookup;
            f.shadow_texel = float(s.texel);
        }
        if (list.night > 0 && !list.shaded_lamps.empty()) upload_tiles(list, width, height, f);
    }
    glBindFramebuffer(GL_FRAMEBUFFER, GLuint(target));
    glViewport(0, 0, width, height);
    glDisable(GL_SCISSOR_TEST);
    Vec3 clear = list.has_camera ? list.sky_horizon : list.sky_top; // the sky below its bands
    glClearColor(float(clear.x), float(clear.y), float(clear.z), 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (!list.has_camera) return;
    glActiveTexture(GL_TEXTURE1);
    glBindTexture(GL_TEXTURE_2D, shadow_map_);
    glActiveTexture(GL_TEXTURE2);
    glBindTexture(GL_TEXTURE_2D, tiles_);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D_ARRAY, textures_);

    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LESS);
    // The view flips handedness (the world's +x is to the right looking along +z), so the
    // meshes' outside faces wind clockwise on screen.
    glFrontFace(GL_CW);
    glCullFace(GL_BACK);
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    // Near to far, roughly, so a software renderer's depth test skips more hidden pixels: the
    // models (the bus, the riders, the facades along the street) before the shapes, whose
    // ground planes come last; the sky after all of them.
    draw_models(list, f, model_opaque_, false);
    hand_over();
    draw_mirror_faces(list, f);
    draw_shapes(f, false);
    draw_sky(list);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthMask(GL_FALSE);
    draw_shapes(f, true);
    draw_models(list, f, model_transparent_, false);
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    draw_glow(list);
    glDisable(GL_DEPTH_TEST);
    glBindVertexArray(0);
}

} // namespace engine
