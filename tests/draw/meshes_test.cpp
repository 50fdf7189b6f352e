/*
 * Checks the geometry of the built-in shapes and the radius of the sphere around them. One
 * parameterised test builds a mesh for each listed kind and verifies its size, normals, indices
 * and winding. A separate test compares bounding radii with values worked out by hand.
 */
#include "platform/draw/meshes.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace engine;

namespace {

class Meshes : public ::testing::TestWithParam<Shape::Kind> {};

Vec3 at(const MeshData& m, std::uint16_t i) {
    auto& p = m.vertices[i].position;
    return {p[0], p[1], p[2]};
}

TEST_P(Meshes, UnitSizedWithUnitNormalsAndOutsideFacesWoundOutwards) {
    Shape::Kind kind = GetParam();
    MeshData m = build_mesh(kind);
    ASSERT_FALSE(m.vertices.empty());
    ASSERT_EQ(m.indices.size() % 3, 0u);
    for (auto& v : m.vertices) {
        // Half a unit either way from the origin on each axis, with a little room for float
        // rounding.
        for (float c : v.position)
            EXPECT_LE(std::abs(c), 0.5f + 1e-5f);
        Vec3 n{v.normal[0], v.normal[1], v.normal[2]};
        EXPECT_NEAR(n.length(), 1.0, 1e-5);
    }
    for (std::size_t t = 0; t < m.indices.size(); t += 3) {
        // Must come before the corners are fetched, because at does not check its index.
        for (int k = 0; k < 3; ++k)
            ASSERT_LT(m.indices[t + k], m.vertices.size());
        Vec3 a = at(m, m.indices[t]), b = at(m, m.indices[t + 1]), c = at(m, m.indices[t + 2]);
        Vec3 face = cross(b - a, c - a);
        // A triangle without area has no direction, and its zero dot product would fail the strict
        // comparison below.
        if (face.length() < 1e-9) continue; // the points of round shapes' poles
        Vec3 centre = (a + b + c) * (1.0 / 3);
        // Every shape is convex about its middle (a plane faces up): the winding faces away from it.
        Vec3 out = kind == Shape::Kind::Plane ? Vec3{0, 1, 0} : centre;
        EXPECT_GT(dot(face, out), 0) << Shape::kind_name(kind) << " triangle " << t / 3;
    }
}

INSTANTIATE_TEST_SUITE_P(EveryKind, Meshes,
                         ::testing::Values(Shape::Kind::Box, Shape::Kind::Cylinder, Shape::Kind::Sphere,
                                           Shape::Kind::Capsule, Shape::Kind::Cone, Shape::Kind::Plane),
                         [](const auto& info) { return std::string(Shape::kind_name(info.param)); });

TEST(MeshBounds, TheSphereRoundAShapeHoldsItsCorners) {
    // Half sizes of 1, 1 and 1 give the root of 3.
    EXPECT_NEAR(bounding_radius(Shape::Kind::Box, {2, 2, 2}), std::sqrt(3.0), 1e-9);
    // Half sizes of 3 and 4 give 5; the 5 in y plays no part.
    EXPECT_NEAR(bounding_radius(Shape::Kind::Plane, {6, 5, 8}), 5.0, 1e-9) << "a plane has no height";
    // Half of size.x serves for both x and z: 1 + 4 + 1 makes 6 under the root, the corner of the
    // box around the cylinder.
    EXPECT_NEAR(bounding_radius(Shape::Kind::Cylinder, {2, 4, 0.1}), std::sqrt(6.0), 1e-9)
        << "round across x and z whatever size.z says";
}

} // namespace
