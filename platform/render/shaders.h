#pragma once
// Compiling and linking the renderer's GLSL: one source for GLSL ES 3.00 and GLSL 3.30 core,
// the version line put in front.
#include <string>

#include "platform/render/gl.h"

namespace engine::gl {

// Throws std::runtime_error with the compiler's log.
GLuint program(const char* version, const char* vertex, const char* fragment, const char* name);

} // namespace engine::gl
