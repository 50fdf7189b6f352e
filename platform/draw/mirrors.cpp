/*
 * Places the camera behind a mirror's picture, gives the picture its projection, finds where a
 * glass takes its window from it, and chooses which mirrors are drawn anew in a frame. The pose
 * and the window shift both use `kTurnOut`, so changing that angle moves them together. Only
 * `MirrorSchedule` keeps anything between calls.
 */
#include "platform/draw/mirrors.h"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

constexpr double kTurnOut = 12; // degrees away from the vehicle's side
constexpr double kTurnDown = 4; // degrees below the glass's facing
constexpr double kOffGlass = 0.05;

// The rotation whose +z is `forward` and whose +y is as near `up` as that allows.
Quat look_rotation(Vec3 forward, Vec3 up) {
    Vec3 z = forward.normalized();
    Vec3 x = cross(up, z).normalized();
    Vec3 y = cross(z, x);
    // The matrix with columns x, y, z as a quaternion.
    double m00 = x.x, m11 = y.y, m22 = z.z, trace = m00 + m11 + m22;
    Quat q;
    // The branch is chosen so that the divisor s stays well away from zero: with a positive trace
    // it is over 2.
    if (trace > 0) {
        double s = std::sqrt(trace + 1) * 2;
        q = {(y.z - z.y) / s, (z.x - x.z) / s, (x.y - y.x) / s, 0.25 * s};
    } else if (m00 > m11 && m00 > m22) {
        double s = std::sqrt(1 + m00 - m11 - m22) * 2;
        q = {0.25 * s, (y.x + x.y) / s, (z.x + x.z) / s, (y.z - z.y) / s};
    } else if (m11 > m22) {
        double s = std::sqrt(1 + m11 - m00 - m22) * 2;
        q = {(y.x + x.y) / s, 0.25 * s, (z.y + y.z) / s, (z.x - x.z) / s};
    } else {
        double s = std::sqrt(1 + m22 - m00 - m11) * 2;
        q = {(z.x + x.z) / s, (z.y + y.z) / s, 0.25 * s, (x.y - y.x) / s};
    }
    return q.normalized();
}

} // namespace

MirrorPose mirror_pose(Vec3 glass, Vec3 facing, Vec3 vehicle, Vec3 up) {
    Vec3 f = facing.normalized(), u = up.normalized();
    // Away from the vehicle: across the facing, level.
    Vec3 away = glass - vehicle;
    away = away - f * dot(away, f) - u * dot(away, u);
    Vec3 look = f;
    // A glass with no sideways offset from the vehicle's middle has no side to turn to, so it
    // looks along its facing.
    if (away.length() > 1e-6) {
        double a = deg2rad(kTurnOut);
        look = f * std::cos(a) + away.normalized() * std::sin(a);
    }
    look = (look - u * std::tan(deg2rad(kTurnDown))).normalized();
    return {glass + f * kOffGlass, look_rotation(look, u)};
}

double mirror_glass_shift(double share) {
    double across = std::tan(deg2rad(kMirrorFieldOfView / 2)) * kMirrorWidth / kMirrorHeight;
    // `across` is about 0.536 and `side` about 0.698. A share of 0.3 centres at 0.593, a shift of
    // 0.093; a share of 0.6 gives 0.488, which is clamped to the middle, a shift of 0.
    double side = 0.5 + 0.5 * std::tan(deg2rad(kTurnOut)) / across; // straight back, in the picture
    double centre = side + 0.15 * share - 0.5 * share;              // the side on the inner sixth
    return std::clamp(centre, 0.5, std::max(0.5, 1 - 0.5 * share)) - 0.5;
}

Mat4 mirror_projection(double near_clip, double far_clip) {
    return perspective(kMirrorFieldOfView, double(kMirrorWidth) / kMirrorHeight, near_clip, far_clip);
}

std::vector<bool> MirrorSchedule::pick(const std::vector<std::string>& wanted, std::uint64_t frame) {
    std::vector<bool> draw(wanted.size(), false);
    auto age = [&](const std::string& name) -> std::uint64_t {
        auto it = drawn_.find(name);
        // A name not drawn before, or drawn at a later frame than this one, gets the greatest age
        // and goes at once.
        return it == drawn_.end() || it->second > frame ? ~std::uint64_t(0) : frame - it->second;
    };
    bool any = false;
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (age(wanted[i]) > kLate) draw[i] = any = true;
    if (!any && frame >= last_ + kEvery) {
        std::size_t oldest = wanted.size();
        // Two mirrors new at frame 10 are both drawn then; at 12 they tie and the first listed
        // goes, at 14 the second, at 16 the first again.
        for (std::size_t i = 0; i < wanted.size(); ++i)
            if (age(wanted[i]) >= 1 && (oldest == wanted.size() || age(wanted[i]) > age(wanted[oldest])))
                oldest = i;
        if (oldest < wanted.size()) draw[oldest] = true;
    }
    for (std::size_t i = 0; i < wanted.size(); ++i)
        if (draw[i]) drawn_[wanted[i]] = last_ = frame;
    return draw;
}

} // namespace engine
