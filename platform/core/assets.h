#pragma once
// Assets that scene data names rather than places: audio clips and materials. An empty name is
// an unset field.
#include <string>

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

} // namespace engine
