// The mirrors: each picture the frame draws is the colour pass again, from the mirror's camera
// into a small texture of its own (no shadow map: too little to see at that size); the glasses
// that show one sample it in the main view, the UI shows it in its panels.
#include "platform/draw/model_library.h"
#include "platform/render/scene_renderer.h"
#include "platform/render/scene_shaders.h"

namespace engine {

namespace {

// The picture at the glass's shape, its window towards the vehicle, left and right swapped as a
// mirror shows them; the model's v runs down the glass (as glTF has it) and the picture's rows
// up. A mirror gives back a little less than it gets.
const char* const kMirrorFragment = R"(
in vec2 v_tex;
in float v_fog;
uniform sampler2D u_picture;
uniform vec3 u_crop; // the share across and up, and the window's middle off the picture's
uniform vec3 u_fog_color;
out vec4 frag;
void main() {
    vec2 uv = vec2(0.5 - u_crop.z - (v_tex.x - 0.5) * u_crop.x, 0.5 - (v_tex.y - 0.5) * u_crop.y);
    vec3 c = texture(u_picture, uv).rgb * 0.9 + vec3(0.02, 0.025, 0.03);
    frag = vec4(mix(c, u_fog_color, clamp(v_fog, 0.0, 1.0)), 1.0);
}
)";

constexpr GLenum kPictureUnit = GL_TEXTURE3;

} // namespace

GLuint SceneRenderer::mirror_texture(std::string_view name) const {
    auto it = mirror_targets_.find(name);
    return it != mirror_targets_.end() && it->second.drawn ? it->second.colour : 0;
}

void SceneRenderer::draw_mirrors(const DrawList& list, double time) {
    bool any = false;
    for (const MirrorPicture& p : list.mirrors) {
        if (!p.fresh) continue;
        auto it = mirror_targets_.find(p.name);
        if (it == mirror_targets_.end()) {
            MirrorTarget t;
            glGenTextures(1, &t.colour);
            glActiveTexture(kPictureUnit);
            glBindTexture(GL_TEXTURE_2D, t.colour);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kMirrorWidth, kMirrorHeight, 0, GL_RGBA,
                         GL_UNSIGNED_BYTE, nullptr);
            gl::clamped(GL_LINEAR);
            glGenRenderbuffers(1, &t.depth);
            glBindRenderbuffer(GL_RENDERBUFFER, t.depth);
            glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kMirrorWidth, kMirrorHeight);
            glGenFramebuffers(1, &t.framebuffer);
            glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.colour, 0);
            glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, t.depth);
            glActiveTexture(GL_TEXTURE0);
            // A GL that cannot draw into it keeps the mirror blank rather than failing the frame.
            if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
                glDeleteFramebuffers(1, &t.framebuffer);
                t.framebuffer = 0;
            }
            it = mirror_targets_.emplace(p.name, t).first;
        }
        MirrorTarget& t = it->second;
        if (!t.framebuffer) continue;
        glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
        draw_view(p.view, kMirrorWidth, kMirrorHeight, time);
        t.drawn = any = true;
    }
    if (any) glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void SceneRenderer::draw_mirror_faces(const DrawList& list, const Frame& f) {
    if (list.mirror_faces.empty()) return;
    if (!mirror_program_) {
        mirror_program_ =
            build("#define PATTERN 0\n#define SKIN 0\n#define LAMPS 0\n#define SHADOWS 0\n#define "
                  "TEXTURED 1\n#define DEPTH_ONLY 0\n",
                  shaders::kModelVertex.c_str(), kMirrorFragment, "mirror glass", mirror_uniforms_);
        glUniform1i(glGetUniformLocation(mirror_program_, "u_picture"), 3);
        mirror_crop_ = glGetUniformLocation(mirror_program_, "u_crop");
        glGenBuffers(1, &mirror_instances_);
    }
    std::vector<ModelInstance> instances;
    for (const MirrorFace& face : list.mirror_faces)
        instances.push_back(face.draw.instance);
    glBindBuffer(GL_ARRAY_BUFFER, mirror_instances_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instances.size() * sizeof(ModelInstance)), instances.data(),
                 GL_STREAM_DRAW);
    glUseProgram(mirror_program_);
    set_uniforms(mirror_uniforms_, f);
    glEnable(GL_CULL_FACE);
    for (std::size_t i = 0; i < list.mirror_faces.size(); ++i) {
        const MirrorFace& face = list.mirror_faces[i];
        const MirrorPicture& picture = list.mirrors[std::size_t(face.picture)];
        GLuint texture = mirror_texture(picture.name);
        if (!texture) continue;
        glActiveTexture(kPictureUnit);
        glBindTexture(GL_TEXTURE_2D, texture);
        glUniform3f(mirror_crop_, face.crop[0], face.crop[1], face.crop[2]);
        GpuPrimitive& gp = upload(*face.draw.model).batches[std::size_t(face.draw.batch)];
        glBindVertexArray(gp.vao);
        glBindBuffer(GL_ARRAY_BUFFER, mirror_instances_);
        for (GLuint a = 0; a < 5; ++a)
            glVertexAttribPointer(
                7 + a, 4, GL_FLOAT, GL_FALSE, sizeof(ModelInstance),
                reinterpret_cast<const void*>(i * sizeof(ModelInstance) + a * 4 * sizeof(float)));
        glDrawElementsInstanced(GL_TRIANGLES, gp.count, GL_UNSIGNED_INT, nullptr, 1);
    }
    glActiveTexture(GL_TEXTURE0);
}

} // namespace engine
