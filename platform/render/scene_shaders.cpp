/*
 * Supplies the GLSL text for surfaces, depth-only drawing, the sky, lamp glow and edge smoothing.
 * Shape and model vertex shaders share one opening block and both finish in light_vertex, which
 * sets the position and the values that the surface fragment shader reads. The texts carry no
 * version line and test TEXTURED, SHADOWS, LAMPS, DEPTH_ONLY, PATTERN and SKIN with #if, so
 * whoever builds a program must put the version and the defines in front. Both stages of a surface
 * program need the same defines, or their inputs and outputs stop matching. The sky and smoothing
 * vertex shaders work from gl_VertexID alone and take no attributes.
 */
#include "platform/render/scene_shaders.h"

namespace engine::shaders {

// Light in linear terms: the sky and ground (a hemisphere) and the sun's angle per vertex, since
// the faces are flat or gently curved and a software renderer pays for every value it
// interpolates; the sun's shadow and the lamps per pixel, and the fog by the pixel's depth
// (full exactly at the far clip, which is a plane too).
static const char* const kVertexCommon = R"(
uniform mat4 u_view_projection;
uniform vec3 u_sun_direction;
uniform vec3 u_sky_color;
uniform vec3 u_ground_color;
uniform mat4 u_shadow_matrix;
uniform vec2 u_fog_range; // fog = depth * x + y
out vec3 v_ambient;
out float v_fog;          // depth is affine in the world, so per vertex it is exact
out float v_sun;
#if TEXTURED
uniform float u_texture_scale[8]; // metres per repeat, by layer
out vec2 v_tex;                   // the detail texture's coordinates, in repeats
// Coordinates in metres to repeats of the layer's texture; a part with none keeps its own.
vec2 repeats(vec2 metres, float layer_plus_one) {
    int layer = int(layer_plus_one + 0.5) - 1;
    return layer >= 0 ? metres / u_texture_scale[layer] : metres;
}
#endif
flat out vec4 v_color;
flat out vec4 v_emissive; // rgb; a: the detail texture's layer + 1, 0 for none
#if SHADOWS
out vec3 v_shadow; // the ortho sun map is affine, so per vertex is exact
#endif
#if LAMPS
out vec3 v_world;
out vec3 v_normal;
#endif
void light_vertex(vec3 world, vec3 n) {
#if !DEPTH_ONLY
    v_ambient = mix(u_ground_color, u_sky_color, 0.5 + 0.5 * n.y);
    v_sun = max(dot(n, u_sun_direction), 0.0);
#if SHADOWS
    // Lifted off the surface along its normal, so a face does not shadow itself.
    v_shadow = (u_shadow_matrix * vec4(world + n * 0.06, 1.0)).xyz;
#endif
#if LAMPS
    v_world = world;
    v_normal = n;
#endif
#endif
    gl_Position = u_view_projection * vec4(world, 1.0);
#if !DEPTH_ONLY
    v_fog = gl_Position.w * u_fog_range.x + u_fog_range.y;
#endif
}
)";

// Built at start-up from kVertexCommon, so static initialisers in other files must not read it.
// The instance matrix arrives as three rows, and GLSL fills a mat4 by columns, hence the
// transpose. Normals go through the inverse transpose to stay square to faces stretched unevenly,
// so no axis may have zero scale. Pattern coordinates come from position times i_size, which keeps
// bricks the same size on a long wall as on a short one: a_position.x 0.5 with size 8 gives 4
// metres. i_params.x divides them, so patterned shapes need it above zero. A square top counts as
// running along z.
const std::string kShapeVertex = std::string(kVertexCommon) + R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec4 i_row0;
layout(location = 3) in vec4 i_row1;
layout(location = 4) in vec4 i_row2;
layout(location = 5) in vec4 i_color;
layout(location = 6) in vec4 i_pattern;
layout(location = 7) in vec4 i_params;
layout(location = 8) in vec4 i_size;
#if PATTERN
out vec2 v_metres;              // the face's two axes, in metres
out vec2 v_uv;                  // the same in pattern repeats, scrolled by the texture offset
flat out vec4 v_pattern_color; // rgb, and the glow of the whole picture
flat out vec4 v_face;           // top face?, road along x?, half the road's width, repeat in metres
#endif
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
    vec4 world = model * vec4(a_position, 1.0);
    vec3 n = normalize(transpose(inverse(mat3(model))) * a_normal);
    vec3 local = a_position * i_size.xyz;
    vec3 an = abs(a_normal);
    bool top = an.y > 0.5;
    vec2 metres = top ? local.xz : (an.x > 0.5 ? local.zy : local.xy);
