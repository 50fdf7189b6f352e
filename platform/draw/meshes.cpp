#include "platform/draw/meshes.h"

#include <cmath>

namespace engine {

namespace {

constexpr int kSegments = 12;

struct Builder {
    MeshData mesh;
    std::uint16_t vertex(Vec3 p, Vec3 n) {
        n = n.normalized();
        mesh.vertices.push_back({{float(p.x), float(p.y), float(p.z)}, {float(n.x), float(n.y), float(n.z)}});
        return static_cast<std::uint16_t>(mesh.vertices.size() - 1);
    }
    // a, b, c counter-clockwise seen from where the normal points.
    void tri(std::uint16_t a, std::uint16_t b, std::uint16_t c) {
        mesh.indices.insert(mesh.indices.end(), {a, b, c});
    }
    // A flat quad with corners counter-clockwise seen from outside.
    void quad(Vec3 a, Vec3 b, Vec3 c, Vec3 d) {
        Vec3 n = cross(b - a, c - a);
        auto i = vertex(a, n), j = vertex(b, n), k = vertex(c, n), l = vertex(d, n);
        tri(i, j, k);
        tri(i, k, l);
    }
};

void box(Builder& b) {
    double h = 0.5;
    for (int axis = 0; axis < 3; ++axis)
        for (double sign : {-1.0, 1.0}) {
            auto pt = [&](double u, double v) {
                double c[3];
                c[axis] = sign * h;
                c[(axis + 1) % 3] = u;
                c[(axis + 2) % 3] = v;
                return Vec3{c[0], c[1], c[2]};
            };
            if (sign > 0)
                b.quad(pt(-h, -h), pt(h, -h), pt(h, h), pt(-h, h));
            else
                b.quad(pt(-h, -h), pt(-h, h), pt(h, h), pt(h, -h));
        }
}

Vec3 ring(int i, double radius, double y) {
    double a = 2 * kPi * i / kSegments;
    return {radius * std::cos(a), y, radius * std::sin(a)};
}

// A disc facing up (or down), fanned from its centre.
void disc(Builder& b, double y, double radius, bool up) {
    Vec3 n{0, up ? 1.0 : -1.0, 0};
    auto c = b.vertex({0, y, 0}, n);
    std::vector<std::uint16_t> rim;
    for (int i = 0; i < kSegments; ++i)
        rim.push_back(b.vertex(ring(i, radius, y), n));
    for (int i = 0; i < kSegments; ++i) {
        auto p = rim[static_cast<std::size_t>(i)], q = rim[static_cast<std::size_t>((i + 1) % kSegments)];
        // Going round +angle is clockwise seen from above (x to z).
        if (up)
            b.tri(c, q, p);
        else
            b.tri(c, p, q);
    }
}

// Rings of a surface of revolution: profile points (radius, y) from the bottom up, smooth.
void lathe(Builder& b, const std::vector<std::pair<double, double>>& profile,
           const std::vector<Vec3>& normals2d) {
    std::vector<std::vector<std::uint16_t>> rows;
    for (std::size_t k = 0; k < profile.size(); ++k) {
        std::vector<std::uint16_t> row;
        for (int i = 0; i <= kSegments; ++i) {
            double a = 2 * kPi * i / kSegments;
            Vec3 p{profile[k].first * std::cos(a), profile[k].second, profile[k].first * std::sin(a)};
            Vec3 n{normals2d[k].x * std::cos(a), normals2d[k].y, normals2d[k].x * std::sin(a)};
            row.push_back(b.vertex(p, n));
        }
        rows.push_back(std::move(row));
    }
    for (std::size_t k = 0; k + 1 < rows.size(); ++k)
        for (int i = 0; i < kSegments; ++i) {
            auto a = rows[k][static_cast<std::size_t>(i)], c = rows[k][static_cast<std::size_t>(i + 1)];
            auto d = rows[k + 1][static_cast<std::size_t>(i)],
                 e = rows[k + 1][static_cast<std::size_t>(i + 1)];
            b.tri(a, d, e);
            b.tri(a, e, c);
        }
}

void cylinder(Builder& b) {
    lathe(b, {{0.5, -0.5}, {0.5, 0.5}}, {{1, 0, 0}, {1, 0, 0}});
    disc(b, 0.5, 0.5, true);
    disc(b, -0.5, 0.5, false);
}

void cone(Builder& b) {
    // The slant's normal: outwards and up by the slope (radius 0.5 over height 1).
    Vec3 n = Vec3{1, 0.5, 0}.normalized();
    lathe(b, {{0.5, -0.5}, {0.0001, 0.5}}, {n, n});
    disc(b, -0.5, 0.5, false);
}

// A sphere or a capsule: two caps of `rings` rows each, `cap` high, joined by a straight part.
void rounded(Builder& b, double cap_height, double straight) {
    constexpr int rings = 4;
    std::vector<std::pair<double, double>> profile;
    std::vector<Vec3> normals;
    for (int k = 0; k <= rings; ++k) { // bottom cap, from the pole to the equator
        double a = -kPi / 2 + (kPi / 2) * k / rings;
        profile.emplace_back(0.5 * std::cos(a) + (k == 0 ? 0.0001 : 0),
                             -straight / 2 + cap_height * std::sin(a));
        normals.push_back(Vec3{std::cos(a), std::sin(a) * 0.5 / cap_height, 0}.normalized());
    }
    for (int k = 0; k <= rings; ++k) { // top cap, from the equator to the pole
        double a = (kPi / 2) * k / rings;
        profile.emplace_back(0.5 * std::cos(a) + (k == rings ? 0.0001 : 0),
                             straight / 2 + cap_height * std::sin(a));
        normals.push_back(Vec3{std::cos(a), std::sin(a) * 0.5 / cap_height, 0}.normalized());
    }
    lathe(b, profile, normals);
}

} // namespace

MeshData build_mesh(Shape::Kind kind) {
    Builder b;
    switch (kind) {
    case Shape::Kind::Box:
        box(b);
        break;
    case Shape::Kind::Plane:
        b.quad({-0.5, 0, -0.5}, {-0.5, 0, 0.5}, {0.5, 0, 0.5}, {0.5, 0, -0.5});
        break;
    case Shape::Kind::Cylinder:
        cylinder(b);
        break;
    case Shape::Kind::Cone:
        cone(b);
        break;
    case Shape::Kind::Sphere:
        rounded(b, 0.5, 0);
        break;
    case Shape::Kind::Capsule:
        // A capsule twice as tall as it is wide has round caps: each a quarter of the height.
        rounded(b, 0.25, 0.5);
        break;
    }
    return std::move(b.mesh);
}

double bounding_radius(Shape::Kind kind, Vec3 size) {
    Vec3 half = size * 0.5;
    if (kind == Shape::Kind::Plane) half.y = 0;
    if (kind != Shape::Kind::Box && kind != Shape::Kind::Plane) half.z = half.x; // round across x and z
    return half.length();
}

} // namespace engine
