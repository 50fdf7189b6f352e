/*
 * Builds a GL program from one GLSL source pair: each stage is compiled behind a version line and
 * a default float precision, then the two are linked, and a failure at either step is thrown with
 * the driver's log and the program's name.
 */
#include "platform/render/shaders.h"

#include <stdexcept>

namespace engine::gl {

namespace {

GLuint compile(GLenum kind, const char* version, const char* body, const char* name) {
    // GLSL wants the version line ahead of everything but blanks and comments, so defines that
    // callers put at the head of a body land after it.
    std::string source = std::string(version) + "\nprecision highp float;\n" + body;
    GLuint s = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(s, 1, &text, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetShaderInfoLog(s, sizeof log, nullptr, log);
        glDeleteShader(s);
        throw std::runtime_error(std::string("shader ") + name +
                                 (kind == GL_VERTEX_SHADER ? " (vertex)" : " (fragment)") +
                                 " does not compile: " + log);
    }
    return s;
}

} // namespace

GLuint program(const char* version, const char* vertex, const char* fragment, const char* name) {
    GLuint vs = compile(GL_VERTEX_SHADER, version, vertex, name);
    GLuint fs = compile(GL_FRAGMENT_SHADER, version, fragment, name);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // A linked program no longer needs its shader objects; detached first, they are freed by the
    // deletes below instead of lingering until the program goes.
    glDetachShader(p, vs);
    glDetachShader(p, fs);
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        glDeleteProgram(p);
        throw std::runtime_error(std::string("shader ") + name + " does not link: " + log);
    }
    return p;
}

} // namespace engine::gl