#if TEXTURED
    v_tex = repeats(metres, i_size.w);
#endif
    v_color = i_color;
    v_emissive = vec4(i_color.rgb * i_params.y, i_size.w);
#if PATTERN
    v_metres = metres;
    v_uv = metres / i_params.x + i_params.zw;
    v_pattern_color = vec4(i_pattern.rgb, i_params.y);
    bool along_x = i_size.x > i_size.z;
    v_face = vec4(top ? 1.0 : 0.0, along_x ? 1.0 : 0.0, 0.5 * (along_x ? i_size.z : i_size.x), i_params.x);
#endif
    light_vertex(world.xyz, n);
}
)";

// The skin matrix is a weighted sum, so the four weights must add up to 1: the position is not
// divided by w afterwards, and a smaller sum would pull the vertex towards the model's origin.
// Joint numbers must stay within 0 to 31. Paint replaces the colour where the material index
// matches to within 0.5, so an i_paint.w of -1 recolours nothing. The last emissive value packs
// two things: 18 means night only (18 is at least 15.5, so the glow is scaled by u_night) and mod
// 16 leaves 2, texture layer 1. A plain 2 picks the same layer and glows at all hours.
const std::string kModelVertex = std::string(kVertexCommon) + R"(
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
layout(location = 2) in vec2 a_uv;
layout(location = 3) in vec4 a_joints;
layout(location = 4) in vec4 a_weights;
layout(location = 5) in vec4 a_color;    // rgb, material index
layout(location = 6) in vec4 a_emissive; // rgb, texture layer + 1 (+ 16: only at night)
layout(location = 7) in vec4 i_row0;
layout(location = 8) in vec4 i_row1;
layout(location = 9) in vec4 i_row2;
layout(location = 10) in vec4 i_paint;   // rgb, the material it recolours
layout(location = 11) in vec4 i_shade;   // glow, alpha
uniform float u_night;
#if SKIN
uniform mat4 u_joints[32];
#endif
void main() {
    mat4 model = transpose(mat4(i_row0, i_row1, i_row2, vec4(0.0, 0.0, 0.0, 1.0)));
#if SKIN
    mat4 skin = a_weights.x * u_joints[int(a_joints.x)] + a_weights.y * u_joints[int(a_joints.y)] +
                a_weights.z * u_joints[int(a_joints.z)] + a_weights.w * u_joints[int(a_joints.w)];
    model = model * skin;
#endif
    vec4 world = model * vec4(a_position, 1.0);
    vec3 n = normalize(mat3(model) * a_normal);
    bool painted = abs(a_color.w - i_paint.w) < 0.5;
    v_color = vec4(painted ? i_paint.rgb : a_color.rgb, i_shade.y);
    float flags = a_emissive.w;
    float glow = i_shade.x * (flags >= 15.5 ? u_night : 1.0);
    v_emissive = vec4(a_emissive.rgb * glow, mod(flags, 16.0));
#if TEXTURED
    v_tex = repeats(a_uv, v_emissive.a);
#endif
    light_vertex(world.xyz, n);
}
)";

const char* const kSurfaceFragment = R"(
precision highp sampler2DArray;
precision highp sampler2DShadow;
in vec3 v_ambient;
in float v_fog;
in float v_sun;
#if TEXTURED
in vec2 v_tex;
#endif
flat in vec4 v_color;
flat in vec4 v_emissive;
#if PATTERN
in vec2 v_metres;
in vec2 v_uv;
flat in vec4 v_pattern_color;
flat in vec4 v_face;
#endif
#if SHADOWS
in vec3 v_shadow;
uniform sampler2DShadow u_shadow;
#endif
#if LAMPS
in vec3 v_world;
in vec3 v_normal;
// Per screen tile, two lamps of three texels: position and 1 / range; colour, and 1 (0: no
// more lamps in the tile); direction and the cosine of half the cone (-2: a point lamp).
uniform highp sampler2D u_tiles;
#endif
uniform vec3 u_sun_color;
uniform vec3 u_fog_color; // as shown
uniform float u_time;
uniform sampler2DArray u_textures;
out vec4 frag;

// Arithmetic only: a sine costs a software renderer dearly, and loses precision on phones.
float hash(vec2 p) {
    vec3 q = fract(vec3(p.xyx) * 0.1031);
    q += dot(q, q.yzx + 33.33);
    return fract((q.x + q.y) * q.z);
}
float band(float x, float width) { return step(abs(x), width); }

