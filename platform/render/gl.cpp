// The loader names the table's members directly.
#define BUSGAME_GL_NO_MACROS
#include "platform/render/gl.h"

BusgameGl busgame_gl;

namespace engine::gl {

bool load(void* (*get)(const char*), const char** missing) {
    // The table's members are macros' targets; look each up by its own name.
#define BUSGAME_GL_LOAD(type, name)                                                                          \
    busgame_gl.name = reinterpret_cast<type>(get(#name));                                                    \
    if (!busgame_gl.name) {                                                                                  \
        *missing = #name;                                                                                    \
        return false;                                                                                        \
    }
    BUSGAME_GL_FUNCTIONS(BUSGAME_GL_LOAD)
#undef BUSGAME_GL_LOAD
    return true;
}

} // namespace engine::gl
