#pragma once
// The 3D view as plain maths: object transforms as matrices, the camera that is the view, its
// projection and the frustum test that skips what it cannot see. No GL here.
#include <array>
#include <vector>

#include "platform/core/math.h"

namespace engine {

class Camera;
class Scene;

// Column-major 4x4, as GL reads it.
struct Mat4 {
    std::array<float, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float& at(int row, int col) { return m[static_cast<std::size_t>(col * 4 + row)]; }
    float at(int row, int col) const { return m[static_cast<std::size_t>(col * 4 + row)]; }
    static Mat4 trs(Vec3 t, Quat r, Vec3 s);
    friend Mat4 operator*(const Mat4& a, const Mat4& b);
    Vec3 transform_point(Vec3 p) const;
    // The length of each basis column: how far a unit along each local axis reaches.
    Vec3 axis_lengths() const;
};

// The view and projection of a camera object. The world is +y up, +z forward, +x right; GL's
// view space looks down -z, so forward flips.
Mat4 view_matrix(Vec3 eye, Quat rotation);
Mat4 perspective(double fov_y_degrees, double aspect, double near_clip, double far_clip);

// The lowest height on screen (-1 the bottom .. 1 the top) from which a perspective view looks
// above the horizon anywhere along the row: every pixel below it looks down. -1 for a view that
// is not upright (looking straight down, upside down) or not a perspective.
double horizon_floor(const Mat4& view, const Mat4& projection);

// Of the live cameras of a scene, the view: the highest priority, among equals the one that
// became live last. Null when none is live.
Camera* active_camera(const std::vector<Camera*>& live_cameras);

// The six planes of a view-projection matrix; a sphere outside any of them cannot be seen.
class Frustum {
public:
    explicit Frustum(const Mat4& view_projection);
    bool sees(Vec3 center, double radius) const;

private:
    std::array<std::array<double, 4>, 6> planes_{};
};

} // namespace engine
