#pragma once
// The surface textures, made here rather than stored: one square RGBA image per name of
// kDetailTextures, tiling seamlessly, about mid-grey on average so that a material's colour
// times twice the texture keeps its brightness. No GL here.
#include <cstdint>
#include <vector>

#include "platform/core/assets.h"

namespace engine {

inline constexpr int kTextureSize = 256;

struct DetailTexture {
    double metres = 2;              // one repeat
    std::vector<std::uint8_t> rgba; // kTextureSize squared, rows from the bottom
};

// `layer` is detail_texture(name) - 1.
DetailTexture make_detail_texture(int layer);

} // namespace engine