#if PATTERN == 4
uniform float u_night; // 0 by day .. 1 at night
float window_glow = 0.0;
#endif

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
#elif PATTERN == 4 // windows on the walls, a plain roof; most of them lit at night
    if (top) return 0.0;
    vec2 cell = fract(uv);
    float lit = step(0.35, hash(floor(uv)));
    float pane = band(cell.x - 0.5, 0.28) * band(cell.y - 0.55, 0.25);
    window_glow = pane * lit * u_night;
    return pane * (0.55 + 0.45 * lit);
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

#if SHADOWS
// One tap of the hardware's filtered comparison (2x2 texels): edges a texel soft. More taps
// would be softer, but each costs a software renderer about a tenth of the frame.
float sunlit() {
    vec3 s = v_shadow;
    if (s.x <= 0.0 || s.x >= 1.0 || s.y <= 0.0 || s.y >= 1.0 || s.z >= 1.0) return 1.0;
    return texture(u_shadow, s);
}
#endif

#if LAMPS
// The lamps of this pixel's screen tile: each read whole from the tile's texels (uniforms
// picked by an index would be fetched lane by lane in software).
vec3 lamplight() {
    ivec2 tile = ivec2(gl_FragCoord.xy) / 64;
    int x = tile.x * 6;
    vec3 sum = vec3(0.0);
    for (int k = 0; k < 2; ++k) {
        // A software renderer runs a loop for as long as any pixel it shades together still
        // needs it: a tile with no more lamps leaves here and skips the rest.
        vec4 c = texelFetch(u_tiles, ivec2(x + 3 * k + 1, tile.y), 0);
        if (c.a < 0.5) break;
        vec4 p = texelFetch(u_tiles, ivec2(x + 3 * k, tile.y), 0);
        vec4 s = texelFetch(u_tiles, ivec2(x + 3 * k + 2, tile.y), 0);
        vec3 n = normalize(v_normal);
        vec3 d = p.xyz - v_world;
        float dd = max(dot(d, d), 1e-6), inv = inversesqrt(dd);
        float fall = clamp(1.0 - dd * inv * p.w, 0.0, 1.0);
        vec3 l = d * inv;
        float cone = s.w > -1.5 ? smoothstep(s.w, s.w + 0.08, dot(-l, s.xyz)) : 1.0;
        sum += c.rgb * (fall * fall * cone * (0.25 + 0.75 * max(dot(n, l), 0.0)));
    }
    return sum;
}
#endif

// Filmic tone curve (a fit of ACES), then the display's gamma, as 2 (the colours are squared to
// match): the root of n / d taken as n / sqrt(n d), one reciprocal root instead of a division
// and a root, each dear in software.
vec3 to_display(vec3 c) {
    vec3 n = c * (2.51 * c + 0.03), d = c * (2.43 * c + 0.59) + 0.14;
    return clamp(n * inversesqrt(max(n * d, 1e-12)), 0.0, 1.0);
}

void main() {
    vec3 albedo = v_color.rgb;
#if PATTERN
    albedo = mix(albedo, v_pattern_color.rgb, pattern());
    vec3 glow = albedo * v_pattern_color.w; // a glowing picture glows in its own colours
#else
    vec3 glow = v_emissive.rgb;
#endif
#if TEXTURED
    // A textured batch may hold parts with no texture: those keep their colour.
    float layer = v_emissive.a - 1.0;
    vec3 detail = texture(u_textures, vec3(v_tex, layer)).rgb * 2.0;
    albedo *= layer > -0.5 ? detail : vec3(1.0);
#endif
    vec3 light = v_ambient;
    float sun = v_sun;
#if SHADOWS
    if (sun > 0.0) sun *= sunlit();
#endif
    light += u_sun_color * sun;
#if LAMPS
    light += lamplight();
#endif
#if PATTERN == 4
    glow += vec3(0.9, 0.62, 0.3) * window_glow; // warm rooms behind the panes
#endif
    vec3 c = to_display(albedo * light + glow);
    frag = vec4(mix(c, u_fog_color, clamp(v_fog, 0.0, 1.0)), v_color.a);
}
)";

// Depth comes from the rasterizer; the colour is a constant that carries nothing. No vertex output
// is read, which is why light_vertex may leave the ambient, sun and fog values unset under
// DEPTH_ONLY. Alpha is not looked at either, so a see-through part drawn with this fills the depth
// as solidly as an opaque one.
const char* const kDepthFragment = R"(
out vec4 frag;
void main() {
    frag = vec4(1.0);
}
)";

