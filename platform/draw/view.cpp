/*
 * Builds the matrices that take a point from an object's space to the world, the view and the
 * screen, and reads facts back out of them. Matrices act on column vectors, so in a product the
 * right-hand one applies first. Frustum and horizon_floor need only finished matrices, not the
 * camera they came from.
 */
#include "platform/draw/view.h"

#include <algorithm>
#include <cmath>

#include "platform/components/lights_camera.h"

namespace engine {

// The columns are the scaled, then rotated axes, with the position last: a point is scaled, turned
// and moved, in that order.
Mat4 Mat4::trs(Vec3 t, Quat r, Vec3 s) {
    Vec3 x = r * Vec3{s.x, 0, 0}, y = r * Vec3{0, s.y, 0}, z = r * Vec3{0, 0, s.z};
    Mat4 out;
    auto col = [&](int c, Vec3 v, float w) {
        out.at(0, c) = static_cast<float>(v.x);
        out.at(1, c) = static_cast<float>(v.y);
        out.at(2, c) = static_cast<float>(v.z);
        out.at(3, c) = w;
    };
    col(0, x, 0);
    col(1, y, 0);
    col(2, z, 0);
    col(3, t, 1);
    return out;
}

Mat4 operator*(const Mat4& a, const Mat4& b) {
    Mat4 out;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float v = 0;
            for (int k = 0; k < 4; ++k)
                v += a.at(r, k) * b.at(k, c);
            out.at(r, c) = v;
        }
    return out;
}

// Leaves out the bottom row and any divide by w, so it suits affine matrices but not a projection.
Vec3 Mat4::transform_point(Vec3 p) const {
    auto row = [&](int r) { return at(r, 0) * p.x + at(r, 1) * p.y + at(r, 2) * p.z + at(r, 3); };
    return {row(0), row(1), row(2)};
}

Vec3 Mat4::axis_lengths() const {
    auto len = [&](int c) {
        return std::sqrt(double(at(0, c)) * at(0, c) + double(at(1, c)) * at(1, c) +
                         double(at(2, c)) * at(2, c));
    };
    return {len(0), len(1), len(2)};
}

// The inverse of the camera's pose: the axes become rows, which undoes the rotation, and the last
// column brings the eye to the origin. With the eye at z = 5 and no rotation, a point at z = 8
// lands at -8 + 5 = -3, three units ahead.
Mat4 view_matrix(Vec3 eye, Quat rotation) {
    Vec3 r = rotation * Vec3{1, 0, 0}, u = rotation * Vec3{0, 1, 0}, f = rotation * Vec3{0, 0, 1};
    Mat4 v;
    auto row = [&](int i, Vec3 a) {
        v.at(i, 0) = static_cast<float>(a.x);
        v.at(i, 1) = static_cast<float>(a.y);
        v.at(i, 2) = static_cast<float>(a.z);
        v.at(i, 3) = static_cast<float>(-dot(a, eye));
    };
    row(0, r);
    row(1, u);
    row(2, f * -1.0);
    return v;
}

Mat4 perspective(double fov_y_degrees, double aspect, double n, double f) {
    double t = 1.0 / std::tan(deg2rad(fov_y_degrees) / 2);
    Mat4 p;
    // A new Mat4 is the identity; without this the 1 in the last corner would be added to w.
    p.m.fill(0);
    p.at(0, 0) = static_cast<float>(t / aspect);
    p.at(1, 1) = static_cast<float>(t);
    // Depth runs from -1 at n to 1 at f. For n = 1 and f = 3 these two are -2 and -3: z = -1 gives
    // -1 / 1, and z = -3 gives 3 / 3.
    p.at(2, 2) = static_cast<float>((f + n) / (n - f));
    p.at(2, 3) = static_cast<float>(2 * f * n / (n - f));
    p.at(3, 2) = -1;
    return p;
}

double horizon_floor(const Mat4& view, const Mat4& projection) {
    // The ray through (x, y) on screen has view-space direction ((x + p02) / p00, (y + p12) / p11, -1);
    // its world height is the view rows' y parts weighted by those.
    double a = view.at(0, 1), b = view.at(1, 1), c = view.at(2, 1);
    double p00 = projection.at(0, 0), p11 = projection.at(1, 1);
    bool perspective = projection.at(3, 2) == -1 && projection.at(3, 3) == 0;
    if (!perspective || b < 1e-6 || p00 == 0 || p11 == 0) return -1;
    double lowest = 1;
    // The horizon is a straight line on screen, so its lowest point lies at the left or right edge
    // and two samples are enough.
    for (double x : {-1.0, 1.0}) {
        double vx = (x + projection.at(0, 2)) / p00;
        double vy = (c - a * vx) / b; // where the height is zero
        lowest = std::min(lowest, vy * p11 - projection.at(1, 2));
    }
    return std::clamp(lowest, -1.0, 1.0);
}

Camera* active_camera(const std::vector<Camera*>& live_cameras) {
    Camera* best = nullptr;
    for (Camera* c : live_cameras) {
        // Equal priorities go by live order, so the order of the list does not matter.
        if (!best || c->priority > best->priority ||
            (c->priority == best->priority && c->live_order() > best->live_order()))
            best = c;
    }
    return best;
}

Frustum::Frustum(const Mat4& vp) {
    // Rows of the matrix combined: left, right, bottom, top, near, far.
    auto row = [&](int r) {
        return std::array<double, 4>{vp.at(r, 0), vp.at(r, 1), vp.at(r, 2), vp.at(r, 3)};
    };
    // A visible point has -w <= x, y, z <= w in clip space; each inequality, such as w + x >= 0,
    // is one plane facing inwards.
    auto r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
    for (int i = 0; i < 4; ++i) {
        planes_[0][i] = r3[i] + r0[i];
        planes_[1][i] = r3[i] - r0[i];
        planes_[2][i] = r3[i] + r1[i];
        planes_[3][i] = r3[i] - r1[i];
        planes_[4][i] = r3[i] + r2[i];
        planes_[5][i] = r3[i] - r2[i];
    }
    for (auto& p : planes_) {
        // With unit normals the sum in sees is a true distance that can be held against a radius.
        double l = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
        if (l > 0)
            for (auto& v : p)
                v /= l;
    }
}

// Errs towards drawing: a sphere near a corner can pass all six tests and still be out of view.
bool Frustum::sees(Vec3 c, double radius) const {
    for (auto& p : planes_)
        if (p[0] * c.x + p[1] * c.y + p[2] * c.z + p[3] < -radius) return false;
    return true;
}

} // namespace engine
