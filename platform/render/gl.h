/*
 * Builds a table of OpenGL function pointers from a single macro list and sends ordinary-looking
 * gl calls through it. The list is expanded once to declare the table's members and again in
 * load() to look up each one by name, so those two cannot drift apart. The redirecting macros
 * below are written by hand, so a new function needs a line in the list and a line there. The
 * window's context has to exist and load() has to return true before the first GL call, because
 * until then the global table holds null pointers. A source file that must name the members
 * themselves defines BUSGAME_GL_NO_MACROS before the include.
 */
#pragma once
// The OpenGL functions the renderer and the UI layer call, loaded at run time from whichever
// context the window made (OpenGL ES 3.0, or desktop OpenGL 3.3 core), so the game links no GL
// library and one set of calls serves both. Only what ES 3.0 and GL 3.3 core have in common.
#define GL_GLES_PROTOTYPES 0
#include <GLES3/gl3.h>

// Each entry pairs a pointer type with the exact name of the GL function, since load() turns that
// name into the string it looks up. The type has to belong to the same function: load() casts the
// address to it unchecked, so a wrong pair still compiles and then calls with the wrong signature.
// Every entry is required, and lookup runs in list order and stops at the first failure. If
// glBlitFramebuffer, the third entry, were missing on a first load, the first two members would be
// set and the rest would still be null.
#define BUSGAME_GL_FUNCTIONS(X)                                                                              \
    X(PFNGLBINDFRAMEBUFFERPROC, glBindFramebuffer)                                                           \
    X(PFNGLBINDRENDERBUFFERPROC, glBindRenderbuffer)                                                         \
    X(PFNGLBLITFRAMEBUFFERPROC, glBlitFramebuffer)                                                           \
    X(PFNGLCHECKFRAMEBUFFERSTATUSPROC, glCheckFramebufferStatus)                                             \
    X(PFNGLDELETEFRAMEBUFFERSPROC, glDeleteFramebuffers)                                                     \
    X(PFNGLDELETERENDERBUFFERSPROC, glDeleteRenderbuffers)                                                   \
    X(PFNGLFRAMEBUFFERRENDERBUFFERPROC, glFramebufferRenderbuffer)                                           \
    X(PFNGLGENFRAMEBUFFERSPROC, glGenFramebuffers)                                                           \
    X(PFNGLGENRENDERBUFFERSPROC, glGenRenderbuffers)                                                         \
    X(PFNGLRENDERBUFFERSTORAGEPROC, glRenderbufferStorage)                                                   \
    X(PFNGLFRAMEBUFFERTEXTURE2DPROC, glFramebufferTexture2D)                                                 \
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                                                             \
    X(PFNGLPOLYGONOFFSETPROC, glPolygonOffset)                                                               \
    X(PFNGLTEXIMAGE3DPROC, glTexImage3D)                                                                     \
    X(PFNGLTEXSUBIMAGE2DPROC, glTexSubImage2D)                                                               \
    X(PFNGLRENDERBUFFERSTORAGEMULTISAMPLEPROC, glRenderbufferStorageMultisample)                             \
    X(PFNGLDRAWBUFFERSPROC, glDrawBuffers)                                                                   \
    X(PFNGLREADBUFFERPROC, glReadBuffer)                                                                     \
    X(PFNGLCOLORMASKPROC, glColorMask)                                                                       \
    X(PFNGLTEXSUBIMAGE3DPROC, glTexSubImage3D)                                                               \
    X(PFNGLUNIFORM1FVPROC, glUniform1fv)                                                                     \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                                               \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                                                 \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                                                     \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                                                   \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                                                           \
    X(PFNGLBLENDEQUATIONPROC, glBlendEquation)                                                               \
    X(PFNGLBLENDEQUATIONSEPARATEPROC, glBlendEquationSeparate)                                               \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                                                       \
    X(PFNGLBLENDFUNCSEPARATEPROC, glBlendFuncSeparate)                                                       \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                                                     \
    X(PFNGLBUFFERSUBDATAPROC, glBufferSubData)                                                               \
    X(PFNGLCLEARPROC, glClear)                                                                               \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                                                     \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                                               \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                                               \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                                                 \
    X(PFNGLCULLFACEPROC, glCullFace)                                                                         \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                                               \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                                               \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                                                 \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                                                             \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                                                     \
    X(PFNGLDEPTHFUNCPROC, glDepthFunc)                                                                       \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                                                       \
    X(PFNGLDETACHSHADERPROC, glDetachShader)                                                                 \
    X(PFNGLDISABLEPROC, glDisable)                                                                           \
    X(PFNGLDISABLEVERTEXATTRIBARRAYPROC, glDisableVertexAttribArray)                                         \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                                                     \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                                                 \
    X(PFNGLDRAWELEMENTSINSTANCEDPROC, glDrawElementsInstanced)                                               \
    X(PFNGLENABLEPROC, glEnable)                                                                             \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)                                           \
    X(PFNGLFINISHPROC, glFinish)                                                                             \
    X(PFNGLFLUSHPROC, glFlush)                                                                               \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                                                       \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                                                     \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                                                   \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                                                           \
    X(PFNGLGETATTRIBLOCATIONPROC, glGetAttribLocation)                                                       \
    X(PFNGLGETERRORPROC, glGetError)                                                                         \
    X(PFNGLGETINTEGERVPROC, glGetIntegerv)                                                                   \
    X(PFNGLGETPROGRAMINFOLOGPROC, glGetProgramInfoLog)                                                       \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                                                 \
    X(PFNGLGETSHADERINFOLOGPROC, glGetShaderInfoLog)                                                         \
    X(PFNGLGETSHADERIVPROC, glGetShaderiv)                                                                   \
    X(PFNGLGETSTRINGPROC, glGetString)                                                                       \
    X(PFNGLGETSTRINGIPROC, glGetStringi)                                                                     \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                                                     \
    X(PFNGLISENABLEDPROC, glIsEnabled)                                                                       \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                                                   \
    X(PFNGLPIXELSTOREIPROC, glPixelStorei)                                                                   \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                                                     \
    X(PFNGLSCISSORPROC, glScissor)                                                                           \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                                                 \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                                                     \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                                               \
    X(PFNGLUNIFORM1FPROC, glUniform1f)                                                                       \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                                                       \
    X(PFNGLUNIFORM2FPROC, glUniform2f)                                                                       \
    X(PFNGLUNIFORM3FPROC, glUniform3f)                                                                       \
    X(PFNGLUNIFORM4FPROC, glUniform4f)                                                                       \
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                                                     \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                                                         \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                                                     \
    X(PFNGLVERTEXATTRIBDIVISORPROC, glVertexAttribDivisor)                                                   \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                                                   \
    X(PFNGLVIEWPORTPROC, glViewport)