// The sky: a strip of bands down the screen, coloured at its corners by how far up they look.
const char* const kSkyVertex = R"(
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

// The colour is written as it comes, with no tone curve, so u_top and u_horizon must be display
// colours already, like the fog's. The vertex stage reaches the full top colour where the upward
// part of the view direction is 0.4, about 24 degrees above the horizon. A strip of N bands takes
// 2 * (N + 1) vertices: 18 for 8 bands. It lies exactly on the far plane, so a depth test against
// a cleared buffer must accept equal depths.
const char* const kSkyFragment = R"(
in vec3 v_colour;
out vec4 frag;
void main() {
    frag = vec4(v_colour, 1.0);
}
)";

// The corner offset is added in view space, after the view matrix and before the projection, which
// is why the two matrices come separately here: the quad faces the camera whatever its angle and
// still shrinks with distance. Corners at -1 and 1 make a size of 0.5 a quad one metre across.
const char* const kGlowVertex = R"(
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

// The glow fades with the square of the distance left to the rim: full at the centre, 0.25 halfway
// out, nothing at radius 1, and the quad's corners beyond that are discarded. The fade is in the
// colour alone while alpha stays 1, so it suits additive blending; ordinary alpha blending would
// show a dark disc.
const char* const kGlowFragment = R"(
in vec2 v_corner;
in vec3 v_color;
out vec4 frag;
void main() {
    float d = 1.0 - length(v_corner);
    if (d <= 0.0) discard;
    frag = vec4(v_color * d * d, 1.0);
}
)";

// Edge smoothing in one pass over the finished view, FXAA's local part: a pixel whose brightness
// stands out from its four neighbours' is blended towards the one across the edge, by how much of
// it the edge seems to cover. Unfiltered reads only: a software renderer pays several times as
// much for each filtered one.
const char* const kSmoothVertex = R"(
void main() {
    vec2 p = vec2(float((gl_VertexID & 1) * 4 - 1), float((gl_VertexID & 2) * 2 - 1));
    gl_Position = vec4(p, 0.0, 1.0);
}
)";

// Neighbour reads are clamped to the view because texelFetch outside a texture is undefined. With
// u_scale 0.5, window pixel 100 reads view pixel 50. A black pixel with white above and to the
// right has a neighbour average of 0.5, so cover is 0.5, amount 0.1875, and about 9% of the upper
// pixel is mixed in. On a straight edge, with white above only, it is under 1%, so straight lines
// stay sharp; a lone pixel unlike all four neighbours gets the most, 37.5%. The contrast needed
// grows with brightness, 0.15 beside white, but is at least 0.05, and the floor of 1e-4 avoids
// dividing by zero on flat colour.
const char* const kSmoothFragment = R"(
uniform sampler2D u_view;
uniform vec2 u_scale; // the view's pixels per window pixel
out vec4 frag;
float luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
    ivec2 last = textureSize(u_view, 0) - 1;
    ivec2 p = min(ivec2(gl_FragCoord.xy * u_scale), last);
    vec3 m = texelFetch(u_view, p, 0).rgb;
    vec3 n = texelFetch(u_view, min(p + ivec2(0, 1), last), 0).rgb;
    vec3 s = texelFetch(u_view, max(p - ivec2(0, 1), ivec2(0)), 0).rgb;
    vec3 e = texelFetch(u_view, min(p + ivec2(1, 0), last), 0).rgb;
    vec3 w = texelFetch(u_view, max(p - ivec2(1, 0), ivec2(0)), 0).rgb;
    float lm = luma(m), ln = luma(n), ls = luma(s), le = luma(e), lw = luma(w);
    float lo = min(lm, min(min(ln, ls), min(le, lw)));
    float hi = max(lm, max(max(ln, ls), max(le, lw)));
    float range = hi - lo;
    float cover = clamp(abs(0.25 * (ln + ls + le + lw) - lm) / max(range, 1e-4), 0.0, 1.0);
    cover = smoothstep(0.0, 1.0, cover);
    // Faint contrast is texture, not an edge.
    float amount = cover * cover * 0.75 * step(max(0.05, 0.15 * hi), range);
    bool horizontal = abs(ln + ls - 2.0 * lm) >= abs(le + lw - 2.0 * lm);
    vec3 across = horizontal ? (abs(ln - lm) >= abs(ls - lm) ? n : s) : (abs(le - lm) >= abs(lw - lm) ? e : w);
    frag = vec4(mix(m, across, 0.5 * amount), 1.0);
}
)";

} // namespace engine::shaders
