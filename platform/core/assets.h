#pragma once
// Assets that scene data names rather than places: audio clips and materials. An empty name is
// an unset field.
#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/value.h"

namespace engine {

struct AudioClip {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const AudioClip&, const AudioClip&) = default;
};

struct Material {
    std::string name;
    explicit operator bool() const { return !name.empty(); }
    friend bool operator==(const Material&, const Material&) = default;
};

// The surface textures the renderer makes (greyscale detail laid over a material's colour, a
// repeat every few metres): asphalt, kerb stone, paving, brick, grass, glass, concrete, roof tiles.
inline constexpr std::array<const char*, 8> kDetailTextures = {"asphalt", "kerb",  "paving",   "brick",
                                                               "grass",   "glass", "concrete", "tiles"};
// 1.. for a name of kDetailTextures, 0 for none.
int detail_texture(std::string_view name);
std::string detail_texture_names();

// How a material looks. `pattern` names a procedural pattern the renderer draws over the colour
// ("road", "stripes", "checker", "windows", "grass", "water", "bricks", "zebra"), repeating every
// `scale` metres; `emissive` makes it glow (lamps, lit windows) whatever the light, `night_glow`
// as much more as the night is dark (a lit billboard), pattern and all.
struct MaterialDef {
    Vec3 color{0.8, 0.8, 0.8};
    double alpha = 1;
    double emissive = 0;
    double night_glow = 0;
    std::string pattern;
    Vec3 pattern_color{1, 1, 1};
    double scale = 1;
    std::string texture; // one of kDetailTextures, or none
};

using MaterialLibrary = std::map<std::string, MaterialDef, std::less<>>;

// What keeps a clip file's bytes from playing ("" when nothing does): it must be an Ogg Vorbis
// stream whose pages are whole, in order and match their checksums, from its first page to its
// last. A damaged or cut file is found without decoding it, headless.
std::string ogg_vorbis_problem(std::string_view bytes);

// Reads {"name": {"color": [r, g, b], ...}, ...}; every problem goes to `errors` as
// "<where>/<name>/<key>: what".
MaterialLibrary read_materials(const Value& v, const std::string& where, std::vector<std::string>& errors);

} // namespace engine
