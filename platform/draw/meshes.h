#pragma once
// The unit mesh of each shape kind, built once and drawn scaled to each shape's size: boxes and
// planes span -0.5..0.5, round shapes stand along y with a diameter of 1. Low-poly on purpose.
#include <cstdint>
#include <vector>

#include "platform/components/render.h"

namespace engine {

struct MeshData {
    struct Vertex {
        float position[3];
        float normal[3];
    };
    std::vector<Vertex> vertices;
    std::vector<std::uint16_t> indices; // triangles, counter-clockwise seen from outside
};

MeshData build_mesh(Shape::Kind kind);

// Radius of the sphere around a unit mesh scaled by `size` (for culling).
double bounding_radius(Shape::Kind kind, Vec3 size);

} // namespace engine
