#include "platform/core/assets.h"

#include <set>

namespace engine {

namespace {

bool read_vec3(const Value& v, Vec3& out) {
    if (!v.is_array() || v.size() != 3) return false;
    for (auto& x : v.items())
        if (!x.is_number()) return false;
    out = {v.items()[0].as_number(), v.items()[1].as_number(), v.items()[2].as_number()};
    return true;
}

} // namespace

MaterialLibrary read_materials(const Value& v, const std::string& where, std::vector<std::string>& errors) {
    MaterialLibrary lib;
    if (!v.is_object()) {
        errors.push_back(where + ": expected an object of materials by name");
        return lib;
    }
    static const std::set<std::string> keys = {"color",         "alpha", "emissive", "pattern",
                                               "pattern_color", "scale", "texture"};
    for (std::size_t i = 0; i < v.keys().size(); ++i) {
        const std::string& name = v.keys()[i];
        const Value& m = v.items()[i];
        std::string at = where + "/" + name;
        if (!m.is_object()) {
            errors.push_back(at + ": expected an object");
            continue;
        }
        MaterialDef d;
        for (std::size_t k = 0; k < m.keys().size(); ++k) {
            const std::string& key = m.keys()[k];
            const Value& x = m.items()[k];
            bool ok = true;
            if (!keys.count(key)) {
                errors.push_back(at + "/" + key + ": unknown key");
                continue;
            }
            if (key == "color")
                ok = read_vec3(x, d.color);
            else if (key == "pattern_color")
                ok = read_vec3(x, d.pattern_color);
            else if (key == "pattern")
                ok = x.is_string() && (d.pattern = x.as_string(), true);
            else if (key == "texture")
                ok = x.is_string() && detail_texture(x.as_string()) > 0 && (d.texture = x.as_string(), true);
            else if (!x.is_number())
                ok = false;
            else if (key == "alpha")
                ok = (d.alpha = x.as_number()) >= 0 && d.alpha <= 1;
            else if (key == "emissive")
                ok = (d.emissive = x.as_number()) >= 0 && d.emissive <= 100;
            else if (key == "scale")
                ok = (d.scale = x.as_number()) > 0 && d.scale <= 1e6;
            if (!ok)
                errors.push_back(at + "/" + key + ": " +
                                 (key == "color" || key == "pattern_color" ? "expected [r, g, b]"
                                  : key == "pattern"                       ? "expected a pattern name"
                                  : key == "texture"  ? "expected one of " + detail_texture_names()
                                  : key == "alpha"    ? "expected a number from 0 to 1"
                                  : key == "emissive" ? "expected a number from 0 to 100"
                                                      : "expected a positive number"));
        }
        lib[name] = d;
    }
    return lib;
}

int detail_texture(std::string_view name) {
    for (std::size_t i = 0; i < kDetailTextures.size(); ++i)
        if (name == kDetailTextures[i]) return int(i) + 1;
    return 0;
}

std::string detail_texture_names() {
    std::string out;
    for (const char* n : kDetailTextures)
        out += (out.empty() ? "\"" : ", \"") + std::string(n) + "\"";
    return out;
}

} // namespace engine
