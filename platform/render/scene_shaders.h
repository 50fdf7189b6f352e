#pragma once
// The 3D view's GLSL, one source for GLSL ES 3.00 and GLSL 3.30 core. Each program is built
// with defines in front: PATTERN (0 none, 1.. the named patterns), LAMPS (the night's lamps,
// per screen tile), SHADOWS (the sun's shadow map), SKIN (joint matrices) and DEPTH_ONLY (the
// shadow map's pass).
#include <string>

namespace engine::shaders {

extern const std::string kShapeVertex;
extern const std::string kModelVertex;
extern const char* const kSurfaceFragment; // shapes and models alike
extern const char* const kDepthFragment;
extern const char* const kSkyVertex;
extern const char* const kSkyFragment;
extern const char* const kGlowVertex;
extern const char* const kGlowFragment;
extern const char* const kSmoothVertex;
extern const char* const kSmoothFragment;

// Screen tiles of the lamp lists, in pixels; a tile keeps this many, strongest first, and the
// surface shader lights with the first kLampsShaded.
inline constexpr int kTilePixels = 64;
inline constexpr int kLampsPerTile = 4;
inline constexpr int kLampsShaded = 2;
inline constexpr int kMaxLamps = 32; // lamps in view that get a tile at all

} // namespace engine::shaders