// One pointer per list entry, with no initialisers. The global instance starts out all null only
// because it has static storage; a BusgameGl made as a local variable would hold indeterminate
// pointers. The struct has to stand above the redirecting macros: with those already defined, a
// member name would itself expand to busgame_gl.something and the declaration would not compile.
struct BusgameGl {
#define BUSGAME_GL_MEMBER(type, name) type name;
    // Each entry becomes one declaration, for example X(PFNGLFLUSHPROC, glFlush) turns into
    // "PFNGLFLUSHPROC glFlush;". The helper macro is undefined straight after so that it does not
    // leak into the files that include this header.
    BUSGAME_GL_FUNCTIONS(BUSGAME_GL_MEMBER)
#undef BUSGAME_GL_MEMBER
};
// Defined once in gl.cpp and shared by the whole program. It sits at global scope because the
// macros below expand to the unqualified name busgame_gl, which has to be found from any
// namespace; a local variable of that name would hide it. The addresses came from one context, so
// if the window's context is replaced, load() should run again before further drawing.
extern BusgameGl busgame_gl;

// Every call site (ours and the UI backend's) goes through the loaded table.
#ifndef BUSGAME_GL_NO_MACROS
#define glFramebufferTexture2D busgame_gl.glFramebufferTexture2D
// These are object-like macros, so they replace the bare name wherever it appears:
// glGenerateMipmap(GL_TEXTURE_2D) becomes busgame_gl.glGenerateMipmap(GL_TEXTURE_2D), a call
// through the pointer. The name inside the replacement is left alone, because a macro is not
// expanded again within its own expansion. A header that declares these functions as prototypes
// cannot come after this one, since "void glFlush(void);" would be rewritten into a syntax error.
#define glGenerateMipmap busgame_gl.glGenerateMipmap
#define glPolygonOffset busgame_gl.glPolygonOffset
#define glTexImage3D busgame_gl.glTexImage3D
#define glTexSubImage2D busgame_gl.glTexSubImage2D
#define glRenderbufferStorageMultisample busgame_gl.glRenderbufferStorageMultisample
// The plural form is the one both kinds of context have; ES 3.0 has no glDrawBuffer. With a single
// colour target it takes a count of 1 and an array of one attachment.
#define glDrawBuffers busgame_gl.glDrawBuffers
#define glReadBuffer busgame_gl.glReadBuffer
// The colour mask limits glClear as well as drawing, and so do glDepthMask and the scissor box. A
// mask left off by one pass makes the next pass's clear skip those channels, so set it back before
// clearing.
#define glColorMask busgame_gl.glColorMask
#define glTexSubImage3D busgame_gl.glTexSubImage3D
#define glUniform1fv busgame_gl.glUniform1fv
#define glBindFramebuffer busgame_gl.glBindFramebuffer
#define glBindRenderbuffer busgame_gl.glBindRenderbuffer
#define glBlitFramebuffer busgame_gl.glBlitFramebuffer
#define glCheckFramebufferStatus busgame_gl.glCheckFramebufferStatus
#define glDeleteFramebuffers busgame_gl.glDeleteFramebuffers
#define glDeleteRenderbuffers busgame_gl.glDeleteRenderbuffers
#define glFramebufferRenderbuffer busgame_gl.glFramebufferRenderbuffer
#define glGenFramebuffers busgame_gl.glGenFramebuffers
#define glGenRenderbuffers busgame_gl.glGenRenderbuffers
#define glRenderbufferStorage busgame_gl.glRenderbufferStorage
#define glActiveTexture busgame_gl.glActiveTexture
#define glAttachShader busgame_gl.glAttachShader
#define glBindBuffer busgame_gl.glBindBuffer
#define glBindTexture busgame_gl.glBindTexture
// A desktop core context refuses to draw with no vertex array bound, while ES 3.0 lets array 0 be
// used. Code that has to run on both binds one of its own before setting attributes or drawing.
#define glBindVertexArray busgame_gl.glBindVertexArray
#define glBlendEquation busgame_gl.glBlendEquation
#define glBlendEquationSeparate busgame_gl.glBlendEquationSeparate
#define glBlendFunc busgame_gl.glBlendFunc
#define glBlendFuncSeparate busgame_gl.glBlendFuncSeparate
#define glBufferData busgame_gl.glBufferData
#define glBufferSubData busgame_gl.glBufferSubData
#define glClear busgame_gl.glClear
// The depth value used for clearing has no entry here, because the two APIs name that function
// differently: glClearDepthf in ES 3.0, glClearDepth in GL 3.3. Depth clears made through this
// table therefore use the context's default of 1.
#define glClearColor busgame_gl.glClearColor
#define glCompileShader busgame_gl.glCompileShader
#define glCreateProgram busgame_gl.glCreateProgram
#define glCreateShader busgame_gl.glCreateShader
#define glCullFace busgame_gl.glCullFace
#define glDeleteBuffers busgame_gl.glDeleteBuffers
#define glDeleteProgram busgame_gl.glDeleteProgram
#define glDeleteShader busgame_gl.glDeleteShader
#define glDeleteTextures busgame_gl.glDeleteTextures
#define glDeleteVertexArrays busgame_gl.glDeleteVertexArrays
#define glDepthFunc busgame_gl.glDepthFunc
#define glDepthMask busgame_gl.glDepthMask
#define glDetachShader busgame_gl.glDetachShader
#define glDisable busgame_gl.glDisable
#define glDisableVertexAttribArray busgame_gl.glDisableVertexAttribArray
#define glDrawArrays busgame_gl.glDrawArrays
// In a core context the indices come from the bound element buffer, so the last argument is a byte
// offset into it and not a pointer to memory. With 16-bit indices, starting at index 6 means
// passing 12.
#define glDrawElements busgame_gl.glDrawElements
#define glDrawElementsInstanced busgame_gl.glDrawElementsInstanced
#define glEnable busgame_gl.glEnable
#define glEnableVertexAttribArray busgame_gl.glEnableVertexAttribArray
#define glFinish busgame_gl.glFinish
#define glFlush busgame_gl.glFlush
#define glFrontFace busgame_gl.glFrontFace
#define glGenBuffers busgame_gl.glGenBuffers
#define glGenTextures busgame_gl.glGenTextures
#define glGenVertexArrays busgame_gl.glGenVertexArrays
#define glGetAttribLocation busgame_gl.glGetAttribLocation
#define glGetError busgame_gl.glGetError
#define glGetIntegerv busgame_gl.glGetIntegerv
#define glGetProgramInfoLog busgame_gl.glGetProgramInfoLog
#define glGetProgramiv busgame_gl.glGetProgramiv
#define glGetShaderInfoLog busgame_gl.glGetShaderInfoLog
#define glGetShaderiv busgame_gl.glGetShaderiv
#define glGetString busgame_gl.glGetString
// Extensions are asked for one at a time by index with this call, the count coming from
// glGetIntegerv with GL_NUM_EXTENSIONS. A desktop core context rejects glGetString(GL_EXTENSIONS),
// so the single long string is not an option on both.
#define glGetStringi busgame_gl.glGetStringi
// Gives -1 for a name the linked program does not use, including a uniform the shader compiler
// dropped. The glUniform calls quietly ignore location -1, so a misspelt name shows up as a value
// that never arrives and not as a GL error.
#define glGetUniformLocation busgame_gl.glGetUniformLocation
#define glIsEnabled busgame_gl.glIsEnabled
#define glLinkProgram busgame_gl.glLinkProgram
// Rows of pixels are taken to start on 4-byte boundaries unless this changes it. A tightly packed
// RGB image 3 pixels wide has 9 bytes a row, but GL would step 12 and skew the picture, so such
// uploads need GL_UNPACK_ALIGNMENT set to 1.
#define glPixelStorei busgame_gl.glPixelStorei
#define glReadPixels busgame_gl.glReadPixels
#define glScissor busgame_gl.glScissor
// The two kinds of context want different first lines, "#version 300 es" against "#version 330
// core", so a shader body shared by both needs its version line chosen at run time.
#define glShaderSource busgame_gl.glShaderSource
#define glTexImage2D busgame_gl.glTexImage2D
#define glTexParameteri busgame_gl.glTexParameteri
#define glUniform1f busgame_gl.glUniform1f
#define glUniform1i busgame_gl.glUniform1i
#define glUniform2f busgame_gl.glUniform2f
#define glUniform3f busgame_gl.glUniform3f
#define glUniform4f busgame_gl.glUniform4f
#define glUniform4fv busgame_gl.glUniform4fv
#define glUniformMatrix4fv busgame_gl.glUniformMatrix4fv
#define glUseProgram busgame_gl.glUseProgram
// Part of core desktop GL only from 3.3 on, and of ES from 3.0, so instanced attributes are one
// thing that keeps those two versions as the minimum.
#define glVertexAttribDivisor busgame_gl.glVertexAttribDivisor
#define glVertexAttribPointer busgame_gl.glVertexAttribPointer
#define glViewport busgame_gl.glViewport
#endif

namespace engine::gl {

// Fills the table through `get` (SDL_GL_GetProcAddress); false with the first missing name.
bool load(void* (*get)(const char*), const char** missing);

#ifndef BUSGAME_GL_NO_MACROS
// The bound 2D texture read with `filter` both ways and its edges held (no wrapping).
inline void clamped(GLint filter) {
    // These settings are stored in the texture object, so the right one has to be bound on the
    // active unit first, and they then last until changed. GL's default minifying filter expects
    // mipmaps; a texture with only its base level would count as incomplete and not sample
    // properly without this line. The function sits inside the macro guard because without the
    // macros glTexParameteri is not declared at all.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    // Magnifying accepts just GL_NEAREST or GL_LINEAR, so `filter` has to be one of those. A
    // mipmap filter would be taken by the line above and rejected here with GL_INVALID_ENUM,
    // leaving the two directions set differently.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // The default is to repeat, and with GL_LINEAR a sample at the very edge then mixes in the
    // opposite side: in a texture 4 texels wide, u = 0 is half texel 0 and half texel 3. Clamped,
    // it is texel 0 alone.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}
#endif

} // namespace engine::gl
